// The input object through which the host lists materials and layers into the control panel
// while ListMaterials or ListLayers runs. UI thread only. Created and owned by the control panel;
// it owns the holder that refers back to the panel.
#pragma once

#include "FormPtr.h"
#include "ZemTypes.h"

class CKyMaterial;

class CCPInput final {
public:
    CCPInput();
    CCPInput(const CCPInput&) = delete;
    CCPInput& operator=(const CCPInput&) = delete;
    // Not virtual: the interface shared with the host has only the two operations below.
    ~CCPInput();

    // Adds one material to the materials tab's list; returns 1.
    virtual int Material(const ZChar* pName, const CKyMaterial* pMat, int bSelected);
    // Adds one layer and its material's name (empty when none); returns the tab's answer.
    virtual int Layer(const ZChar* pName, const ZChar* pMat);

    CControlPanelPtr* m_pPanel = nullptr;
};
