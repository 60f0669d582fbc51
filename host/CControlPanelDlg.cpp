/*
 * Passes the host's calls on to a Qt control panel that may not exist yet or may already be gone.
 * Each forwarding call looks the form up afresh and does nothing without one; those that return a
 * number answer the same either way. Copies of a bridge have their own holder but share one
 * release object, so the panel lives until the last of them lets go.
 */
#include "CControlPanelDlg.h"

#include "CCPInput.h"
#include "FormHandle.h"
#include "FormPtr.h"
#include "WindowWrapper.h"
#include "shell/ControlPanelForm.h"

#include <QPointer>

// Releasing the last bridge that refers to a panel releases the panel it created.
struct CControlPanelDlg::PanelRelease {
    explicit PanelRelease(QWidget* panel) : form(panel) {}
    PanelRelease(const PanelRelease&) = delete;
    PanelRelease& operator=(const PanelRelease&) = delete;
    ~PanelRelease() {
        // deleteLater leaves the deletion to the event loop, so the last bridge may go while one
        // of the form's own handlers is still running.
        if (form) form->deleteLater();
    }
    // Turns null by itself when the form is destroyed earlier, for instance along with its parent
    // window, so it is not deleted twice.
    QPointer<QWidget> form;
};

// The copy refers to the same panel, not to a new one.
CControlPanelDlg::CControlPanelDlg(const CControlPanelDlg& other)
    : m_pPanel(other.m_pPanel ? new CControlPanelPtr(*other.m_pPanel) : nullptr),
      m_pHost(other.m_pHost),
      m_release(other.m_release) {}

CControlPanelDlg& CControlPanelDlg::operator=(const CControlPanelDlg& other) {
    if (this == &other) return *this;
    // The new holder is made before the old one is released, so a failed allocation leaves this
    // bridge as it was.
    CControlPanelPtr* holder = other.m_pPanel ? new CControlPanelPtr(*other.m_pPanel) : nullptr;
    std::shared_ptr<PanelRelease> release = other.m_release;
    releasePanel();
    m_pPanel = holder;
    m_release = std::move(release);
    m_pHost = other.m_pHost;
    return *this;
}

CControlPanelDlg::~CControlPanelDlg() { releasePanel(); }

void CControlPanelDlg::releasePanel() {
    delete m_pPanel;
    m_pPanel = nullptr;
    // Deletes the panel only if no other bridge shares it.
    m_release.reset();
}

ControlPanelForm* CControlPanelDlg::panel() const { return m_pPanel ? m_pPanel->form() : nullptr; }

void CControlPanelDlg::CreateControlPanel(HWND hWndOwner) {
    // A second call drops this bridge's hold on the former panel before it makes a new one.
    releasePanel();
    auto* form = new ControlPanelForm();
    m_pPanel = new CControlPanelPtr(form);
    m_release = std::make_shared<PanelRelease>(form);
    // If the handle has no widget, the form stays without a parent and is not shown. show() must
    // follow setParent(), because Qt hides a widget when its parent changes.
    if (QWidget* owner = zem::WindowWrapper(hWndOwner).widget()) {
        form->setParent(owner);
        form->show();
    }
    form->m_pHost = m_pHost;
    // Points the panel's input object back at the form, so that what the host lists through it
    // reaches this panel.
    form->m_pInput->m_pPanel->reset(form);
}

void CControlPanelDlg::OnSize(unsigned /*nType*/, int cx, int cy) {
    // The panel fills the whole area from its top left corner.
    if (ControlPanelForm* form = panel()) form->setGeometry(0, 0, cx, cy);
}

// These four have fixed answers or do nothing, and do not reach the panel.
int CControlPanelDlg::AddItem(const ZChar*, const CKyMaterial*, int) { return 0; }
int CControlPanelDlg::ObjectProperties(int, int*) { return 0; }
void CControlPanelDlg::OnCancel() {}
void CControlPanelDlg::OnOK() {}

int CControlPanelDlg::AddLightingScheme(const ZChar* pName) {
    if (ControlPanelForm* form = panel()) form->AddLightingScheme(pName);
    // 1 is returned even when there is no panel to take the scheme.
    return 1;
}

void CControlPanelDlg::Update() {
    if (ControlPanelForm* form = panel()) form->Reset();
}
void CControlPanelDlg::UpdateMaterials() {
    if (ControlPanelForm* form = panel()) form->UpdateMaterials();
}
void CControlPanelDlg::UpdateLayers() {
    if (ControlPanelForm* form = panel()) form->UpdateLayers();
}
void CControlPanelDlg::UpdateLights() {
    if (ControlPanelForm* form = panel()) form->UpdateLights();
}
void CControlPanelDlg::UpdateObjectProperties() {
    if (ControlPanelForm* form = panel()) form->UpdateObjectProperties();
}
void CControlPanelDlg::UpdateGroundPlane() {
    if (ControlPanelForm* form = panel()) form->UpdateGroundPlane();
}
void CControlPanelDlg::AddLight(const CKyLight* pLight, int Id) {
    if (ControlPanelForm* form = panel()) form->AddLight(pLight, Id);
}
void CControlPanelDlg::RemoveLight(int Id) {
    if (ControlPanelForm* form = panel()) form->RemoveLight(Id);
}
void CControlPanelDlg::SelectAllLights(int bSelect) {
    if (ControlPanelForm* form = panel()) form->SelectAllLights(bSelect);
}
void CControlPanelDlg::SelectLight(int Id, int bSelect) {
    if (ControlPanelForm* form = panel()) form->SelectLight(Id, bSelect);
}
void CControlPanelDlg::ResetChannelNames() {
    if (ControlPanelForm* form = panel()) form->ResetChannelNames();
}
void CControlPanelDlg::CloseForm(CGenericFormPtr* pForm) {
    if (ControlPanelForm* form = panel()) form->CloseForm(pForm);
}
void CControlPanelDlg::ShowForm(CGenericFormPtr* pForm) {
    if (ControlPanelForm* form = panel()) form->ShowForm(pForm);
}
int CControlPanelDlg::Nav(CNavInfo* pInfo) {
    if (ControlPanelForm* form = panel()) form->Nav(pInfo);
    return 1;
}
int CControlPanelDlg::EnableNavForms(bool bEnable) {
    if (ControlPanelForm* form = panel()) form->EnableNavForms(bEnable);
    return 1;
}
