/*
 * Shows the batch dialog once per command and acts on its result code: a farm job through the
 * callback, a local run of the tasks, or nothing.
 */
#include "BatchCommand.h"

#include "BatchForm.h"
#include "BatchRun.h"

#include "host/CCPServices.h"
#include "shell/Dialogs.h"
#include "shell/StringCatalog.h"

#include <QWidget>

#include <utility>

BatchCommand::BatchCommand(zem::ProductionTarget target, QObject* parent)
    : QObject(parent), m_target(std::move(target))
{
    setObjectName(QStringLiteral("BatchCommand"));
}

void BatchCommand::SetTarget(zem::ProductionTarget target) { m_target = std::move(target); }

void BatchCommand::Run()
{
    if (!zem::productionMayStart(m_target, 84, 83))
        return;
    if (!m_target.nav)
        return;
    if (!pBatchForm)
        pBatchForm = new BatchForm(nullptr, nullptr, m_target.window);
    // Refreshed each time, because the dialog outlives a change of target.
    pBatchForm->m_pInfo = m_target.nav;
    pBatchForm->m_pHost = m_target.host;
    switch (pBatchForm->exec()) {
    case BatchForm::kResultFarm:
        if (farm)
            farm(*pBatchForm);
        break;
    case BatchForm::kResultRender: {
        zem::BatchRun run(m_target);
        // The run works on the dialog's own task array, which stays alive because the dialog is
        // kept after closing.
        const bool complete = run.run(pBatchForm->m_pTask.get(), pBatchForm->m_CurrentTask);
        run.summarize(complete);
        break;
    }
    default:
        break;
    }
}
