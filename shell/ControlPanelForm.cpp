#include "ControlPanelForm.h"

#include "host/CCPInput.h"
#include "host/FormHandle.h"
#include "host/FormPtr.h"

ControlPanelForm::ControlPanelForm(QWidget* parent) : QWidget(parent), m_pInput(new CCPInput()) {
    setObjectName(QStringLiteral("ControlPanelForm"));
}

ControlPanelForm::~ControlPanelForm() { delete m_pInput; }

void ControlPanelForm::Reset() {}
void ControlPanelForm::UpdateMaterials() {}
void ControlPanelForm::UpdateLayers() {}
void ControlPanelForm::UpdateLights() {}
void ControlPanelForm::UpdateObjectProperties() {}
void ControlPanelForm::UpdateGroundPlane() {}
void ControlPanelForm::AddLight(const CKyLight*, int) {}
void ControlPanelForm::RemoveLight(int) {}
void ControlPanelForm::SelectAllLights(int) {}
void ControlPanelForm::SelectLight(int, int) {}
void ControlPanelForm::ResetChannelNames() {}
void ControlPanelForm::AddLightingScheme(const ZChar*) {}
void ControlPanelForm::Nav(CNavInfo*) {}
void ControlPanelForm::EnableNavForms(bool) {}
void ControlPanelForm::AddMaterialItem(const ZChar*, const CKyMaterial*, int) {}
int ControlPanelForm::AddLayerItem(const ZChar*, const ZChar*) { return 1; }

void ControlPanelForm::CloseForm(CGenericFormPtr* pForm) {
    // Closing runs the window's own closing handlers, as if the user had closed it.
    if (QWidget* window = pForm ? pForm->window() : nullptr) window->close();
}

void ControlPanelForm::ShowForm(CGenericFormPtr* pForm) {
    QWidget* window = pForm ? pForm->window() : nullptr;
    if (!window) return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
}
