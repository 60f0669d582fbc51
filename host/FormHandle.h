// Shared ownership of one window object between native holders and the window itself.
// UI thread only. A FormHandle keeps the window object alive while any holder refers to it;
// dropping the last holder never closes a window that is still open. A top-level window that has
// been closed is deleted once no holder refers to it, so nothing leaks and nothing is deleted
// under a holder's feet. Child pages stay owned by their Qt parent.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

namespace zem {

class FormHandle {
public:
    // The handle for a window, made on first use and shared by every holder afterwards.
    static std::shared_ptr<FormHandle> of(QWidget* window);

    ~FormHandle();
    FormHandle(const FormHandle&) = delete;
    FormHandle& operator=(const FormHandle&) = delete;

    // The window, or null once it has been destroyed.
    QWidget* widget() const { return m_widget.data(); }

private:
    explicit FormHandle(QWidget* window);
    QPointer<QWidget> m_widget;
};

using FormRef = std::shared_ptr<FormHandle>;

// True while at least one holder refers to the window.
bool isHeld(const QWidget* window);

// Called by a window when it has been closed by the user or the host: deletes it later unless a
// holder still refers to it (then the last holder's release deletes it).
void windowClosed(QWidget* window);

}  // namespace zem
