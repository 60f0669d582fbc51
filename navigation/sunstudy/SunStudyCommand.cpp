/*
 * Checks that production may start, runs the dialog on the target's current record and passes the
 * same target to the render run.
 */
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
    if (!zem::productionMayStart(m_target, 82, 81)) return;
    // The window is the dialog's parent and deletes it; the record is set before each showing
    // because SetTarget may change it.
    if (!pSunStudy) pSunStudy = new SunStudy(nullptr, m_target.window);
    pSunStudy->m_pInfo = m_target.nav;
    if (pSunStudy->exec() != SunStudy::kResultRender) return;
    zem::SunStudyRun run(m_target);
    const bool complete = run.render();
    run.summarize(complete);
}
