// The control-panel bridge the host creates and calls: it owns the panel's holder and forwards
// every update to the panel form. UI thread only. The host stores its services object in m_pHost
// (never owned) before CreateControlPanel; the slot order of the virtual operations is shared
// with the host. Copies of a bridge refer to the same panel, each through a holder of its own;
// the panel is released when the last bridge referring to it goes.
#pragma once

#include "ZemTypes.h"

#include <memory>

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
    CControlPanelDlg(const CControlPanelDlg& other);
    CControlPanelDlg& operator=(const CControlPanelDlg& other);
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
    struct PanelRelease;
    ControlPanelForm* panel() const;
    void releasePanel();

    // Shared by the copies of one bridge; the last one releases the panel.
    std::shared_ptr<PanelRelease> m_release;
};
