/*
 * Binds four number boxes to the frame rate, the passes per frame and the two frame dimensions of
 * a slide show. SetControls copies the values from m_pInfo into the boxes, and the box handlers
 * copy an edited value back and call Changed(). Both directions share m_bIgnore: it is raised
 * while the boxes are being filled, so a handler does not take that for a user's edit and write it
 * back.
 */
#include "SlideQuality.h"

#include "host/CNavInfo.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <QLabel>

ZEM_REGISTER_WINDOW(SlideQuality);

SlideQuality::SlideQuality(QWidget* parent) : SlidePanel(parent) {
    setObjectName(QStringLiteral("SlideQuality"));
    AddLabel("framesPerSecondLabel", QStringLiteral("Frames per Second:"), 6);
    framesPerSecond = AddNumber("framesPerSecond", 1, 10000, 1, 0, 140, 6);
    AddLabel("passesPerFrameLabel", QStringLiteral("Passes per Frame:"), 36);
    passesPerFrame = AddNumber("passesPerFrame", 1, 100, 1, 0, 140, 36);
    AddLabel("resolutionLabel", QStringLiteral("Resolution:"), 66);
    ResX = AddNumber("ResX", 32, 10000, 1, 0, 140, 66, 64);
    auto* times = new QLabel(QStringLiteral("X"), this);
    times->setObjectName(QStringLiteral("resolutionTimesLabel"));
    times->setGeometry(208, 69, 14, 20);
    times->setAlignment(Qt::AlignCenter);
    ResY = AddNumber("ResY", 32, 10000, 1, 0, 224, 66, 64);
    resize(300, 96);
    connect(framesPerSecond, &zem::NumberBox::valueChanged, this, &SlideQuality::framesPerSecond_ValueChanged);
    connect(passesPerFrame, &zem::NumberBox::valueChanged, this, &SlideQuality::passesPerFrame_ValueChanged);
    connect(ResX, &zem::NumberBox::valueChanged, this, &SlideQuality::ResX_ValueChanged);
    connect(ResY, &zem::NumberBox::valueChanged, this, &SlideQuality::ResY_ValueChanged);
    // Runs last, when the labels and boxes it works on exist.
    WinFormsLocalizer::LocalizeForm(this);
}

void SlideQuality::SetControls() {
    if (!m_pInfo) return;
    zem::IgnoreGuard guard(m_bIgnore);
    // A negative dimension counts as unset, and each axis is tested on its own: -1 by 600 becomes
    // 320 by 600. The default goes into the record itself, not just into the box, so it holds even
    // if the user leaves the boxes alone.
    if (m_pInfo->m_SlideSize[0] < 0) m_pInfo->m_SlideSize[0] = 320;
    if (m_pInfo->m_SlideSize[1] < 0) m_pInfo->m_SlideSize[1] = 240;
    framesPerSecond->setValue(static_cast<double>(m_pInfo->GetFramesPerSecond()));
    passesPerFrame->setValue(static_cast<double>(m_pInfo->GetPassesPerFrame()));
    ResX->setValue(static_cast<double>(m_pInfo->m_SlideSize[0]));
    ResY->setValue(static_cast<double>(m_pInfo->m_SlideSize[1]));
}

void SlideQuality::framesPerSecond_ValueChanged() {
    // m_pInfo is null until the owning form hands it over, so a change before that has nowhere to
    // go.
    if (m_bIgnore || !m_pInfo) return;
    m_pInfo->SetFramesPerSecond(static_cast<int>(framesPerSecond->valueDouble()));
    Changed();
}

void SlideQuality::passesPerFrame_ValueChanged() {
    if (m_bIgnore || !m_pInfo) return;
    m_pInfo->SetPassesPerFrame(static_cast<int>(passesPerFrame->valueDouble()));
    Changed();
}

void SlideQuality::ResX_ValueChanged() {
    if (m_bIgnore || !m_pInfo) return;
    m_pInfo->m_SlideSize[0] = static_cast<int>(ResX->valueDouble());
    Changed();
}

void SlideQuality::ResY_ValueChanged() {
    if (m_bIgnore || !m_pInfo) return;
    m_pInfo->m_SlideSize[1] = static_cast<int>(ResY->valueDouble());
    Changed();
}
