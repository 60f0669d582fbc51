// The local batch run: renders each task of a batch job in turn in the WalkAbout window (its
// named view, its size override, its lighting file for the duration of the task) and writes the
// image to the task's output file as the task's output type. The document's own lighting is
// kept in a temporary file while a task's lighting applies and restored after the task, also
// when the run ends early. UI thread; holds the UI thread from start to end.
#pragma once

#include "navigation/production/ProductionRun.h"

struct CTaskInfo;

namespace zem {

class BatchRun {
public:
    explicit BatchRun(ProductionTarget target);

    // Runs tasks[0 .. count - 1]. False when a render did not finish or an image could not be
    // written (the run then ends; images written before remain).
    bool run(const CTaskInfo* tasks, int count);

    int imagesWritten() const { return m_imagesWritten; }
    // The closing message of a run that `complete`d or ended early.
    void summarize(bool complete) const;

private:
    enum class Outcome { Done, Stopped, NotWritten };
    Outcome runTask(const CTaskInfo& task);

    ProductionRun m_run;
    int m_imagesWritten = 0;
};

}  // namespace zem
