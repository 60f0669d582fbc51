// The WalkAbout window's Batch command: refuses while a render window is open, shows the batch
// dialog (created on first use and kept) and carries out its result: the local run of the tasks,
// or the farm job through `farm`. UI thread only; the target's window owns this object.
#pragma once

#include "navigation/production/ProductionTarget.h"

#include <QObject>

#include <functional>

class BatchForm;

class BatchCommand : public QObject {
    Q_OBJECT
public:
    explicit BatchCommand(zem::ProductionTarget target, QObject* parent = nullptr);

    void SetTarget(zem::ProductionTarget target);
    const zem::ProductionTarget& Target() const { return m_target; }

    // The Batch button.
    void Run();

    // Writes the batch dialog's tasks as a farm job; set by the window.
    std::function<void(BatchForm&)> farm;

    BatchForm* pBatchForm = nullptr;

private:
    zem::ProductionTarget m_target;
};
