// Turns an opaque window handle from the host into the widget it carries, and back.
// UI thread only. The handle carries a QWidget*; WindowWrapper never owns the widget.
#pragma once

#include "ZemTypes.h"

class QWidget;

namespace zem {

class WindowWrapper {
public:
    explicit WindowWrapper(HWND handle) : m_handle(handle) {}
    static HWND handleOf(QWidget* widget) { return static_cast<HWND>(widget); }
    QWidget* widget() const;
    HWND Handle() const { return m_handle; }

private:
    HWND m_handle;
};

}  // namespace zem
