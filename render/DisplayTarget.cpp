/*
 * Connects the document-model library's display sink to the widgets that show renders. A registry
 * maps a widget's address to its DisplayTarget; the sink finds the target there, copies the pixels
 * in and queues a repaint, and the widget later paints what latest() returns. The registry mutex
 * guards the map and a target's lifetime, while m_mutex guards its image. Where both are needed
 * the registry mutex is taken first.
 */
#include "DisplayTarget.h"

#include <kyobjects/KyDisplaySink.h>

#include <QHash>
#include <QMetaObject>
#include <QMutexLocker>
#include <QWidget>

#include <cstring>
#include <mutex>

namespace zem {

namespace {

QMutex& registryMutex() {
    static QMutex mutex;
    return mutex;
}

// Touch the map only while holding registryMutex().
QHash<const void*, DisplayTarget*>& registry() {
    static QHash<const void*, DisplayTarget*> targets;
    return targets;
}

}  // namespace

struct SinkAccess {
    static bool windowSize(void* window, int* width, int* height) {
        QMutexLocker lock(&registryMutex());
        DisplayTarget* target = registry().value(window);
        if (!target) return false;
        *width = target->m_width.load(std::memory_order_relaxed);
        *height = target->m_height.load(std::memory_order_relaxed);
        // False until setSize has supplied a positive width and height.
        return *width > 0 && *height > 0;
    }

    static bool show(void* window, const std::uint32_t* pixels, int width, int height) {
        if (!pixels || width <= 0 || height <= 0) return false;
        QMutexLocker lock(&registryMutex());
        DisplayTarget* target = registry().value(window);
        if (!target) return false;
        {
            QMutexLocker imageLock(&target->m_mutex);
            // The buffer is reallocated only when the size changes.
            if (target->m_image.width() != width || target->m_image.height() != height)
                target->m_image = QImage(width, height, QImage::Format_ARGB32);
            // Copies row by row through scanLine, which detaches from copies handed out by
            // latest(). The source must hold width * height packed 32-bit pixels; size_t keeps the
            // offset from overflowing int.
            for (int y = 0; y < height; ++y)
                std::memcpy(target->m_image.scanLine(y), pixels + static_cast<size_t>(y) * width,
                            static_cast<size_t>(width) * 4);
        }
        target->m_received.fetch_add(1, std::memory_order_relaxed);
        // The widget repaints on its own thread; the registry lock keeps it alive until queued.
        QMetaObject::invokeMethod(target->m_widget, "update", Qt::QueuedConnection);
        return true;
    }
};

DisplayTarget::DisplayTarget(QWidget* widget) : m_widget(widget) {
    installSink();
    QMutexLocker lock(&registryMutex());
    registry().insert(widget, this);
}

DisplayTarget::~DisplayTarget() {
    // Waits for a sink call in progress, so the target is not destroyed while its image is being
    // written.
    QMutexLocker lock(&registryMutex());
    registry().remove(m_widget);
}

void DisplayTarget::setSize(int width, int height) {
    m_width.store(width, std::memory_order_relaxed);
    m_height.store(height, std::memory_order_relaxed);
}

QImage DisplayTarget::latest() const {
    QMutexLocker lock(&m_mutex);
    return m_image;  // shared; the sink's next write detaches its own copy
}

void DisplayTarget::clear() {
    QMutexLocker lock(&m_mutex);
    m_image = QImage();
}

void DisplayTarget::installSink() {
    static std::once_flag once;
    std::call_once(once, [] {
        KyDisplaySink sink;
        sink.windowSize = &SinkAccess::windowSize;
        sink.show = &SinkAccess::show;
        KySetDisplaySink(&sink);
    });
}

}  // namespace zem
