// The list of every window of the system, so the language template can show each one's keys.
// Each window registers itself once in its .cpp with ZEM_REGISTER_WINDOW; registration runs while
// the library loads. The factory builds the window as its constructor leaves it (no host, not
// shown); the caller owns and deletes what it returns. UI thread for creating windows.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace zem {

struct RegisteredWindow {
    QString name;
    std::function<QWidget*()> create;
};

void registerWindow(const QString& name, std::function<QWidget*()> create);

// Every registered window, ordered by name.
std::vector<RegisteredWindow> registeredWindows();

struct WindowRegistration {
    WindowRegistration(const char* name, std::function<QWidget*()> create) {
        registerWindow(QString::fromLatin1(name), std::move(create));
    }
};

}  // namespace zem

// Registers a window class whose constructor takes a parent widget (or nothing): use once, at
// namespace scope, in the class's .cpp. A window needing more arguments registers itself with
// zem::WindowRegistration and a factory of its own.
#define ZEM_REGISTER_WINDOW(Class)                                                            \
    static const zem::WindowRegistration zemWindowRegistration_##Class(#Class,                \
                                                                        [] { return new Class(); })
