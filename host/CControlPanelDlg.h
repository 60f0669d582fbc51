// The control-panel bridge the host creates and calls: it owns the panel's holder and forwards
// every update to the panel form. UI thread only. The host stores its services object in m_pHost
// (never owned) before CreateControlPanel; the slot order of the virtual operations is shared
// with the host.
#pragma once

#include "ZemTypes.h"

class CCPServices;
class CControlPanelPtr;
class CGenericFormPtr;
class CKyLight;
class CKyMaterial;
class CNavInfo;
class ControlPanelForm;

class ZEM_EXPORT CControlPanelDlg {
public:
    CControlPanelDlg() = default;
    CControlPanelDlg(const CControlPanelDlg& other) = default;
    CControlPanelDlg& operator=(const CControlPanelDlg& other) = default;
    virtual ~CControlPanelDlg();

    virtual int AddItem(const ZChar* pName, const CKyMaterial* pMat, int bSelected);
    virtual int AddLightingScheme(const ZChar* pName);
    virtual void Update();
    virtual void UpdateMaterials();
    virtual void UpdateLayers();
    virtual void UpdateLights();
    virtual void UpdateObjectProperties();
    virtual void UpdateGroundPlane();
    virtual void AddLight(const CKyLight* pLight, int Id);
    virtual void RemoveLight(int Id);
    virtual void SelectAllLights(int bSelect);
    virtual void SelectLight(int Id, int bSelect);
    virtual void ResetChannelNames();
    virtual void CloseForm(CGenericFormPtr* pForm);
    virtual void ShowForm(CGenericFormPtr* pForm);
    virtual int ObjectProperties(int nObjects, int* pObject);
    virtual int Nav(CNavInfo* pInfo);
    virtual int EnableNavForms(bool bEnable);
    virtual void OnCancel();
    virtual void OnOK();

    void CreateControlPanel(HWND hWndOwner);
    void OnSize(unsigned nType, int cx, int cy);

    CControlPanelPtr* m_pPanel = nullptr;
    CCPServices* m_pHost = nullptr;

private:
    ControlPanelForm* panel() const;
};
