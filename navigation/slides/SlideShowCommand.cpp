/*
 * Connects the slide-show dialog with the work it asks for: Run shows the form modally and turns
 * its result code into a preview, a local render or a call of farm. The preview's finished signal
 * leads back to Run, so dialog and preview alternate until the form closes with another result.
 */
#include "SlideShowCommand.h"

#include "SlidePreview.h"
#include "SlideRun.h"
#include "SlideShowForm.h"

#include "host/CCPServices.h"
#include "host/CNavInfo.h"
#include "shell/Dialogs.h"
#include "shell/StringCatalog.h"

#include <QWidget>

#include <utility>

SlideShowCommand::SlideShowCommand(zem::ProductionTarget target, QObject* parent)
    : QObject(parent), m_target(std::move(target)) {
    setObjectName(QStringLiteral("SlideShowCommand"));
}

void SlideShowCommand::SetTarget(zem::ProductionTarget target) {
    m_target = std::move(target);
    // The preview was made with the old target, so an idle one is dropped and StartPreview builds
    // another.
    if (pPreview && !pPreview->IsRunning()) {
        delete pPreview;
        pPreview = nullptr;
    }
}

void SlideShowCommand::Run() {
    if (!zem::productionMayStart(m_target, 78, 77)) return;
    if (!pSlideForm) pSlideForm = new SlideShowForm(nullptr, nullptr, m_target.window);
    pSlideForm->m_pInfo = m_target.nav;
    pSlideForm->m_pHost = m_target.host;
    const int result = pSlideForm->exec();
    CNavInfo* nav = m_target.nav;
    if (!nav) return;
    switch (result) {
    case SlideShowForm::kResultPreview: StartPreview(); break;
    case SlideShowForm::kResultRender: {
        zem::SlideRun run(m_target);
        // The record counts frames from 1, the run from 0: start 1 and limit 10 cover indexes 0 to
        // 9.
        const bool complete = run.render(nav->m_SlideStartFrame - 1, nav->m_SlideMaxFrame);
        run.summarize(complete);
        break;
    }
    case SlideShowForm::kResultFarm:
        if (farm) farm(nav->m_SlideStartFrame - 1, nav->m_SlideMaxFrame);
        break;
    default: break;
    }
}

void SlideShowCommand::StartPreview() {
    if (!pPreview) {
        pPreview = new SlidePreview(m_target, this);
        // The dialog opens again once the preview is over, as the Slides button opens it.
        connect(pPreview, &SlidePreview::finished, this, &SlideShowCommand::Run, Qt::QueuedConnection);
    }
    pPreview->Start();
}
