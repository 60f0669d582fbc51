/*
 * Keeps the exposure controls and the slide fields of the navigation object in step. SetControls
 * copies the fields into the controls, and each handler copies one control back and then calls
 * Changed. The m_bIgnore guard separates the two directions, and m_pInfo must be set before either
 * has an effect.
 */
#include "SlideExposure.h"

#include "host/CNavInfo.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <QComboBox>

#include <algorithm>

ZEM_REGISTER_WINDOW(SlideExposure);

SlideExposure::SlideExposure(QWidget* parent) : SlidePanel(parent) {
    setObjectName(QStringLiteral("SlideExposure"));
    AddLabel("calibrateLabel", QStringLiteral("Calibrate:"), 6);
    adjustExposure = new QComboBox(this);
    adjustExposure->setObjectName(QStringLiteral("adjustExposure"));
    // The item order is the stored format: the index goes straight into m_SlideExposure, so 0 is
    // every frame, 1 keyframes and 2 the first frame. Reordering the items would change the
    // meaning of stored values.
    adjustExposure->addItems({QStringLiteral("Every Frame"), QStringLiteral("Keyframes Only"),
                              QStringLiteral("First Frame Only")});
    adjustExposure->setGeometry(140, 6, 140, 24);
    AddLabel("brightnessLabel", QStringLiteral("Brightness:"), 36);
    Brightness = AddNumber("Brightness", -1, 1, 0.01, 2, 140, 36);
    AddLabel("burnLabel", QStringLiteral("Burn:"), 66);
    Burn = AddNumber("Burn", -1, 1, 0.01, 2, 140, 66);
    AddLabel("saturationLabel", QStringLiteral("Saturation:"), 96);
    Saturation = AddNumber("Saturation", 0, 3, 0.01, 2, 140, 96);
    resize(300, 126);
    connect(adjustExposure, &QComboBox::currentIndexChanged, this, &SlideExposure::adjustExposure_SelectedIndexChanged);
    connect(Brightness, &zem::NumberBox::valueChanged, this, &SlideExposure::Brightness_ValueChanged);
    connect(Burn, &zem::NumberBox::valueChanged, this, &SlideExposure::Burn_ValueChanged);
    connect(Saturation, &zem::NumberBox::valueChanged, this, &SlideExposure::Saturation_ValueChanged);
    WinFormsLocalizer::LocalizeForm(this);
}

void SlideExposure::SetControls() {
    if (!m_pInfo) return;
    // Setting a control fires its change signal. Without the guard, filling the panel would write
    // values back and report an edit that the user never made.
    zem::IgnoreGuard guard(m_bIgnore);
    const int mode = m_pInfo->m_SlideExposure;
    // A stored mode outside the list, such as 3, shows no selection and stays unchanged in the
    // record.
    adjustExposure->setCurrentIndex(mode >= 0 && mode < adjustExposure->count() ? mode : -1);
    Brightness->setValue(static_cast<double>(m_pInfo->m_SlideBrightness));
    Burn->setValue(static_cast<double>(m_pInfo->m_SlideBurn));
    Saturation->setValue(static_cast<double>(m_pInfo->m_SlideSaturation));
}

void SlideExposure::adjustExposure_SelectedIndexChanged() {
    if (m_bIgnore || !m_pInfo) return;
    // An empty selection has index -1, which is stored as 0, the every-frame mode.
    m_pInfo->m_SlideExposure = std::max(0, adjustExposure->currentIndex());
    Changed();
}

void SlideExposure::Brightness_ValueChanged() {
    if (m_bIgnore || !m_pInfo) return;
    // The record holds floats, so the box value is narrowed here, and SetControls widens it again
    // for display.
    m_pInfo->m_SlideBrightness = Brightness->value().toFloat();
    Changed();
}

void SlideExposure::Burn_ValueChanged() {
    if (m_bIgnore || !m_pInfo) return;
    m_pInfo->m_SlideBurn = Burn->value().toFloat();
    Changed();
}

void SlideExposure::Saturation_ValueChanged() {
    if (m_bIgnore || !m_pInfo) return;
    m_pInfo->m_SlideSaturation = Saturation->value().toFloat();
    Changed();
}
