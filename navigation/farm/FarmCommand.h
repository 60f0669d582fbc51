// The WalkAbout window's render-farm jobs: a single image, the working slide show, the working
// animation and a batch job, each turned into a job folder of tasks in the farm folder through
// the document model's job writer (CKyFarm). Every job first asks for its name and start time in
// the farm job dialog, which is created on first use and kept for all kinds. A job that cannot
// be written is reported with the writer's reason and leaves nothing in the farm folder. UI
// thread only; the target's window owns this object.
#pragma once

#include "navigation/production/ProductionTarget.h"

#include <QObject>

#include <functional>

class BatchForm;
class CKyFarm;
class FarmJob;

class FarmCommand : public QObject {
    Q_OBJECT
public:
    // Frames per farm task of an animation.
    static constexpr int kAnimationFramesPerTask = 20;
    // Rows per farm task of a single image on the strip-splitting engine.
    static constexpr int kStripRows = 32;

    explicit FarmCommand(zem::ProductionTarget target, QObject* parent = nullptr);

    void SetTarget(zem::ProductionTarget target);
    const zem::ProductionTarget& Target() const { return m_target; }

    // The final image size of the WalkAbout view as the window resolves it; set by the window.
    std::function<void(int& width, int& height)> finalSize;

    // Each returns true when a job was written (and started as chosen).
    bool SingleImage();
    bool Slides(int start, int bound);
    bool Animation();
    bool Batch(BatchForm& batch);

    // Shows the writer's failure to the user.
    void ReportFailure(const CKyFarm& farm);

    FarmJob* pFarmJob = nullptr;

private:
    FarmJob& farmJob();
    bool askForJob(int nameId, int titleId);

    zem::ProductionTarget m_target;
};
