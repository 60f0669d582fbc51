// The "Materials" page of the control panel: the drawing's materials and the layers they are
// attached to. UI thread only. Created and owned by the control panel, which sets m_pHost and
// m_pInput (neither owned) before every Reset; the host lists materials and layers back through
// m_pInput, which reaches AddItem and AddLayer.
#pragma once

#include "host/ZemTypes.h"

#include <QWidget>

class CCPInput;
class CCPServices;
class CKyMaterial;

class tabMaterials : public QWidget {
    Q_OBJECT
public:
    explicit tabMaterials(QWidget* parent = nullptr);

    // Rebuilds the material list, then the layer list.
    void Reset();
    // Rebuilds the layer list.
    void ResetLayers();
    // One material listed by the host; returns 1.
    int AddItem(const ZChar* pName, const CKyMaterial* pMat, int bSelected);
    // One layer and its material's name listed by the host; returns 1.
    int AddLayer(const ZChar* pName, const ZChar* pMat);

    CCPServices* m_pHost = nullptr;
    CCPInput* m_pInput = nullptr;
    int m_bIgnore = 0;
};
