// The frame timeline of a 3D slide show: the camera rests at each slide for the delay frames
// and then moves to the next slide during the transition frames; the last slide gets its delay
// and no transition. A value type; any thread.
#pragma once

namespace zem {

class SlideTimeline {
public:
    struct Frame {
        int slide = 0;         // k: the slide the frame belongs to
        int offset = 0;        // r: frames since the start of that slide
        float position = 0.0f; // slide index, plus the progress of the move to the next slide
        bool resting = true;   // r < delay frames
    };

    // Frames per second below 1 count as 1; negative times and counts as 0.
    SlideTimeline(int framesPerSecond, float transitionSeconds, float delaySeconds, int slides);

    int framesPerSecond() const { return m_fps; }
    int transitionFrames() const { return m_transition; }
    int delayFrames() const { return m_delay; }
    int slides() const { return m_slides; }
    // Frames from the start of one slide to the start of the next.
    int period() const { return m_delay + m_transition; }
    int totalFrames() const;
    // Where frame n is; only meaningful for 0 <= n < totalFrames().
    Frame frame(int n) const;

private:
    int m_fps;
    int m_transition;
    int m_delay;
    int m_slides;
};

}  // namespace zem
