// The WalkAbout window's sun study command: refuses while a render window is open, shows the
// sun-study dialog (created on first use and kept) and renders the study when the dialog closes
// with Render. UI thread only; the target's window owns this object.
#pragma once

#include "navigation/production/ProductionTarget.h"

#include <QObject>

#include <utility>

class SunStudy;

class SunStudyCommand : public QObject {
    Q_OBJECT
public:
    explicit SunStudyCommand(zem::ProductionTarget target, QObject* parent = nullptr);

    void SetTarget(zem::ProductionTarget target) { m_target = std::move(target); }
    const zem::ProductionTarget& Target() const { return m_target; }

    // The buttonSunStudy button.
    void Run();

    SunStudy* pSunStudy = nullptr;

private:
    zem::ProductionTarget m_target;
};
