/*
 * Builds the colour and reflection controls of a material and keeps them in step with the editor's
 * current CKyMaterial. Fill copies the material into the controls while m_bIgnore is held, so that
 * the handlers do not report the filling as an edit. In the other direction a user's change
 * reaches the material through a handler here or through an AdvancedValuePair, which is given the
 * getter and setter of one value. The highlight button depends on the highlight type and, for
 * Metallic, on the base colour too, so the handlers of both refresh it.
 */
#include "AdvancedMainPage.h"

#include "AdvancedControls.h"
#include "AdvancedTransparencyPage.h"
#include "AdvancedValuePair.h"
#include "_MEAdvanced.h"
#include "lighting/KyColorPicker/ColorControl.h"
#include "lighting/KyColorPicker/ColorPicker1.h"
#include "lighting/KyColorPicker/ColorSwatch.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"

#include <kyobjects/CKyMaterial.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>

namespace zem {

using namespace advanced;

namespace {
// 1.4 gives 1.0 and -0.2 gives 0.0. It has the one-argument form that the `show` rule of a value
// pair takes.
double clamp01(double v) { return clamp(v, 0.0, 1.0); }
}  // namespace

// The order matters: the value pairs receive the box and slider pointers, so they come after the
// loop that creates those controls. The combo boxes are connected last, when they already hold
// their entries, so that adding the entries runs no handler.
AdvancedMainPage::AdvancedMainPage(_MEAdvanced* editor) : QWidget(nullptr), m_pEditor(editor) {
    setObjectName(QStringLiteral("tabMain"));
    colorGroup = new QGroupBox(tr("Color"), this);
    colorGroup->setObjectName(QStringLiteral("colorGroup"));
    colorGroup->setGeometry(6, 6, 318, 114);
    colorControlHolder = new QWidget(colorGroup);
    colorControlHolder->setObjectName(QStringLiteral("colorControlHolder"));
    colorControlHolder->setGeometry(8, 22, 300, 84);

    reflectGroup = new QGroupBox(tr("Reflective Finish and Highlight"), this);
    reflectGroup->setObjectName(QStringLiteral("reflectGroup"));
    reflectGroup->setGeometry(6, 126, 318, 250);
    QWidget* g = reflectGroup;
    struct Row {
        const char* box;
        const char* slider;
        QString text;
        NumberBox** boxOut;
        QSlider** sliderOut;
    };
    // Each row carries the addresses of two members, and the loop below stores the new controls
    // through them. The box runs from 0 to 1 in steps of 0.01 and the slider from 0 to 100, so one
    // slider unit matches one step of the box.
    const Row rows[] = {
        {"specIntensity", "specIntensitySlider", tr("Intensity:"), &specIntensity, &specIntensitySlider},
        {"Sharpness", "sharpnessSlider", tr("Sharpness:"), &Sharpness, &sharpnessSlider},
        {"highlightSat", "highlightSatSlider", tr("Saturation:"), &highlightSat, &highlightSatSlider},
        {"Fresnel", "fresnelSlider", tr("Fresnel:"), &Fresnel, &fresnelSlider},
    };
    int y = 22;
    for (const Row& r : rows) {
        label(g, QString::fromLatin1(r.box) + QStringLiteral("Label"), r.text, 8, y);
        *r.boxOut = numberBox(g, QString::fromLatin1(r.box), 0.0, 1.0, 0.01, 3, 96, y);
        *r.sliderOut = slider(g, QString::fromLatin1(r.slider), 0, 100, 172, y, 136, 10);
        y += 30;
    }
    // y is 142 here: 22 plus four rows of 30. The two rows after it land at 172 and 202, inside
    // the group's height of 250.
    label(g, QStringLiteral("highLightTypeLabel"), tr("Highlight:"), 8, y);
    // The entry's index goes unchanged into SetHighlightType and is compared with kMetallic and
    // kCustom, so the order of the entries must follow the material's numbering. The same holds
    // for the shader list below.
    highLightType = comboBox(g, QStringLiteral("highLightType"), {tr("White"), tr("Metallic"), tr("Custom")}, 96, y, 120);
    highlightColor = new KyColorPicker::ColorSwatch(g);
    highlightColor->setObjectName(QStringLiteral("highlightColor"));
    highlightColor->setGeometry(224, y, 84, 24);
    frameAround(highlightColor);
    y += 30;
    label(g, QStringLiteral("ReflectionShaderLabel"), tr("Shader"), 8, y);
    ReflectionShader = comboBox(g, QStringLiteral("ReflectionShader"),
                                {tr("Balanced"), tr("Glossy"), tr("No Light Source Reflections"),
                                 tr("No Light Source Reflection or Highlight"), tr("No Highlight"), tr("Monte Carlo")},
                                96, y, 212);
    y += 30;
    label(g, QStringLiteral("ReflectiveBouncesLabel"), tr("Bounces:"), 8, y);
    // "Default" takes index 0, which makes the index equal to the number shown: the entry "3"
    // stores 3.
    ReflectiveBounces = comboBox(g, QStringLiteral("ReflectiveBounces"),
                                 {tr("Default"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                  QStringLiteral("4"), QStringLiteral("5")},
                                 96, y, 120);

    using Rules = AdvancedValuePair::Rules;
    Rules intensity;
    intensity.get = &CKyMaterial::ReflectionIntensity;
    intensity.set = &CKyMaterial::SetReflectionIntensity;
    intensity.show = clamp01;
    m_pIntensity = new AdvancedValuePair(editor, specIntensity, specIntensitySlider, intensity);
    // Copying the intensity rules carries the 0..1 clamp along; only the getter and setter are
    // replaced. Fresnel further down starts from fresh Rules and sets no `show` rule.
    Rules sharpness = intensity;
    sharpness.get = &CKyMaterial::ReflectionSharpness;
    sharpness.set = &CKyMaterial::SetReflectionSharpness;
    // An edit of the sharpness also refreshes the roughness on the transparency page, which may
    // not exist. ShowSharpness serves the opposite direction.
    m_pSharpness = new AdvancedValuePair(editor, Sharpness, sharpnessSlider, sharpness, [editor] {
        if (editor->transparencyPage) editor->transparencyPage->ShowRoughness();
    });
    Rules saturation = intensity;
    saturation.get = &CKyMaterial::HighlightSaturation;
    saturation.set = &CKyMaterial::SetHighlightSaturation;
    m_pSaturation = new AdvancedValuePair(editor, highlightSat, highlightSatSlider, saturation);
    Rules fresnel;
    fresnel.get = &CKyMaterial::Fresnel;
    fresnel.set = &CKyMaterial::SetFresnel;
    m_pFresnel = new AdvancedValuePair(editor, Fresnel, fresnelSlider, fresnel);

    connect(highLightType, &QComboBox::currentIndexChanged, this, &AdvancedMainPage::highLightType_SelectedIndexChanged);
    connect(highlightColor, &QPushButton::clicked, this, &AdvancedMainPage::highlightColor_Click);
    connect(ReflectionShader, &QComboBox::currentIndexChanged, this,
            &AdvancedMainPage::ReflectionShader_SelectedIndexChanged);
    connect(ReflectiveBounces, &QComboBox::currentIndexChanged, this,
            &AdvancedMainPage::ReflectiveBounces_SelectedIndexChanged);
}

void AdvancedMainPage::Fill() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (!m) return;
    IgnoreGuard ignore(m_pEditor->m_bIgnore);
    if (m_pEditor->colorControl) {
        float rgb[3];
        m->Color(rgb);
        m_pEditor->colorControl->SetColor(rgb, false);
    }
    for (AdvancedValuePair* pair : {m_pIntensity, m_pSharpness, m_pSaturation, m_pFresnel}) pair->Fill();
    // setCurrentIndex raises no signal when the index stays the same. Going from one Metallic
    // material to another would therefore leave the first one's colour on the button without the
    // direct call that follows.
    highLightType->setCurrentIndex(m->HighlightType());
    // The highlight handler also runs while the page is filled, so the button matches the type.
    highLightType_SelectedIndexChanged(highLightType->currentIndex());
    ReflectionShader->setCurrentIndex(m->ReflectionShader());
    ReflectiveBounces->setCurrentIndex(m->ReflectiveBounces());
}

void AdvancedMainPage::ShowSharpness() {
    m_pSharpness->Fill();
}

void AdvancedMainPage::colorControl_ColorChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (!m || !m_pEditor->colorControl) return;
    float rgb[3];
    m_pEditor->colorControl->GetColor(rgb);
    // A metallic highlight takes the base colour, so the button has to follow while the base
    // colour is being changed.
    if (highLightType->currentIndex() == CKyMaterial::kMetallic) ShowHighlightColor(rgb);
    m->SetColor(rgb);
    m_pEditor->materialChanged(0);
}

void AdvancedMainPage::ShowHighlightColor(const float* rgb) {
    highlightColor->SetRGB(rgb);
    highlightColor->update();
}

// Under Fill this writes back the type just read, and only the materialChanged call is held back.
// The button shows white for White, the base colour for Metallic and the stored highlight colour
// for Custom, the one type for which it can be clicked.
void AdvancedMainPage::highLightType_SelectedIndexChanged(int index) {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (index < 0 || !m) return;
    m->SetHighlightType(index);
    float rgb[3] = {1.0f, 1.0f, 1.0f};
    if (index == CKyMaterial::kMetallic) m->Color(rgb);
    else if (index == CKyMaterial::kCustom) m->HighlightColor(rgb);
    highlightColor->setEnabled(index == CKyMaterial::kCustom);
    ShowHighlightColor(rgb);
    if (!m_pEditor->m_bIgnore) m_pEditor->materialChanged(0);
}

// Edits live: each change in the picker goes to the button, the material and the preview while the
// dialog is still open. `saved` keeps the colour from before for the way back. The lambda may
// refer to the local picker because the connection ends when the picker is destroyed.
void AdvancedMainPage::highlightColor_Click() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (!m) return;
    float edited[3];
    float saved[3];
    m->HighlightColor(edited);
    m->HighlightColor(saved);
    ColorPicker1 picker(m_pEditor);
    picker.SetColor(edited);
    connect(&picker, &ColorPicker1::ColorChanged, this, [this, m, &picker](QObject*) {
        float rgb[3];
        picker.GetColor(rgb);
        ShowHighlightColor(rgb);
        m->SetHighlightColor(rgb);
        m_pEditor->materialChanged(0);
    });
    // Closing the dialog in any way other than accepting it puts the old colour back and reports
    // that as a change too.
    if (picker.exec() != QDialog::Accepted) {
        m->SetHighlightColor(saved);
        ShowHighlightColor(saved);
        m_pEditor->materialChanged(0);
    }
}

// Fill also sets this combo box; the m_bIgnore test keeps that from being written and reported as
// a user's choice.
void AdvancedMainPage::ReflectionShader_SelectedIndexChanged(int index) {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m || index < 0) return;
    m->SetReflectionShader(index);
    m_pEditor->materialChanged(0);
}

void AdvancedMainPage::ReflectiveBounces_SelectedIndexChanged(int index) {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m || index < 0) return;
    m->SetReflectiveBounces(index);  // the preview is not told
}

}  // namespace zem
