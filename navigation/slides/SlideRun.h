// Local rendering of the working slide show ("_LAST_") into numbered PNG frames: the camera is
// placed by the host for each frame of the timeline, resting frames after the first of a slide
// repeat its image without rendering, and the exposure is calibrated and locked by the record's
// slide exposure mode (0 every frame, 1 keyframes only, 2 first frame only). UI thread; holds
// the run's UI thread from start to end.
#pragma once

#include "SlideTimeline.h"

#include "navigation/production/ProductionRun.h"

#include <optional>

namespace zem {

class SlideRun {
public:
    explicit SlideRun(ProductionTarget target);

    // Renders and writes the frames from index `start` while the index is below both the
    // timeline's total and `bound`. False when the slide show could not be opened, a frame did
    // not finish or could not be written; the frames written so far remain.
    bool render(int start, int bound);

    // The timeline of the last run (after the show was opened).
    const std::optional<SlideTimeline>& timeline() const { return m_timeline; }
    int framesWritten() const { return m_run.framesWritten(); }
    // The closing message of a run that `complete`d or ended early.
    void summarize(bool complete) const;

private:
    bool renderFrame(int n, bool forced);
    bool calibrate(int start, int mode);

    ProductionRun m_run;
    std::optional<SlideTimeline> m_timeline;
    int m_passes = 1;
};

}  // namespace zem
