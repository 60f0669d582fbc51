// The WalkAbout window's Animation command: refuses while a render window is open, shows the
// animation dialog (created on first use and kept) and carries out each request it closes with
// (pick the camera or target path, preview, render locally, write the farm job through `farm`),
// showing the dialog again after each, until it closes with OK alone or is cancelled. UI
// thread only; the target's window owns this object.
#pragma once

#include "navigation/production/ProductionTarget.h"

#include <QObject>

#include <functional>

class Animation;

class AnimationCommand : public QObject {
    Q_OBJECT
public:
    explicit AnimationCommand(zem::ProductionTarget target, QObject* parent = nullptr);

    void SetTarget(zem::ProductionTarget target);
    const zem::ProductionTarget& Target() const { return m_target; }

    // The Animation button.
    void Run();

    // Writes the animation's farm job; set by the window.
    std::function<void()> farm;

    Animation* pAnimation = nullptr;

private:
    // Carries out one request; false when the dialog is not to be shown again.
    void carryOut(int request);

    zem::ProductionTarget m_target;
};
