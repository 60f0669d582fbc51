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
