#include "SlideRun.h"

#include "host/CNavInfo.h"
#include "shell/StringCatalog.h"

#include <QString>

#include <algorithm>
#include <utility>

namespace zem {

namespace {

const ZChar kWorkingShow[] = u"_LAST_";

constexpr int kKeyframesOnly = 1;
constexpr int kFirstFrameOnly = 2;

}  // namespace

SlideRun::SlideRun(ProductionTarget target) : m_run(std::move(target)) {}

void SlideRun::summarize(bool complete) const {
    CNavInfo* nav = m_run.target().nav;
    const ZChar* folder = nav ? nav->GetSlideFolder() : nullptr;
    m_run.summarize(complete, folder ? QString::fromUtf16(folder) : QString(), framesWritten());
}

bool SlideRun::render(int start, int bound) {
    CNavInfo* nav = m_run.target().nav;
    if (!nav) return false;
    // SaveView("__LAST__"), then the frames at the show's own size and exposure; the view gets
    // its own back at the end.
    const ProductionRun::KeptView kept(m_run.navView());
    m_run.prepareFixedSize(nav->m_SlideSize[0], nav->m_SlideSize[1], nav->m_SlideBrightness, nav->m_SlideBurn,
                           nav->m_SlideSaturation, true);
    if (!nav->OpenSlideShow(kWorkingShow)) return false;
    m_run.refresh();

    const int fps = nav->GetFramesPerSecond();
    const float transition = nav->GetTransition();
    const float delay = nav->GetDelay();
    m_timeline.emplace(fps, transition, delay, nav->GetSlideCount());
    m_passes = nav->GetPassesPerFrame();
    const ZChar* folderText = nav->GetSlideFolder();
    const QString folder = folderText ? QString::fromUtf16(folderText) : QString();
    const bool alpha = nav->m_bSlideAlpha != 0;
    const int mode = nav->m_SlideExposure;
    const int period = m_timeline->period();
    const int last = std::min(m_timeline->totalFrames(), bound);
    start = std::max(0, start);

    m_run.beginProgress(localString(600), last - start);
    m_run.showFrame(1);
    m_run.lockExposure(false);
    bool ok = start >= last || calibrate(start, mode);
    for (int i = start; ok && i < last; ++i) {
        m_run.showFrame(i - start + 1);
        if (mode == kFirstFrameOnly && i > 0) m_run.lockExposure(true);
        if (mode == kKeyframesOnly) m_run.lockExposure(i % period != 0);
        ok = renderFrame(i, i == start) && m_run.writeFrame(folder, i, alpha);
    }
    m_run.lockExposure(false);
    return ok;
}

// A run that starts in the middle of a locked sequence first renders, without writing it, the
// frame whose exposure the lock would have carried.
bool SlideRun::calibrate(int start, int mode) {
    if (start <= 0) return true;
    const int period = m_timeline->period();
    if (mode == kFirstFrameOnly) return renderFrame(0, true);
    // Goes back to the keyframe of the current slide: start 100 with period 90 renders frame 90
    // first.
    if (mode == kKeyframesOnly && period > 0 && start % period != 0) return renderFrame(start - start % period, true);
    return true;
}

bool SlideRun::renderFrame(int n, bool forced) {
    const SlideTimeline::Frame frame = m_timeline->frame(n);
    // The image view still holds the slide's first resting frame, which is written again.
    if (frame.resting && frame.offset != 0 && !forced) return true;
    CNavInfo* nav = m_run.target().nav;
    nav->SetSlidePosition(frame.position, 0);
    // A slide's view brings its own output size: the show's own stands.
    m_run.applyFixedSize(nav->m_SlideSize[0], nav->m_SlideSize[1], nav->m_SlideBrightness, nav->m_SlideBurn,
                         nav->m_SlideSaturation, true);
    return m_run.renderFrame(m_passes, ProductionRun::FrameKind::Slide);
}

}  // namespace zem
