/*
 * Passes each material or layer on to the control panel's form; with no form, Material still
 * returns 1 but Layer returns 0.
 */
#include "CCPInput.h"

#include "shell/ControlPanelForm.h"

CCPInput::CCPInput() : m_pPanel(new CControlPanelPtr()) {}

CCPInput::~CCPInput() { delete m_pPanel; }

int CCPInput::Material(const ZChar* pName, const CKyMaterial* pMat, int bSelected) {
    if (ControlPanelForm* panel = m_pPanel ? m_pPanel->form() : nullptr)
        panel->AddMaterialItem(pName, pMat, bSelected);
    return 1;
}

int CCPInput::Layer(const ZChar* pName, const ZChar* pMat) {
    ControlPanelForm* panel = m_pPanel ? m_pPanel->form() : nullptr;
    return panel ? panel->AddLayerItem(pName, pMat) : 0;
}
