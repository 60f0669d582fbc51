/*
 * Edits the frame range and alpha flag of the slide show in the navigation object. SetControls
 * fills the controls from the record, and the handlers write user changes back and report them
 * through Changed.
 */
#include "SlideOutput.h"

#include "host/CNavInfo.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <QCheckBox>

ZEM_REGISTER_WINDOW(SlideOutput);

SlideOutput::SlideOutput(QWidget* parent) : SlidePanel(parent) {
    setObjectName(QStringLiteral("SlideOutput"));
    AddLabel("startFrameLabel", QStringLiteral("Start Frame:"), 6);
    // Frame numbers start at 1 here, and zero decimals let the handlers cast to int without loss.
    StartFrame = AddNumber("StartFrame", 1, 100000, 1, 0, 140, 6);
    AddLabel("maxFrameLabel", QStringLiteral("Max Frame:"), 36);
    MaxFrame = AddNumber("MaxFrame", 1, 99999, 1, 0, 140, 36);
    Alpha = new QCheckBox(QStringLiteral("Alpha Channel"), this);
    Alpha->setObjectName(QStringLiteral("Alpha"));
    Alpha->setGeometry(8, 68, 200, 22);
    resize(300, 96);
    connect(StartFrame, &zem::NumberBox::valueChanged, this, &SlideOutput::StartFrame_ValueChanged);
    connect(MaxFrame, &zem::NumberBox::valueChanged, this, &SlideOutput::MaxFrame_ValueChanged);
    connect(Alpha, &QCheckBox::toggled, this, &SlideOutput::Alpha_CheckedChanged);
    WinFormsLocalizer::LocalizeForm(this);
}

void SlideOutput::SetControls() {
    if (!m_pInfo) return;
    // Blocks the handlers while the controls are filled; otherwise loading a record would count as
    // an edit and clear the saved-show selection.
    zem::IgnoreGuard guard(m_bIgnore);
    StartFrame->setValue(static_cast<double>(m_pInfo->m_SlideStartFrame));
    MaxFrame->setValue(static_cast<double>(m_pInfo->m_SlideMaxFrame));
    // Any nonzero flag shows as checked, while the handler writes back exactly 1 or 0.
    Alpha->setChecked(m_pInfo->m_bSlideAlpha != 0);
}

void SlideOutput::StartFrame_ValueChanged() {
    if (m_bIgnore || !m_pInfo) return;
    m_pInfo->m_SlideStartFrame = static_cast<int>(StartFrame->valueDouble());
    Changed();
}

void SlideOutput::MaxFrame_ValueChanged() {
    if (m_bIgnore || !m_pInfo) return;
    m_pInfo->m_SlideMaxFrame = static_cast<int>(MaxFrame->valueDouble());
    Changed();
}

void SlideOutput::Alpha_CheckedChanged() {
    // Does nothing during filling or before the dialog has supplied a record.
    if (m_bIgnore || !m_pInfo) return;
    m_pInfo->m_bSlideAlpha = Alpha->isChecked() ? 1 : 0;
    Changed();
}
