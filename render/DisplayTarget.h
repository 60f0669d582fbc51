// The windows library's side of the view display sink: a widget that shows render images keeps a
// DisplayTarget; the sink (any thread) copies a composed image into the target and asks the
// widget to repaint; the widget paints the latest image on the GUI thread.
#pragma once

#include <QImage>
#include <QMutex>

#include <atomic>

class QWidget;

namespace zem {

class DisplayTarget {
public:
    // Registers the widget as a display window. GUI thread.
    explicit DisplayTarget(QWidget* widget);
    ~DisplayTarget();
    DisplayTarget(const DisplayTarget&) = delete;
    DisplayTarget& operator=(const DisplayTarget&) = delete;

    // Call from the widget's resizeEvent (and after construction): the size the sink composes for.
    void setSize(int width, int height);
    // The latest image shown through the sink (a copy); null before the first. Any thread.
    QImage latest() const;
    // Frees the held image (the next paint shows nothing until a new image arrives).
    void clear();
    // Counts images received, for the widgets' own bookkeeping.
    int received() const { return m_received.load(std::memory_order_relaxed); }

    // Installs the sink into the document-model library; idempotent. Any thread.
    static void installSink();

private:
    friend struct SinkAccess;
    QWidget* m_widget;
    std::atomic<int> m_width{0};
    std::atomic<int> m_height{0};
    std::atomic<int> m_received{0};
    mutable QMutex m_mutex;
    QImage m_image;
};

}  // namespace zem
