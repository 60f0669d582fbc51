#include "FormPtr.h"

#include "FormHandle.h"
#include "shell/ControlPanelForm.h"

CGenericFormPtr::CGenericFormPtr(QWidget* window) : m_hForm(zem::FormHandle::of(window)) {}

CGenericFormPtr::~CGenericFormPtr() {
    // Empty the handle first, then let it go: the window sees no holder while it is released.
    auto handle = std::move(m_hForm);
    m_hForm.reset();
    handle.reset();
}

QWidget* CGenericFormPtr::window() const { return m_hForm ? m_hForm->widget() : nullptr; }

void CGenericFormPtr::reset(QWidget* window) { m_hForm = zem::FormHandle::of(window); }

ControlPanelForm* CControlPanelPtr::form() const {
    return qobject_cast<ControlPanelForm*>(window());
}
