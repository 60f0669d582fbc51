#include "_MEGlass.h"

#include "shell/WindowRegistry.h"

#include "shell/NumberBox.h"

#include <kyobjects/CKyMaterial.h>

ZEM_REGISTER_WINDOW(_MEGlass);

_MEGlass::_MEGlass(QWidget* parent) : zem::SimpleMaterialEditor("_MEGlass", tr("Glass Material"), parent) {
    IOR = addValueBox("IOR", tr("IOR:"), 0);
    IOR->setRange(1.0, 3.0);
    IOR->setSingleStep(0.2);
    IOR->setDecimals(3);
    IOR->setValue(1.0);
    connect(IOR, &zem::NumberBox::valueChanged, this, [this] {
        if (m_bIgnore || !m_pMaterial) return;
        m_pMaterial->SetIOR(static_cast<float>(IOR->valueDouble()));
        materialChanged();
    });
}

void _MEGlass::InitValues() {
    // Shown clamped into 1..3; the material keeps its own value until the user changes the box.
    IOR->setValue(static_cast<double>(m_pMaterial->IOR()));
}
