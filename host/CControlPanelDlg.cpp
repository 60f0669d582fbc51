/*
 * Builds the control panel form, places it inside the host's window and passes the host's calls on
 * to it. CreateControlPanel has to run first; until then the forwarding calls find no form and
 * have no effect. Each call looks the form up again through the holder, so a form that Qt has
 * destroyed along with its parent is noticed instead of being used.
 */
#include "CControlPanelDlg.h"

#include "CCPInput.h"
#include "FormHandle.h"
#include "FormPtr.h"
#include "WindowWrapper.h"
#include "shell/ControlPanelForm.h"

#include <QPointer>

CControlPanelDlg::~CControlPanelDlg() {
    if (!m_pPanel) return;
    // Fetched before the delete because the holder is the way to the widget. If the parent has
    // already destroyed the form, this is null and the deleteLater below is skipped.
    QPointer<QWidget> form = m_pPanel->window();
    delete m_pPanel;
    m_pPanel = nullptr;
    // Releasing the bridge releases the panel it created.
    if (form) form->deleteLater();
}

// Null before creation, after the widget is destroyed, or when the held window is not a
// ControlPanelForm.
ControlPanelForm* CControlPanelDlg::panel() const { return m_pPanel ? m_pPanel->form() : nullptr; }

void CControlPanelDlg::CreateControlPanel(HWND hWndOwner) {
    auto* form = new ControlPanelForm();
    m_pPanel = new CControlPanelPtr(form);
    if (QWidget* owner = zem::WindowWrapper(hWndOwner).widget()) {
        // Changing the parent hides a widget, so show has to come after setParent. Without an
        // owner widget the form stays parentless and is not shown here.
        form->setParent(owner);
        form->show();
    }
    form->m_pHost = m_pHost;
    form->m_pInput->m_pPanel->reset(form);
}

void CControlPanelDlg::OnSize(unsigned /*nType*/, int cx, int cy) {
    // A child's geometry is relative to its parent, so 0, 0 puts the form at the owner's top left
    // corner.
    if (ControlPanelForm* form = panel()) form->setGeometry(0, 0, cx, cy);
}

int CControlPanelDlg::AddItem(const ZChar*, const CKyMaterial*, int) { return 0; }
int CControlPanelDlg::ObjectProperties(int, int*) { return 0; }
void CControlPanelDlg::OnCancel() {}
void CControlPanelDlg::OnOK() {}

int CControlPanelDlg::AddLightingScheme(const ZChar* pName) {
    if (ControlPanelForm* form = panel()) form->AddLightingScheme(pName);
    // Returned with or without a form, so 1 does not prove that the scheme was added.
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
    // The pointer goes on to the form as it is, and the result is 1 even when there is no form.
    if (ControlPanelForm* form = panel()) form->Nav(pInfo);
    return 1;
}
int CControlPanelDlg::EnableNavForms(bool bEnable) {
    if (ControlPanelForm* form = panel()) form->EnableNavForms(bEnable);
    return 1;
}
