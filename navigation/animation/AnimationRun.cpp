/*
 * Plays or renders a range of animation frames by placing the camera along the paths for each
 * frame. Both runs take their range from frameRange and their settings from the navigation record.
 * The preview repaints the display at a steady pace and listens for Esc through an
 * application-wide event filter, while rendering passes each frame to ProductionRun and then
 * writes it to a file.
 */
#include "AnimationRun.h"

#include "Animation.h"

#include "host/CNavInfo.h"
#include "shell/StringCatalog.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyView.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace zem {

namespace {

const ZChar kWorkingView[] = u"__LAST__";

}  // namespace

// Turns the dialog's frame numbers, counted from 1 with the last one included, into a range from 0
// with an open end. Start 10 and last 20 of 100 frames give first 9 and bound 20, which is 11
// frames. A start beyond the last frame gives an empty range, and the loops then do nothing.
AnimationRun::Range AnimationRun::frameRange(const CNavInfo& info)
{
    const bool all = (info.m_AnimFlags & Animation::kAllFrames) != 0;
    Range r;
    r.first = all ? 0 : info.m_AnimStartFrame - 1;
    r.bound = all ? info.m_AnimFrames : std::min(info.m_AnimFrames, info.m_AnimMaxFrame);
    r.first = std::max(r.first, 0);
    return r;
}

AnimationRun::AnimationRun(ProductionTarget target, QObject* parent) : QObject(parent), m_run(std::move(target)) {}

AnimationRun::~AnimationRun() = default;

bool AnimationRun::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_bEscape = true;
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool AnimationRun::escapePressed()
{
    // Key events reach eventFilter only while events are processed. The flag is cleared on
    // reading, so one key press is reported once.
    QCoreApplication::processEvents();
    const bool pressed = m_bEscape;
    m_bEscape = false;
    return pressed;
}

void AnimationRun::waitRestOfFrame(qint64 startedMs)
{
    // Only the time left after the repaint is waited: a repaint of 30 ms at 100 ms per frame
    // leaves 70. A slow repaint leaves nothing, and the next frame follows at once.
    const qint64 rest = m_FrameMs - (QDateTime::currentMSecsSinceEpoch() - startedMs);
    if (rest <= 0)
        return;
    // The wait keeps the window responsive so that Esc is heard.
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(rest), &loop, &QEventLoop::quit);
    loop.exec();
}

int AnimationRun::preview()
{
    CNavInfo* nav = m_run.target().nav;
    if (!nav)
        return 0;
    const Range range = frameRange(*nav);
    nav->SaveView(kWorkingView);
    m_bEscape = false;
    // Esc reaches whichever widget has the focus: the preview listens for it everywhere while
    // it runs (and only then, so that the render window keeps its own keys during renders).
    QCoreApplication::instance()->installEventFilter(this);
    int shown = 0;
    float eye[3] = {0, 0, 0}, target[3] = {0, 0, 0};
    for (int i = range.first; i < range.bound; ++i) {
        if (escapePressed())
            break;
        nav->SetPathPosition(static_cast<float>(i) / static_cast<float>(range.bound), eye, target);
        const qint64 started = QDateTime::currentMSecsSinceEpoch();
        if (m_run.target().repaint)
            m_run.target().repaint();
        ++shown;
        waitRestOfFrame(started);
    }
    QCoreApplication::instance()->removeEventFilter(this);
    nav->LoadView(kWorkingView, 0);
    if (m_run.target().repaint)
        m_run.target().repaint();
    return shown;
}

bool AnimationRun::renderFrame(int n)
{
    CNavInfo* nav = m_run.target().nav;
    float eye[3] = {0, 0, 0}, target[3] = {0, 0, 0};
    // Without the casts the integer division would give 0 for each frame below the count. Frame 25
    // of 100 is placed at 0.25.
    nav->SetPathPosition(static_cast<float>(n) / static_cast<float>(nav->m_AnimFrames), eye, target);
    CKyDoc* doc = nav->m_pNavView ? nav->m_pNavView->Doc() : nullptr;
    if (doc)
        doc->m_FrameNumber = n;
    const bool finished = m_run.renderFrame(nav->m_AnimPasses, ProductionRun::FrameKind::Animation);
    // Reset whether or not the frame finished, so the document does not keep the number of an
    // animation frame.
    if (doc)
        doc->m_FrameNumber = 0;
    return finished;
}

void AnimationRun::summarize(bool complete) const
{
    const CNavInfo* nav = m_run.target().nav;
    m_run.summarize(complete, nav ? QString::fromUtf16(nav->m_AnimFolder) : QString(), framesWritten());
}

bool AnimationRun::render()
{
    CNavInfo* nav = m_run.target().nav;
    if (!nav)
        return false;
    const Range range = frameRange(*nav);
    const bool lockExposure = (nav->m_AnimFlags & Animation::kAutoExposure) == 0;
    const bool alpha = (nav->m_AnimFlags & Animation::kAlpha) != 0;
    m_run.prepareFixedSize(nav->m_AnimSize[0], nav->m_AnimSize[1], nav->m_AnimBrightness, nav->m_AnimBurn,
                           nav->m_AnimSaturation, true);
    m_run.refresh();
    // Starting in the middle with a fixed exposure: frame 0 is rendered first, not written, so
    // that every written frame carries its exposure.
    m_run.beginProgress(localString(602), range.bound - range.first);
    m_run.showFrame(1);
    // The range tests stand before renderFrame(0), so the extra frame is not rendered for an empty
    // range or one that starts at 0.
    if (range.first > 0 && lockExposure && range.first < range.bound && !renderFrame(0))
        return false;
    const QString folder = QString::fromUtf16(nav->m_AnimFolder);
    bool complete = true;
    for (int i = range.first; i < range.bound; ++i) {
        // Progress counts from 1 within the range: with first 9, frame 9 is shown as 1.
        m_run.showFrame(i - range.first + 1);
        // Frame 0 is rendered unlocked because it sets the exposure that later frames keep.
        if (lockExposure && i > 0)
            m_run.lockExposure(true);
        // A frame that did not finish is not written, since the second call is skipped.
        if (!renderFrame(i) || !m_run.writeFrame(folder, i, alpha)) {
            complete = false;
            break;
        }
    }
    m_run.lockExposure(false);
    nav->LoadView(kWorkingView, 0);
    if (m_run.target().repaint)
        m_run.target().repaint();
    return complete;
}

}  // namespace zem
