// Saves a picture of a widget for a person to look at, when ZEM_SCREENSHOT_DIR names a folder.
// Tests call it at the moments worth seeing; it does nothing in normal runs.
#pragma once

#include <QDir>
#include <QWidget>

namespace zem::test {

inline void saveScreenshot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("ZEM_SCREENSHOT_DIR");
    if (folder.isEmpty() || !widget) return;
    QDir().mkpath(folder);
    widget->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

}  // namespace zem::test

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace zem::test {

// Lets a live widget (a refining render) run for a while before its picture is saved; only when
// pictures are being saved, so normal test runs never wait.
inline void saveScreenshotAfter(QWidget* widget, const QString& name, int milliseconds) {
    if (qEnvironmentVariable("ZEM_SCREENSHOT_DIR").isEmpty()) return;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    saveScreenshot(widget, name);
}

}  // namespace zem::test
