/*
 * Carries a material's two angle limits and its exponent between the node and three number boxes.
 * Fill copies from the node to the boxes; each handler writes its own value back and then reports
 * it through materialChanged. Both directions share the editor's m_bIgnore, held by an IgnoreGuard
 * while code changes a box, so that a fill is not taken for an edit. The current material is read
 * from the editor on every call, and nothing happens when there is none.
 */
#include "AdvancedAngularBlendPage.h"

#include "AdvancedControls.h"
#include "_MEAdvanced.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"

#include <kyobjects/CKyMaterial.h>

#include <QLabel>

namespace zem {

using namespace advanced;

namespace {
constexpr float kPi = 3.1415927f;
float degrees(float radians) { return radians * 180.0f / kPi; }
// Inverse of degrees: 45 in the box is stored as 45 * 3.1415927 / 180, about 0.785.
float radians(double degrees) { return static_cast<float>(degrees) * kPi / 180.0f; }
}  // namespace

AdvancedAngularBlendPage::AdvancedAngularBlendPage(_MEAdvanced* editor) : QWidget(nullptr), m_pEditor(editor) {
    setObjectName(QStringLiteral("tabAngularBlend"));
    label(this, QStringLiteral("startAngleLabel"), tr("Start Angle:"), 10, 10);
    startAngle = numberBox(this, QStringLiteral("startAngle"), 0, 90, 1, 2, 100, 10);
    label(this, QStringLiteral("stopAngleLabel"), tr("Stop Angle:"), 10, 42);
    stopAngle = numberBox(this, QStringLiteral("stopAngle"), 0, 90, 1, 2, 100, 42);
    // Set before the signals are connected, so this starting value reaches no handler.
    stopAngle->setValue(90.0);
    label(this, QStringLiteral("exponentLabel"), tr("Exponent:"), 10, 74);
    exponent = numberBox(this, QStringLiteral("exponent"), 0, 10, 0.01, 3, 100, 74);
    connect(startAngle, &NumberBox::valueChanged, this, &AdvancedAngularBlendPage::startAngle_ValueChanged);
    connect(stopAngle, &NumberBox::valueChanged, this, &AdvancedAngularBlendPage::stopAngle_ValueChanged);
    connect(exponent, &NumberBox::valueChanged, this, &AdvancedAngularBlendPage::exponent_ValueChanged);
}

void AdvancedAngularBlendPage::Fill() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (!m) return;
    IgnoreGuard ignore(m_pEditor->m_bIgnore);
    // Both ranges still carry the limits of the last fill or edit. They are opened first, so that
    // a start of 60 can be shown after a node whose stop was 30.
    startAngle->setRange(0.0, 90.0);
    stopAngle->setRange(0.0, 90.0);
    startAngle->setValue(static_cast<double>(degrees(m->AngleLimit(0))));
    stopAngle->setValue(static_cast<double>(degrees(m->AngleLimit(1))));
    exponent->setValue(static_cast<double>(m->Exponent()));
    // Narrowed only once both values are in: for angles 20 and 70, stop gets 20 to 90 and start
    // gets 0 to 70.
    stopAngle->setRange(startAngle->value(), stopAngle->maximum());
    startAngle->setRange(startAngle->minimum(), stopAngle->value());
}

void AdvancedAngularBlendPage::startAngle_ValueChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    m->SetAngleLimit(radians(startAngle->valueDouble()), 0);
    {
        // Should the new limit move the other box's value, the guard keeps its signal from being
        // handled as a second edit.
        IgnoreGuard ignore(m_pEditor->m_bIgnore);
        stopAngle->setRange(startAngle->value(), stopAngle->maximum());
    }
    m_pEditor->materialChanged(0);
}

void AdvancedAngularBlendPage::stopAngle_ValueChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    m->SetAngleLimit(radians(stopAngle->valueDouble()), 1);
    {
        IgnoreGuard ignore(m_pEditor->m_bIgnore);
        startAngle->setRange(startAngle->minimum(), stopAngle->value());
    }
    m_pEditor->materialChanged(0);
}

void AdvancedAngularBlendPage::exponent_ValueChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    m->SetExponent(static_cast<float>(exponent->valueDouble()));
    m_pEditor->materialChanged(0);
}

}  // namespace zem
