/*
 * Lays out the surface and sub-surface controls and binds each number box and slider to one
 * property of the material's current node. The constructor builds the widgets first and then joins
 * them in value pairs, whose rules convert between stored value, box and slider. Fill pushes the
 * node's values into the controls with the editor's m_bIgnore set, so that the change handlers do
 * not store them again. A user's edit takes the other way, through a pair or a handler into the
 * material, and some edits also update the Main page, the luminance text or the preview's
 * lighting.
 */
#include "AdvancedTransparencyPage.h"

#include "AdvancedControls.h"
#include "AdvancedMainPage.h"
#include "AdvancedValuePair.h"
#include "_MEAdvanced.h"
#include "materials/preview/CMaterialPreview.h"
#include "materials/preview/_MEPreview.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"

#include <kyobjects/CKyMaterial.h>

#include <QCheckBox>
#include <algorithm>
#include <functional>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>

namespace zem {

using namespace advanced;

namespace {
// Vertical distance between control rows. The group heights are fixed, so another row also needs a
// taller group: in the surface group the last check box already sits at y = 298 of 322.
constexpr int kRow = 27;
}  // namespace

AdvancedTransparencyPage::AdvancedTransparencyPage(_MEAdvanced* editor) : QWidget(nullptr), m_pEditor(editor) {
    setObjectName(QStringLiteral("tabTransparency"));
    surfaceGroup = new QGroupBox(tr("Surface"), this);
    surfaceGroup->setObjectName(QStringLiteral("surfaceGroup"));
    surfaceGroup->setGeometry(6, 2, 318, 322);
    subSurfaceGroup = new QGroupBox(tr("SubSurface"), this);
    subSurfaceGroup->setObjectName(QStringLiteral("subSurfaceGroup"));
    subSurfaceGroup->setGeometry(6, 326, 318, 108);

    using Rules = AdvancedValuePair::Rules;
    // Builds label, box and slider on one line and hands the two controls back through the
    // reference parameters, which are the page's member pointers. The object names come from
    // boxName and sliderName.
    auto row = [&](QWidget* group, const char* boxName, const char* sliderName, const QString& text, int y,
                   double minimum, double maximum, int sliderMin, int sliderMax, NumberBox*& box, QSlider*& bar) {
        label(group, QString::fromLatin1(boxName) + QStringLiteral("Label"), text, 8, y, 104);
        box = numberBox(group, QString::fromLatin1(boxName), minimum, maximum, 0.01, 3, 114, y, 66);
        bar = slider(group, QString::fromLatin1(sliderName), sliderMin, sliderMax, 184, y, 126, 10);
    };
    QWidget* s = surfaceGroup;
    int y = 18;
    row(s, "transparency", "transparencySlider", tr("Transparency:"), y, 0, 1, 0, 100, transparency, transparencySlider);
    y += kRow;
    row(s, "ior", "iorSlider", tr("IOR:"), y, 1, 3, 100, 300, ior, iorSlider);
    iorSlider->setPageStep(20);
    iorSlider->setTickInterval(20);
    iorSlider->setTickPosition(QSlider::TicksBelow);
    // No value pair is attached yet, so these starting values reach no material.
    ior->setValue(1.0);
    iorSlider->setValue(100);
    y += kRow;
    row(s, "translucency", "translucencySlider", tr("Translucency:"), y, 0, 1, 0, 100, translucency, translucencySlider);
    y += kRow;
    row(s, "fresnelD", "fresnelDSlider", tr("Fresnel:"), y, 0, 2, 0, 100, fresnelD, fresnelDSlider);
    y += kRow;
    blurryTrans = checkBox(s, QStringLiteral("blurryTrans"), tr("Allow Surface Roughness"), 8, y, 300);
    y += 24;
    row(s, "Roughness", "roughnessSlider", tr("Roughness:"), y, 0, 1, 0, 100, Roughness, roughnessSlider);
    y += kRow;
    row(s, "dispersion", "dispersionSlider", tr("Dispersion:"), y, 0, 1, 0, 100, dispersion, dispersionSlider);
    y += kRow;
    row(s, "saturation", "saturationSlider", tr("Saturation:"), y, 0, 1, 0, 100, saturation, saturationSlider);
    y += kRow;
    row(s, "glow", "glowSlider", tr("Glow:"), y, 0, 1, 0, 100, glow, glowSlider);
    y += kRow;
    cd_per_m2 = label(s, QStringLiteral("cd_per_m2"), QString(), 114, y - 4, 140);
    y += 18;
    NoDaylightPortal = checkBox(s, QStringLiteral("NoDaylightPortal"), tr("No Daylight Portal"), 8, y, 300);
    y += 22;
    ReflectiveCaustics = checkBox(s, QStringLiteral("ReflectiveCaustics"), tr("Reflective Caustics"), 8, y, 300);

    QWidget* u = subSurfaceGroup;
    // The index in this list is what the unit handlers store in the material, 0 for mm, 1 for cm
    // and 2 for m, so the order must not change.
    const QStringList units = {tr("mm"), tr("cm"), tr("m")};
    y = 18;
    row(u, "scattering", "scatteringSlider", tr("Scattering:"), y, 0, 1, 0, 100, scattering, scatteringSlider);
    // Narrowed from 126 to 70 so that it ends at 254 and leaves room for the unit list at 258.
    scatteringSlider->setGeometry(184, y, 70, 24);
    scatteringUnits = comboBox(u, QStringLiteral("scatteringUnits"), units, 258, y, 52);
    y += kRow;
    row(u, "attenuation", "absorptionSlider", tr("Absorption:"), y, 0, 1, 0, 100, attenuation, absorptionSlider);
    absorptionSlider->setGeometry(184, y, 70, 24);
    absorptionUnits = comboBox(u, QStringLiteral("absorptionUnits"), units, 258, y, 52);
    y += kRow;
    row(u, "scatteringDirection", "directionSlider", tr("Direction:"), y, -1, 1, 0, 200, scatteringDirection,
        directionSlider);

    // Creates a pair and records it in m_Pairs. Fill walks that list, so a pair made without this
    // helper would not be refreshed when another node is selected.
    auto pair = [&](NumberBox* box, QSlider* bar, Rules rules, std::function<void()> after = {}) {
        auto* p = new AdvancedValuePair(editor, box, bar, rules, std::move(after));
        m_Pairs << p;
        return p;
    };
    // Stops the slider at its end for stored values above 1: 2.5 gives 100 instead of 250.
    auto atMost100 = [](double v) { return std::min(nearest(v * 100.0), 100); };

    // Each pair's rules: the material's value it shows and stores, then how it shows otherwise.
    pair(transparency, transparencySlider, {&CKyMaterial::Transparency, &CKyMaterial::SetTransparency});

    // The box takes 1 to 3, so a stored value outside that range is shown as the nearer limit;
    // showing it does not change the material.
    Rules ri{&CKyMaterial::IOR, &CKyMaterial::SetIOR};
    ri.show = [](double v) { return clamp(v, 1.0, 3.0); };
    pair(ior, iorSlider, ri);

    // The callback runs after the store, so it reads the new value from the material and not from
    // the box.
    pair(translucency, translucencySlider, {&CKyMaterial::Translucency, &CKyMaterial::SetTranslucency},
         [this] { IndirectLightingFrom(m_pEditor->m_pMaterial->Translucency()); });
    pair(fresnelD, fresnelDSlider, {&CKyMaterial::TransparencyFresnel, &CKyMaterial::SetTransparencyFresnel});

    // Roughness is the stored reflection sharpness turned round: a sharpness of 0.8 shows as 0.2
    // with the slider at 20, and typing 0.2 stores 0.8 again. The slider rule gets the stored
    // value, hence its own inversion.
    Rules rr{&CKyMaterial::ReflectionSharpness, &CKyMaterial::SetReflectionSharpness};
    rr.show = [](double v) { return 1.0 - clamp(v, 0.0, 1.0); };
    rr.store = [](double shown) { return 1.0 - shown; };
    rr.toSlider = [](double v) { return nearest((1.0 - v) * 100.0); };
    // The Main page shows the same sharpness, so it is refreshed after each store here. The pair
    // is kept in m_pRoughness for the opposite direction.
    m_pRoughness = pair(Roughness, roughnessSlider, rr, [editor] {
        if (editor->mainPage) editor->mainPage->ShowSharpness();
    });

    pair(dispersion, dispersionSlider, {&CKyMaterial::Dispersion, &CKyMaterial::SetDispersion});
    pair(saturation, saturationSlider, {&CKyMaterial::Saturation, &CKyMaterial::SetSaturation});

    Rules rg{&CKyMaterial::Glow, &CKyMaterial::SetGlow};
    // Only the box is limited to 1; ShowGlow still works from the full stored value.
    rg.show = [](double v) { return std::min(v, 1.0); };
    pair(glow, glowSlider, rg, [this] { ShowGlow(); });

    Rules rs{&CKyMaterial::Scattering, &CKyMaterial::SetScattering};
    rs.toSlider = atMost100;
    pair(scattering, scatteringSlider, rs, [this] { IndirectLightingFrom(m_pEditor->m_pMaterial->Scattering()); });

    Rules ra{&CKyMaterial::Absorption, &CKyMaterial::SetAbsorption};
    ra.toSlider = atMost100;
    pair(attenuation, absorptionSlider, ra);

    // Moves the range -1 to 1 onto slider positions 0 to 200: 0.5 gives 150, and 150 / 100 - 1
    // gives 0.5 back.
    Rules rd{&CKyMaterial::ScatteringDirection, &CKyMaterial::SetScatteringDirection};
    rd.toSlider = [](double v) { return nearest((v + 1.0) * 100.0); };
    rd.fromSlider = [](int p) { return p / 100.0 - 1.0; };
    pair(scatteringDirection, directionSlider, rd);

    // These signals also fire when code sets the control, which is why every handler below tests
    // m_bIgnore first.
    connect(blurryTrans, &QCheckBox::toggled, this, &AdvancedTransparencyPage::blurryTrans_CheckedChanged);
    connect(NoDaylightPortal, &QCheckBox::toggled, this, &AdvancedTransparencyPage::NoDaylightPortal_CheckedChanged);
    connect(ReflectiveCaustics, &QCheckBox::toggled, this,
            &AdvancedTransparencyPage::ReflectiveCaustics_CheckedChanged);
    connect(scatteringUnits, &QComboBox::currentIndexChanged, this,
            &AdvancedTransparencyPage::scatteringUnits_SelectedIndexChanged);
    connect(absorptionUnits, &QComboBox::currentIndexChanged, this,
            &AdvancedTransparencyPage::absorptionUnits_SelectedIndexChanged);
}

// A glow of 0.5 gives 0.0625 x 200000, shown as "12500 cd/m^2". The fourth power makes small glows
// very dim: 0.1 gives only 20.
QString AdvancedTransparencyPage::Luminance(float glowValue) {
    const double g = static_cast<double>(glowValue);
    return QString::asprintf("%.0f cd/m^2", g * g * g * g * 200000.0);
}

void AdvancedTransparencyPage::Fill() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (!m) return;
    // Held until the end of the function, since the check boxes and unit lists set below would
    // otherwise store their values and notify the preview.
    IgnoreGuard ignore(m_pEditor->m_bIgnore);
    scatteringDirection->setRange(-1.0, 1.0);
    for (AdvancedValuePair* p : m_Pairs) p->Fill();
    ShowGlow();
    blurryTrans->setChecked(m->BlurryTransparency() != 0);
    NoDaylightPortal->setChecked(m->NoDaylightPortal() != 0);
    ReflectiveCaustics->setChecked(m->ReflectiveCaustics() != 0);
    scatteringUnits->setCurrentIndex(m->ScatteringUnits());
    absorptionUnits->setCurrentIndex(m->AbsorptionUnits());
    IndirectLightingFrom(m->Translucency());
    // The check box handler returns early while m_bIgnore is set, so the enabled state has to be
    // set here as well.
    Roughness->setEnabled(blurryTrans->isChecked());
    roughnessSlider->setEnabled(blurryTrans->isChecked());
}

// The pair's Fill sets m_bIgnore, so a sharpness change made on the Main page is only displayed
// here and does not bounce back as a new store.
void AdvancedTransparencyPage::ShowRoughness() { m_pRoughness->Fill(); }

// Called from the editor's timer as well, so it must stay cheap and free of side effects on the
// material.
void AdvancedTransparencyPage::EnableSubSurface(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{scattering, scatteringSlider, scatteringUnits, attenuation,
                                                      absorptionSlider, absorptionUnits, scatteringDirection,
                                                      directionSlider})
        w->setEnabled(enabled);
}

// Uses the stored glow, so a value above the box's limit still gives its own luminance.
void AdvancedTransparencyPage::ShowGlow() {
    if (m_pEditor->m_pMaterial) cd_per_m2->setText(Luminance(m_pEditor->m_pMaterial->Glow()));
}

// Switches the preview's indirect lighting on for a positive value and off otherwise. The editor
// creates its preview after its pages, so both pointers are tested.
void AdvancedTransparencyPage::IndirectLightingFrom(float value) {
    if (m_pEditor->m_pPreview && m_pEditor->m_pPreview->Preview())
        m_pEditor->m_pPreview->Preview()->SetIndirectLightingOn(value > 0.0f ? 1 : 0);
}

// Roughness can be edited only while this box is ticked. Passing 0 tells the preview that the
// geometry is unchanged.
void AdvancedTransparencyPage::blurryTrans_CheckedChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    m->SetBlurryTransparency(blurryTrans->isChecked() ? 1 : 0);
    Roughness->setEnabled(blurryTrans->isChecked());
    roughnessSlider->setEnabled(blurryTrans->isChecked());
    m_pEditor->materialChanged(0);
}

void AdvancedTransparencyPage::NoDaylightPortal_CheckedChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    m->SetNoDaylightPortal(NoDaylightPortal->isChecked() ? 1 : 0);  // the preview is not told
}

void AdvancedTransparencyPage::ReflectiveCaustics_CheckedChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    m->SetReflectiveCaustics(ReflectiveCaustics->isChecked() ? 1 : 0);
    m_pEditor->materialChanged(0);
}

void AdvancedTransparencyPage::scatteringUnits_SelectedIndexChanged(int index) {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    // A combo box reports -1 when it has no current item; that must not be stored as a unit.
    if (m_pEditor->m_bIgnore || !m || index < 0) return;
    m->SetScatteringUnits(index);
    m_pEditor->materialChanged(0);
}

void AdvancedTransparencyPage::absorptionUnits_SelectedIndexChanged(int index) {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m || index < 0) return;
    m->SetAbsorptionUnits(index);
    m_pEditor->materialChanged(0);
}

}  // namespace zem
