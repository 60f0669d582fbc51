// The WalkAbout window's animation runs: the preview (the camera moved along the paths in the
// display at about ten frames per second, ended by Esc) and the local rendering of the frames
// into numbered PNG files, with the exposure of one frame locked for all others unless
// auto-exposure is on. Both work on the animation members of the navigation record; the host
// places the camera for a path parameter (SetPathPosition). UI thread; a run holds the UI thread
// from start to end.
#pragma once

#include "navigation/production/ProductionRun.h"

#include <QObject>

class CNavInfo;

namespace zem {

class AnimationRun : public QObject {
    Q_OBJECT
public:
    // Frames a ... bound - 1 of a run.
    struct Range {
        int first = 0;
        int bound = 0;
    };
    static Range frameRange(const CNavInfo& info);

    explicit AnimationRun(ProductionTarget target, QObject* parent = nullptr);
    ~AnimationRun() override;

    // Shows frames a ... e - 1 at path parameters i / e, then restores the working view. Returns
    // the number of frames shown before it ended (all, or until Esc was pressed).
    int preview();
    // Renders frames a ... e - 1 at path parameters i / F and writes them as "<folder>/NNNNN.png".
    // False when a frame did not finish or could not be written; frames written remain.
    bool render();

    int framesWritten() const { return m_run.framesWritten(); }
    // The closing message of a run that `complete`d or ended early.
    void summarize(bool complete) const;
    // Milliseconds per preview frame.
    int m_FrameMs = 100;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool renderFrame(int n);
    bool escapePressed();
    void waitRestOfFrame(qint64 startedMs);

    ProductionRun m_run;
    bool m_bEscape = false;
};

}  // namespace zem
