/*
 * Answers each dialog from queues the test fills and logs every question in asked. The object
 * installs itself as the dialogs in use when built and clears that slot when destroyed. A dialog
 * method records its question first, then takes the front of its answer queue. Open, save and
 * folder dialogs share the one paths queue, so answers must be queued in the order those dialogs
 * will open.
 */
#include "support/ScriptedDialogs.h"

namespace zem::test {

ScriptedDialogs::ScriptedDialogs() { zem::setDialogs(this); }

// Null is set, not whatever was installed before, so two of these objects should not overlap in
// time.
ScriptedDialogs::~ScriptedDialogs() { zem::setDialogs(nullptr); }

int ScriptedDialogs::count(const std::string& kind) const {
    int n = 0;
    for (const Asked& a : asked) n += a.kind == kind ? 1 : 0;
    return n;
}

QString ScriptedDialogs::nextPath() {
    // front() on an empty deque is undefined, so an empty script is answered first, with the empty
    // path that means cancel.
    if (paths.empty()) return {};
    QString path = paths.front();
    paths.pop_front();
    return path;
}

QString ScriptedDialogs::askOpenFile(QWidget*, const QString& title, const QString& folder, const QString& filter) {
    asked.push_back({"openFile", title, filter});
    asked.back().start = folder;
    asked.back().filterText = filter;
    return nextPath();
}

QStringList ScriptedDialogs::askOpenFiles(QWidget*, const QString& title, const QString&, const QString& filter) {
    asked.push_back({"openFiles", title, filter});
    asked.back().filterText = filter;
    if (pathLists.empty()) return {};
    QStringList list = pathLists.front();
    pathLists.pop_front();
    return list;
}

QString ScriptedDialogs::askSaveFile(QWidget*, const QString& title, const QString& path, const QString& filter,
                                     int* filterNumber) {
    Asked question{"saveFile", title, path};
    // filterNumber carries a value both ways: the preselected number has to be recorded here,
    // before the answer overwrites it below.
    question.filter = filterNumber ? *filterNumber : 0;
    question.filterText = filter;
    asked.push_back(question);
    int number = 0;
    // A number is used up by each save dialog, even one that is then cancelled: with filterNumbers
    // {2} and no paths, the caller gets 2 and an empty path.
    if (!filterNumbers.empty()) {
        number = filterNumbers.front();
        filterNumbers.pop_front();
    }
    if (filterNumber) *filterNumber = number;
    return nextPath();
}

QString ScriptedDialogs::folder(QWidget*, const QString& title, const QString& start) {
    asked.push_back({"folder", title, start});
    return nextPath();
}

QMessageBox::StandardButton ScriptedDialogs::message(QWidget*, QMessageBox::Icon icon, const QString& title,
                                                     const QString& text, QMessageBox::StandardButtons,
                                                     QMessageBox::StandardButton defaultButton) {
    asked.push_back({"message", title, text, icon});
    // The scripted button is returned without a check against the buttons offered.
    if (buttons.empty()) return defaultButton;
    const QMessageBox::StandardButton b = buttons.front();
    buttons.pop_front();
    return b;
}

QColor ScriptedDialogs::color(QWidget*, const QColor&, const QString& title) {
    asked.push_back({"color", title, {}});
    // A default QColor is invalid, which is also what Qt's own colour dialog returns on cancel.
    if (colors.empty()) return {};
    const QColor c = colors.front();
    colors.pop_front();
    return c;
}

}  // namespace zem::test
