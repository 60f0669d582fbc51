/*
 * Plays the working slide show in the window by moving the camera on a timer. Start saves the
 * view, opens the show, derives the timing and disables the window; each tick maps elapsed time to
 * a slide position and repaints. Escape or the end of the show leads to Stop, which enables the
 * window again.
 */
#include "SlidePreview.h"

#include "host/CNavInfo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <utility>

namespace {

const ZChar kWorkingView[] = u"__LAST__";
const ZChar kWorkingShow[] = u"_LAST_";

}  // namespace

SlidePreview::SlidePreview(zem::ProductionTarget target, QObject* parent)
    : QObject(parent), m_target(std::move(target)) {
    setObjectName(QStringLiteral("SlidePreview"));
    slideTimer = new QTimer(this);
    slideTimer->setObjectName(QStringLiteral("slideTimer"));
    connect(slideTimer, &QTimer::timeout, this, &SlidePreview::slideTimer_Tick);
}

SlidePreview::~SlidePreview() {
    if (qApp) qApp->removeEventFilter(this);
}

// The count is cut to unsigned and may wrap, so only differences between two counts are
// meaningful.
unsigned SlidePreview::TickCount() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<unsigned>(ms.count());
}

bool SlidePreview::IsRunning() const { return slideTimer->isActive(); }

bool SlidePreview::Start() {
    CNavInfo* nav = m_target.nav;
    if (!nav) return false;
    if (m_target.window) m_target.window->setEnabled(false);
    nav->SaveView(kWorkingView);
    // Without a show to play, the window must be enabled again before leaving, as Stop will not
    // run.
    if (!nav->OpenSlideShow(kWorkingShow)) {
        if (m_target.window) m_target.window->setEnabled(true);
        return false;
    }
    if (m_target.refresh) m_target.refresh();

    // At least 1, because the timer interval divides by it.
    const int fps = std::max(1, nav->GetFramesPerSecond());
    const float transition = nav->GetTransition();
    const float delay = nav->GetDelay();
    const int slides = nav->GetSlideCount();
    const float slideSeconds = delay + transition;
    // With a delay of 3 s and a transition of 1 s, a slide takes 4000 ms and m_Delay is 0.75. Five
    // slides end at 4 * 4000 + 3000 = 19000 ms, as no transition follows the last.
    m_mSecSlide = slideSeconds > 0.0f ? static_cast<unsigned>(slideSeconds * 1000.0f) : 0u;
    m_Delay = slideSeconds > 0.0f ? delay / slideSeconds : 1.0f;
    m_SlideMax = slides > 0 ? m_mSecSlide * static_cast<unsigned>(slides - 1) +
                                  static_cast<unsigned>(static_cast<float>(m_mSecSlide) * m_Delay)
                            : 0u;
    slideTimer->setInterval(1000 / fps);
    m_escape = false;
    qApp->installEventFilter(this);
    // Taken after the refresh, so its duration does not shorten the show.
    m_SlideStart = TickCount();
    slideTimer->start();
    return true;
}

// The position rests on the slide during the delay, then moves linearly to the next. With the
// timing above, 3500 ms gives t = 0.875 and (0.875 - 0.75) / 0.25 = 0.5, halfway. The m_Delay test
// also prevents a division by zero when there is no transition.
float SlidePreview::PositionAt(unsigned elapsedMs) const {
    if (m_mSecSlide == 0) return 0.0f;
    const float t = static_cast<float>(elapsedMs) / static_cast<float>(m_mSecSlide);
    const float i = std::floor(t);
    const float u = t - i;
    if (u <= m_Delay || m_Delay >= 1.0f) return i;
    return i + (u - m_Delay) / (1.0f - m_Delay);
}

void SlidePreview::slideTimer_Tick() { Tick(TickCount() - m_SlideStart); }

// Position follows elapsed time, not a tick count, so slow repaints skip positions instead of
// stretching the show.
void SlidePreview::Tick(unsigned elapsedMs) {
    if (m_escape || elapsedMs > m_SlideMax || m_mSecSlide == 0) {
        Stop();
        // Emitted after Stop, so listeners find the window enabled and the timer stopped.
        emit finished();
        return;
    }
    if (m_target.nav) m_target.nav->SetSlidePosition(PositionAt(elapsedMs), 0);
    if (m_target.repaint) m_target.repaint();
}

void SlidePreview::Stop() {
    slideTimer->stop();
    qApp->removeEventFilter(this);
    m_escape = false;
    if (m_target.window) m_target.window->setEnabled(true);
}

bool SlidePreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Only a flag is set; the next tick does the stopping. Returning true keeps Escape from
        // reaching other objects.
        m_escape = true;
        return true;
    }
    return QObject::eventFilter(watched, event);
}
