// The docked control panel: the host's front door to every tab of the product.
// UI thread only. Created by CControlPanelDlg::CreateControlPanel, owned by the host's container
// through Qt parenting and released by the bridge. m_pHost is never owned; m_pInput is.
#pragma once

#include "host/ZemTypes.h"

#include <QWidget>

class CCPInput;
class CCPServices;
class CGenericFormPtr;
class CKyLight;
class CKyMaterial;
class CNavInfo;

class ControlPanelForm : public QWidget {
    Q_OBJECT
public:
    explicit ControlPanelForm(QWidget* parent = nullptr);
    ~ControlPanelForm() override;

    // Operations the bridge forwards.
    void Reset();
    void UpdateMaterials();
    void UpdateLayers();
    void UpdateLights();
    void UpdateObjectProperties();
    void UpdateGroundPlane();
    void AddLight(const CKyLight* pLight, int Id);
    void RemoveLight(int Id);
    void SelectAllLights(int bSelect);
    void SelectLight(int Id, int bSelect);
    void ResetChannelNames();
    void AddLightingScheme(const ZChar* pName);
    void CloseForm(CGenericFormPtr* pForm);
    void ShowForm(CGenericFormPtr* pForm);
    void Nav(CNavInfo* pInfo);
    void EnableNavForms(bool bEnable);

    // Called through CCPInput while the host lists materials and layers.
    void AddMaterialItem(const ZChar* pName, const CKyMaterial* pMat, int bSelected);
    int AddLayerItem(const ZChar* pName, const ZChar* pMat);

    CCPServices* m_pHost = nullptr;
    CCPInput* m_pInput = nullptr;
};
