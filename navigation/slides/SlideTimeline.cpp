/*
 * Turns times in seconds into whole frame counts once, in the constructor, and then finds a
 * frame's slide by dividing by the period.
 */
#include "SlideTimeline.h"

#include <algorithm>

namespace zem {

namespace {

int framesOf(float seconds, int fps) {
    if (!(seconds > 0.0f)) return 0;
    return static_cast<int>(seconds * static_cast<float>(fps));
}

}  // namespace

// m_fps must stay declared before the two frame counts, which are computed from it.
SlideTimeline::SlideTimeline(int framesPerSecond, float transitionSeconds, float delaySeconds, int slides)
    : m_fps(std::max(1, framesPerSecond)),
      m_transition(framesOf(transitionSeconds, m_fps)),
      m_delay(framesOf(delaySeconds, m_fps)),
      m_slides(std::max(0, slides)) {}

int SlideTimeline::totalFrames() const {
    if (m_slides == 0) return 0;
    return m_delay * m_slides + m_transition * (m_slides - 1);
}

// At 30 fps with 1 s delay and 2 s transition, frame 45 has slide 0, offset 45 and position 0.25.
// Without a transition each offset is below the delay, so the division by m_transition is not
// reached.
SlideTimeline::Frame SlideTimeline::frame(int n) const {
    Frame f;
    const int p = period();
    if (p <= 0 || n < 0) return f;
    f.slide = n / p;
    f.offset = n - f.slide * p;
    f.resting = f.offset < m_delay;
    f.position = f.resting ? static_cast<float>(f.slide)
                           : static_cast<float>(f.slide) +
                                 static_cast<float>(f.offset - m_delay) / static_cast<float>(m_transition);
    return f;
}

}  // namespace zem
