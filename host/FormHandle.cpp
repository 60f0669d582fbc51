#include "FormHandle.h"

#include <QHash>

namespace zem {
namespace {

struct Entry {
    std::weak_ptr<FormHandle> handle;
    bool closed = false;
};

QHash<const QWidget*, Entry>& table() {
    static QHash<const QWidget*, Entry> entries;
    return entries;
}

}  // namespace

FormHandle::FormHandle(QWidget* window) : m_widget(window) {}

std::shared_ptr<FormHandle> FormHandle::of(QWidget* window) {
    if (!window) return {};
    Entry& entry = table()[window];
    if (auto existing = entry.handle.lock()) return existing;
    std::shared_ptr<FormHandle> handle(new FormHandle(window));
    entry.handle = handle;
    QObject::connect(window, &QObject::destroyed, [window] { table().remove(window); });
    return handle;
}

FormHandle::~FormHandle() {
    QWidget* window = m_widget.data();
    if (!window) return;
    auto it = table().find(window);
    const bool closed = it != table().end() && it->closed;
    // Only a closed top-level window goes with its last holder. A child page (the control
    // panel inside the host's container) belongs to its Qt parent and to whoever created it.
    if (closed && window->isWindow()) {
        table().remove(window);
        window->deleteLater();
    }
}

bool isHeld(const QWidget* window) {
    auto it = table().constFind(window);
    return it != table().constEnd() && !it->handle.expired();
}

void windowClosed(QWidget* window) {
    if (!window) return;
    if (isHeld(window)) {
        table()[window].closed = true;
        return;
    }
    table().remove(window);
    window->deleteLater();
}

}  // namespace zem
