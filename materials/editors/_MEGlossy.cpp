/*
 * Puts two box-and-slider pairs into the shared frame. addValuePair wires each to its setter and
 * getter, and InitValues fills both from the material at the first showing, while m_bIgnore is
 * set.
 */
#include "_MEGlossy.h"

#include "shell/WindowRegistry.h"

#include <kyobjects/CKyMaterial.h>

ZEM_REGISTER_WINDOW(_MEGlossy);

_MEGlossy::_MEGlossy(QWidget* parent) : zem::SimpleMaterialEditor("_MEGlossy", tr("Glossy Material"), parent) {
    // The lambdas capture nothing, so they convert to the plain function pointers required; they
    // receive the material as an argument because m_pMaterial is still null during construction.
    const ValuePair intensity = addValuePair(
        "specIntensity", "specIntensitySlider", tr("Intensity:"), 0,
        [](CKyMaterial* m, float v) { m->SetReflectionIntensity(v); },
        [](const CKyMaterial* m) { return m->ReflectionIntensity(); });
    specIntensity = intensity.box;
    specIntensitySlider = intensity.slider;
    const ValuePair sharpness = addValuePair(
        "Sharpness", "sharpnessSlider", tr("Sharpness:"), 1,
        [](CKyMaterial* m, float v) { m->SetReflectionSharpness(v); },
        [](const CKyMaterial* m) { return m->ReflectionSharpness(); });
    Sharpness = sharpness.box;
    sharpnessSlider = sharpness.slider;
}

void _MEGlossy::InitValues() {
    showPair({specIntensity, specIntensitySlider}, m_pMaterial->ReflectionIntensity());
    showPair({Sharpness, sharpnessSlider}, m_pMaterial->ReflectionSharpness());
}
