/*
 * Builds the metal editor by adding one value pair, whose two callbacks write and read the
 * material's reflection sharpness; InitValues later puts the material's current value into it.
 */
#include "_MEMetal.h"

#include "shell/WindowRegistry.h"

#include <kyobjects/CKyMaterial.h>

ZEM_REGISTER_WINDOW(_MEMetal);

_MEMetal::_MEMetal(QWidget* parent) : zem::SimpleMaterialEditor("_MEMetal", tr("Metal Material"), parent) {
    const ValuePair sharpness = addValuePair(
        "Sharpness", "sharpnessSlider", tr("Sharpness:"), 0,
        [](CKyMaterial* m, float v) { m->SetReflectionSharpness(v); },
        [](const CKyMaterial* m) { return m->ReflectionSharpness(); });
    Sharpness = sharpness.box;
    sharpnessSlider = sharpness.slider;
}

// Precondition: m_pMaterial is already set.
void _MEMetal::InitValues() { showPair({Sharpness, sharpnessSlider}, m_pMaterial->ReflectionSharpness()); }
