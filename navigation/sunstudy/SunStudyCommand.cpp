#include "SunStudyCommand.h"

#include "SunStudy.h"
#include "SunStudyRun.h"

#include "host/CCPServices.h"
#include "shell/Dialogs.h"
#include "shell/StringCatalog.h"

#include <QWidget>

#include <utility>

SunStudyCommand::SunStudyCommand(zem::ProductionTarget target, QObject* parent)
    : QObject(parent), m_target(std::move(target)) {
    setObjectName(QStringLiteral("SunStudyCommand"));
}

void SunStudyCommand::Run() {
    if (m_target.window) m_target.window->setFocus();
    if (m_target.host && m_target.host->IsRenderWindowOpen()) {
        zem::dialogs().message(m_target.window, QMessageBox::Warning, zem::localString(82), zem::localString(81),
                               QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    if (!pSunStudy) pSunStudy = new SunStudy(nullptr, m_target.window);
    pSunStudy->m_pInfo = m_target.nav;
    if (pSunStudy->exec() != SunStudy::kResultRender) return;
    zem::SunStudyRun run(m_target);
    const bool complete = run.render();
    run.summarize(complete);
}
