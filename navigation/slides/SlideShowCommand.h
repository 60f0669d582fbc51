// The WalkAbout window's 3D slide show command: refuses while a render window is open, shows
// the slide-show dialog (created on first use and kept), and carries out what the dialog asked
// for: the real-time preview (after which the dialog opens again), the local rendering of the
// frames, or the farm job through `farm`. UI thread only; the target's window owns this object.
#pragma once

#include "navigation/production/ProductionTarget.h"

#include <QObject>

#include <functional>

class SlidePreview;
class SlideShowForm;

class SlideShowCommand : public QObject {
    Q_OBJECT
public:
    explicit SlideShowCommand(zem::ProductionTarget target, QObject* parent = nullptr);

    // The navigation object and services may change between showings.
    void SetTarget(zem::ProductionTarget target);
    const zem::ProductionTarget& Target() const { return m_target; }

    // The Slides button.
    void Run();

    // Writes the farm job of the frames from `start` while below `bound`; set by the window.
    std::function<void(int start, int bound)> farm;

    SlideShowForm* pSlideForm = nullptr;
    SlidePreview* pPreview = nullptr;

private:
    void StartPreview();

    zem::ProductionTarget m_target;
};
