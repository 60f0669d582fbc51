/*
 * Turns the window's current picture, slide show, animation or batch into a job of numbered tasks
 * for the render farm. The first three write one shared model file, then tasks that read it,
 * render and save, and last the task count, after which the job is started. The Task calls between
 * OpenTask and CloseTask describe that task's steps, so their order matters. Writer errors are
 * mostly collected through Failed() instead of being tested call by call. One dialog serves all
 * four kinds of job, and a batch hands its writing to FarmBatchForm.
 */
#include "FarmCommand.h"

#include "FarmBatchForm.h"
#include "FarmJob.h"

#include "host/CCPServices.h"
#include "host/CNavInfo.h"
#include "navigation/animation/AnimationRun.h"
#include "navigation/batch/BatchForm.h"
#include "navigation/production/ProductionRun.h"
#include "navigation/slides/SlideTimeline.h"
#include "shell/Dialogs.h"
#include "shell/StringCatalog.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyFarm.h>
#include <kyobjects/CKyToolkit.h>
#include <kyobjects/CKyView.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

const ZChar kWorkingView[] = u"__LAST__";
const ZChar kWorking[] = u"_LAST_";
const ZChar kModelFile[] = u"0.ZemModel";
// The same name that "%.6i.ZemView" gives for frame 0. The calibration view is therefore also
// frame 0's view file, and both must show the same picture if a job refers to both.
const ZChar kCalibrationView[] = u"000000.ZemView";

// Job file names as the writer wants them.
std::u16string numbered(const char* format, int n)
{
    // The longest format used here needs under 20 characters even for the largest int. The names
    // are plain ASCII, so widening each char to one UTF-16 unit is exact. Example: "%.5i.ZemImage"
    // with 7 gives "00007.ZemImage".
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, n);
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

// The picture a single-image job ends in: the job's name in the format of the document's
// automatic saving.
QString pictureName(const QString& job, int writer)
{
    // SingleImage has already replaced format 10 and any value outside 1 to 9, so the default
    // branch serves JPEG. Example: job "Ring" with writer 4 ends in "Ring.png".
    switch (writer) {
    case 2:
    case 3: return job + QStringLiteral(".tif");
    case 4:
    case 5: return job + QStringLiteral(".png");
    case 6: return job + QStringLiteral(".hdr");
    case 7:
    case 8: return job + QStringLiteral(".exr");
    case 9: return job + QStringLiteral(".ZemImage");
    default: return job + QStringLiteral(".jpg");
    }
}

// The wait cursor for the life of a scope, after the pending window messages have run.
class WaitCursor {
public:
    WaitCursor()
    {
        // The cursor is set before the events run, so it already shows while the windows behind
        // the closed dialog repaint. The destructor restores it on every early return.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::processEvents();
    }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A writer with the host's farm folder set; null result when the host has none.
bool openFarm(CCPServices* host, CKyFarm& farm)
{
    ZChar folder[zem::kFarmChars] = {};
    if (!host || host->GetFarmFolder(folder) == 0)
        return false;
    // Terminates the path even if the host filled the whole buffer, since SetFarmFolder takes no
    // length.
    folder[zem::kFarmChars - 1] = 0;
    farm.SetFarmFolder(folder);
    return true;
}

}  // namespace

FarmCommand::FarmCommand(zem::ProductionTarget target, QObject* parent) : QObject(parent), m_target(std::move(target))
{
    setObjectName(QStringLiteral("FarmCommand"));
}

void FarmCommand::SetTarget(zem::ProductionTarget target) { m_target = std::move(target); }

// Creates the dialog on first use, with the target's window as its Qt parent and owner. A later
// SetTarget does not move an existing dialog to another window.
FarmJob& FarmCommand::farmJob()
{
    if (!pFarmJob)
        pFarmJob = new FarmJob(m_target.window);
    return *pFarmJob;
}

// Presets name and title on each call, so a name typed for the previous job is not offered again.
// exec() blocks until the user decides; afterwards the callers read the answers from the same
// dialog.
bool FarmCommand::askForJob(int nameId, int titleId)
{
    FarmJob& dialog = farmJob();
    dialog.Preset(zem::localString(nameId), zem::localString(titleId));
    return dialog.exec() == QDialog::Accepted;
}

void FarmCommand::ReportFailure(const CKyFarm& farm)
{
    QString text = zem::localString(175);
    if (!farm.LastError().empty())
        text += u'\n' + QString::fromStdString(farm.LastError());
    zem::dialogs().warning(m_target.window, zem::localString(174), text);
}

// Writes the current view as one picture shared among tasks. Engines from 1 upwards divide the
// passes, so each task renders the whole picture with part of them; the other engine divides the
// rows, and each task renders its strip with all passes.
bool FarmCommand::SingleImage()
{
    CNavInfo* nav = m_target.nav;
    CCPServices* host = m_target.host;
    CKyDoc* doc = host ? host->GetDoc() : nullptr;
    if (!nav || !doc || !nav->m_pNavView)
        return false;
    FarmJob& dialog = farmJob();
    dialog.EnablePasses(true);
    dialog.EnableTasks(doc->Engine() >= 1);
    const bool ok = askForJob(87, 88);
    // Switched off again before the answer is looked at, because slides, animation and batch show
    // the same dialog. The disabled boxes keep their numbers, so JobPasses and JobTasks can still
    // be read below.
    dialog.EnablePasses(false);
    dialog.EnableTasks(false);
    if (!ok)
        return false;
    WaitCursor wait;
    CKyFarm farm;
    if (!openFarm(host, farm))
        return false;
    // Kept in a local because utf16() returns a pointer into the string, which must live through
    // the call. The same name is used later for the finished picture.
    const QString name = dialog.JobName();
    if (!farm.CreateJobFolder(reinterpret_cast<const ZChar*>(name.utf16()))) {
        ReportFailure(farm);
        return false;
    }
    CKyView* view = nav->m_pNavView;
    nav->SaveView(kWorkingView);
    const int dw = m_target.display ? m_target.display->width() : 0;
    const int dh = m_target.display ? m_target.display->height() : 0;
    // Guards the division when there is no display widget or it has no width yet.
    if (dw > 0)
        nav->SetAspect(static_cast<float>(dh) / static_cast<float>(dw));
    nav->m_DisplaySize[0] = dw;
    nav->m_DisplaySize[1] = dh;
    // The window's own answer wins when it has set finalSize; otherwise the view's present
    // resolution is used.
    int width = 0, height = 0;
    if (finalSize)
        finalSize(width, height);
    else
        view->Resolution(width, height);
    nav->SetOutputSize(width, height);
    nav->LoadView(kWorkingView, 1);
    if (nav->GetProjection() == CNavInfo::kPanorama) {
        // Clears the two lowest bits, rounding the width down to a multiple of 4, so that half of
        // it is a whole, even height. Example: 4099 becomes 4096 by 2048.
        const int w = view->PanoramaWidth() & ~3;
        view->SetResolution(w, w / 2);
    }
    CKyToolkit* toolkit = host->GetToolkit();
    // Archiving is on only around the model update and the document preparation, and is switched
    // off before the model file is written. Both switches must stay paired, as the toolkit belongs
    // to the host and outlives this job.
    if (toolkit)
        toolkit->SetArchiving(1);
    if (host->IsModelChanged())
        nav->UpdateModel();
    host->PrepareDocument(doc, nullptr, 0);
    if (toolkit)
        toolkit->SetArchiving(0);
    farm.WriteModelFile(kModelFile, doc, view);
    // The node finishing the last task joins the tasks' images into this picture.
    const int writer = doc->m_AutoSaveFormat == 10 ? CKyDoc::kSaveNative
                       : doc->m_AutoSaveFormat >= 1 && doc->m_AutoSaveFormat <= 9 ? doc->m_AutoSaveFormat
                                                                                   : CKyDoc::kSaveJpeg;
    const QString picture = pictureName(name, writer);
    const auto addToPicture = [&] { farm.TaskOutputImage(reinterpret_cast<const ZChar*>(picture.utf16()), writer); };
    int tasks = 0;
    if (doc->Engine() >= 1) {
        const int passes = dialog.JobPasses();
        // No task gets a share below 10 passes, so the number of tasks can differ from the one
        // asked for. Example: 20 passes over 10 tasks would be 2 each, is raised to 10, and gives
        // two tasks. With 95 passes over 8 tasks the share is 11, and a ninth task takes the last
        // 7.
        const int perTask = std::max(10, passes / std::max(1, dialog.JobTasks()));
        // Passes are shared out until fewer than two remain.
        for (int rendered = 0; rendered < passes - 1; ++tasks) {
            const int n = std::min(perTask, passes - rendered);
            farm.OpenTask(tasks);
            farm.TaskReadDataFile(kModelFile);
            farm.TaskRender(n);
            farm.TaskSaveNative(numbered("%.5i.ZemImage", tasks).c_str());
            addToPicture();
            farm.CloseTask();
            rendered += n;
        }
    } else {
        int w = 0, h = 0;
        view->Resolution(w, h);
        // The last strip is cut to the rows that remain. Example: a height of 100 gives strips
        // starting at 0, 32, 64 and 96, the last with 4 rows, so four tasks.
        for (int y = 0; y < h; y += kStripRows, ++tasks) {
            farm.OpenTask(tasks);
            farm.WriteSliceFile(y, std::min(kStripRows, h - y));
            farm.TaskGetSlices();
            farm.TaskReadDataFile(kModelFile);
            farm.TaskRender(dialog.JobPasses());
            farm.TaskSaveNative(numbered("%.5i.ZemImage", tasks).c_str());
            addToPicture();
            farm.CloseTask();
            farm.WriteNumSlices(tasks);
        }
    }
    // The task count completes the job in the farm folder.
    farm.WriteNumTasks(tasks);
    if (!farm.Failed())
        dialog.StartJob(farm);
    // Asked again after StartJob, so that a job that was written but could not be started is
    // reported as well.
    if (farm.Failed()) {
        ReportFailure(farm);
        return false;
    }
    return true;
}

// Writes one task per slide: the slide's resting frames followed by its transition to the next.
// start and bound are frame numbers and are brought down to whole slides, so a task never begins
// in the middle of one.
bool FarmCommand::Slides(int start, int bound)
{
    CNavInfo* nav = m_target.nav;
    CCPServices* host = m_target.host;
    CKyDoc* doc = host ? host->GetDoc() : nullptr;
    if (!nav || !doc || !askForJob(79, 80))
        return false;
    WaitCursor wait;
    CKyFarm farm;
    if (!openFarm(host, farm))
        return false;
    // SaveView("__LAST__"), then the view at the show's size and exposure: the model and view
    // files carry them to the render machines.
    zem::ProductionRun run(m_target);
    // Built before the view is resized below and destroyed on every return after it, so its
    // lifetime spans all changes to the view.
    const zem::ProductionRun::KeptView kept(run.navView());
    run.prepareFixedSize(nav->m_SlideSize[0], nav->m_SlideSize[1], nav->m_SlideBrightness, nav->m_SlideBurn,
                         nav->m_SlideSaturation, true);
    if (nav->OpenSlideShow(kWorking) == 0)
        return false;
    if (m_target.refresh)
        m_target.refresh();
    const zem::SlideTimeline timeline(nav->GetFramesPerSecond(), nav->GetTransition(), nav->GetDelay(),
                                      nav->GetSlideCount());
    const int tf = timeline.transitionFrames();
    const int df = timeline.delayFrames();
    const int p = timeline.period();
    const int slides = timeline.slides();
    // Without a period the show has no frames: there is nothing to render.
    if (p <= 0)
        return false;
    // Integer division finds the slide a frame belongs to. Example: with a period of 30, start 65
    // gives slide 2, and writing begins at its first frame, 60.
    const int first = std::max(0, start) / p;
    const int last = std::min(bound / p, slides);
    // Mode 2 locks the exposure of every task to the show's start, mode 1 locks it to the slide
    // each task begins with, and other values never lock it.
    const int mode = nav->m_SlideExposure;
    const int passes = nav->GetPassesPerFrame();
    const int alpha = nav->m_bSlideAlpha;

    nav->SetSlidePosition(0.0f, 1);
    run.applyFixedSize(nav->m_SlideSize[0], nav->m_SlideSize[1], nav->m_SlideBrightness, nav->m_SlideBurn,
                       nav->m_SlideSaturation, true);
    if (m_target.aspect)
        nav->SetAspect(m_target.aspect());
    host->PrepareDocument(doc, nullptr, 0);
    const QString name = farmJob().JobName();
    farm.CreateJobFolder(reinterpret_cast<const ZChar*>(name.utf16()));
    farm.WriteModelFile(kModelFile, doc, nav->m_pNavView);

    // Moves the show to a position, stores that view under the frame's number and adds its reading
    // and rendering to the open task. It must run between OpenTask and CloseTask; the saves that
    // follow refer to this render.
    auto renderAt = [&](float position, int frame) {
        nav->SetSlidePosition(position, 1);
        // A slide's view brings its own output size: the show's own stands.
        run.applyFixedSize(nav->m_SlideSize[0], nav->m_SlideSize[1], nav->m_SlideBrightness, nav->m_SlideBurn,
                           nav->m_SlideSaturation, true);
        const std::u16string file = numbered("%.6i.ZemView", frame);
        farm.WriteViewFile(file.c_str(), nav->m_pNavView);
        farm.TaskReadDataFile(file.c_str());
        farm.TaskRender(passes);
    };
    auto save = [&](int frame) { farm.TaskSavePng(numbered("%.6i.png", frame).c_str(), alpha); };

    int f = first * p;
    int tasks = 0;
    for (int k = first; k < last - 1 && !farm.Failed(); ++k, ++tasks) {
        farm.OpenTask(k);
        farm.TaskReadDataFile(kModelFile);
        if (mode == 2) {
            // Each task renders position 0 first and locks the tone there, because tasks may run
            // on different machines and share no exposure otherwise.
            nav->SetSlidePosition(0.0f, 1);
            run.applyFixedSize(nav->m_SlideSize[0], nav->m_SlideSize[1], nav->m_SlideBrightness, nav->m_SlideBurn,
                               nav->m_SlideSaturation, true);
            farm.WriteViewFile(kCalibrationView, nav->m_pNavView);
            farm.TaskReadDataFile(kCalibrationView);
            farm.TaskRender(passes);
            farm.TaskLockToneOp(1);
        }
        // In mode 2 the calibration render just made is already the picture of frame 0, so the
        // first slide's resting frames are saved straight from it.
        if (!(f == 0 && mode == 2)) {
            renderAt(static_cast<float>(f / p), f);
            if (mode == 1)
                farm.TaskLockToneOp(1);
        }
        // The resting frames are copies of one render.
        for (int d = 0; d < df; ++d)
            save(f++);
        // f / p stays the current slide only while the resting and transition frames together make
        // one period. Example: on slide 2 with 10 transition frames, j = 3 gives position 2.3.
        // Without transition frames the loop does not run, so nothing is divided by zero.
        for (int j = 0; j < tf; ++j) {
            renderAt(static_cast<float>(f / p) + static_cast<float>(j) / static_cast<float>(tf), f);
            save(f++);
        }
        // The last slide has no transition after it and no task of its own, so its resting frames
        // join the task of the slide before. Example: with five slides this is k = 3.
        if (k == slides - 2) {
            renderAt(static_cast<float>(slides) - 1.0000001f, f);
            for (int d = 0; d < df; ++d)
                save(f++);
        }
        farm.CloseTask();
    }
    farm.WriteNumTasks(tasks);
    if (!farm.Failed())
        farmJob().StartJob(farm);
    if (farm.Failed()) {
        ReportFailure(farm);
        return false;
    }
    return true;
}

// Writes a view file for each frame of the range, then tasks of up to 20 frames that refer to
// those files by name. The farm folder is checked before the dialog, so the user is not asked
// about a job that has nowhere to go.
bool FarmCommand::Animation()
{
    CNavInfo* nav = m_target.nav;
    CCPServices* host = m_target.host;
    CKyDoc* doc = host ? host->GetDoc() : nullptr;
    ZChar folder[zem::kFarmChars] = {};
    if (!nav || !doc || !nav->m_pNavView || !host->GetFarmFolder(folder) || !askForJob(237, 238))
        return false;
    WaitCursor wait;
    zem::ProductionRun run(m_target);
    run.prepareFixedSize(nav->m_AnimSize[0], nav->m_AnimSize[1], nav->m_AnimBrightness, nav->m_AnimBurn,
                         nav->m_AnimSaturation, true);
    run.refresh();
    CKyFarm farm;
    bool written = false;
    if (openFarm(host, farm)) {
        const QString name = farmJob().JobName();
        farm.CreateJobFolder(reinterpret_cast<const ZChar*>(name.utf16()));
        if (!farm.Failed()) {
            host->PrepareDocument(doc, nullptr, 0);
            farm.WriteModelFile(kModelFile, doc, nav->m_pNavView);
        }
        const zem::AnimationRun::Range range = zem::AnimationRun::frameRange(*nav);
        const int frames = nav->m_AnimFrames;
        // Bit 2 of the flags turns the exposure lock off, so it is on when the bit is clear; bit 8
        // asks for alpha in the PNG files.
        const bool lockExposure = (nav->m_AnimFlags & 2) == 0;
        const int alpha = (nav->m_AnimFlags & 8) != 0 ? 1 : 0;
        const int passes = nav->m_AnimPasses;
        const float up[3] = {0.0f, 0.0f, 1.0f};
        auto placeCamera = [&](int i) {
            float eye[3] = {0, 0, 0}, target[3] = {0, 0, 0};
            // The path position is a fraction of the whole animation, not of the chosen range.
            // Example: frame 30 of 120 is at 0.25 even if the range starts at 30.
            nav->SetPathPosition(static_cast<float>(i) / static_cast<float>(frames), eye, target);
            nav->m_pNavView->SetPerspectiveCamera(eye, target, up, nav->m_AnimFOV, CKyView::kCameraTarget);
        };
        // A range that starts at 0 needs no extra file: the loop below writes frame 0's view under
        // this very name.
        if (range.first > 0 && lockExposure && !farm.Failed()) {
            placeCamera(0);
            farm.WriteViewFile(kCalibrationView, nav->m_pNavView);
        }
        for (int i = range.first; i < range.bound && !farm.Failed(); ++i) {
            placeCamera(i);
            farm.WriteViewFile(numbered("%.6i.ZemView", i).c_str(), nav->m_pNavView);
        }
        int tasks = 0;
        // Task numbers count from the start of the animation, while tasks counts those written.
        // Example: frames 45 up to but not including 100 give tasks 2, 3 and 4, the last with 15
        // frames.
        for (int g = range.first; g < range.bound && !farm.Failed(); g += kAnimationFramesPerTask, ++tasks) {
            farm.OpenTask(g / kAnimationFramesPerTask);
            farm.TaskReadDataFile(kModelFile);
            // Every task that does not begin with frame 0 first renders frame 0, so that all
            // tasks lock the same exposure.
            if (g > 0 && lockExposure) {
                farm.TaskReadDataFile(kCalibrationView);
                farm.TaskRender(passes);
                farm.TaskLockToneOp(1);
            }
            const int count = std::min(kAnimationFramesPerTask, range.bound - g);
            for (int j = 0; j < count; ++j) {
                farm.TaskReadDataFile(numbered("%.6i.ZemView", g + j).c_str());
                farm.TaskRender(passes);
                farm.TaskSavePng(numbered("%.6i.png", g + j).c_str(), alpha);
                // The task starting at frame 0 has no calibration render, so the lock after its
                // first frame is what holds the exposure for its others.
                if (lockExposure)
                    farm.TaskLockToneOp(1);
            }
            farm.CloseTask();
        }
        farm.WriteNumTasks(tasks);
        if (!farm.Failed())
            farmJob().StartJob(farm);
        written = !farm.Failed();
    }
    // placeCamera moved the window's own view, so the working view is loaded back whether or not
    // the job was written, and before a failure message is shown.
    nav->LoadView(kWorkingView, 0);
    if (m_target.repaint)
        m_target.repaint();
    if (!written)
        ReportFailure(farm);
    return written;
}

bool FarmCommand::Batch(BatchForm& batch)
{
    CNavInfo* nav = m_target.nav;
    CCPServices* host = m_target.host;
    if (!nav || !host || !askForJob(85, 86))
        return false;
    const int dw = m_target.display ? m_target.display->width() : 0;
    const int dh = m_target.display ? m_target.display->height() : 0;
    FarmBatchForm progress(&farmJob(), host, nav, &batch, dw, dh, host->GetDoc(), m_target.window);
    // Must be set before exec(), because the form writes the job from its timer while exec() runs
    // and reports failures through this pointer.
    progress.m_pReporter = this;
    return progress.exec() == QDialog::Accepted;
}
