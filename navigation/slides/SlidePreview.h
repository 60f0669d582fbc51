// The real-time preview of the working slide show ("_LAST_") in the WalkAbout display: the
// window is disabled, a timer ticking at the show's frame rate puts the camera where the tour
// is after the elapsed time, and the preview ends when the tour is over or Esc is pressed; then
// `finished` is emitted (the WalkAbout window opens the slide-show dialog again). The camera
// stays where the preview ended. UI thread only; the window must outlive the preview.
#pragma once

#include "navigation/production/ProductionTarget.h"

#include <QObject>

class QTimer;

class SlidePreview : public QObject {
    Q_OBJECT
public:
    explicit SlidePreview(zem::ProductionTarget target, QObject* parent = nullptr);
    ~SlidePreview() override;

    // Starts the preview; false (with the window enabled again) when the show cannot be opened.
    bool Start();
    bool IsRunning() const;

    // The tour position after `elapsedMs` with the current timing fields.
    float PositionAt(unsigned elapsedMs) const;
    // One timer tick at `elapsedMs` since the start: ends the preview or moves the camera.
    void Tick(unsigned elapsedMs);

    unsigned m_mSecSlide = 0;  // milliseconds per slide (delay plus transition)
    float m_Delay = 0.0f;      // the resting fraction of a slide's time
    unsigned m_SlideMax = 0;   // length of the preview, ms
    unsigned m_SlideStart = 0; // tick count when the preview started, ms
    QTimer* slideTimer = nullptr;

    // The system's tick count in milliseconds (wraps like an unsigned 32-bit count).
    static unsigned TickCount();

signals:
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void slideTimer_Tick();
    void Stop();

    zem::ProductionTarget m_target;
    bool m_escape = false;
};
