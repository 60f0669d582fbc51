/*
 * Cleans file filters, completes the names of saved files, and hands each request to whichever
 * dialogs object is installed. The public file calls prepare the filter, then go through the
 * virtual ask functions, so an installed object replaces just the asking and still gets the same
 * preparation and the same suffix rule. Filter entries are taken apart and rebuilt as text, with
 * ";;" between entries and the patterns in an entry's last parentheses. The installed object is
 * shared through one unguarded pointer, which dialogs() reads on every call.
 */
#include "Dialogs.h"

#include <algorithm>

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace zem {

namespace {
// Not owned: whoever installs an object must keep it alive until setDialogs replaces it or is
// given null. Null selects the object built inside dialogs().
Dialogs* gInstalled = nullptr;
}

void Dialogs::information(QWidget* parent, const QString& title, const QString& text) {
    message(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void Dialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    message(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

// True only for a pressed Yes. No is the default button, so a box dismissed without an answer
// counts as a refusal.
bool Dialogs::question(QWidget* parent, const QString& title, const QString& text) {
    return message(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No) == QMessageBox::Yes;
}

namespace {

// The patterns of a filter entry: the words inside its last parentheses.
QStringList patternsOf(const QString& entry) {
    // The last pair counts because a label may hold parentheses of its own: "JPEG (*.jpg)
    // (*.jpeg)" gives just "*.jpeg". A missing bracket gives -1, and the test below then returns
    // an empty list.
    const qsizetype open = entry.lastIndexOf(u'(');
    const qsizetype close = entry.lastIndexOf(u')');
    if (open < 0 || close < open) return {};
    QString inner = entry.mid(open + 1, close - open - 1);
    inner.replace(u';', u' ');
    return inner.split(u' ', Qt::SkipEmptyParts);
}

QString cleanEntry(const QString& entry) {
    QString e = entry.trimmed();
    const qsizetype open = e.lastIndexOf(u'(');
    // An entry with no name before its last parenthesis, or with text after the closing one, is
    // returned merely trimmed.
    if (open <= 0 || !e.endsWith(u')')) return e;
    const QString label = e.left(open);
    const QStringList patterns = patternsOf(e);
    // "JPEG (*.jpg) (*.jpg)", "Schemes(*.ZemLighting) (*.zemlighting *.ZEMLIGHTING)": the label
    // already names the patterns (in some spelling). They are shown once, the label's first.
    const QString named = label.trimmed();
    if (named.endsWith(u')')) {
        const QStringList own = patternsOf(named);
        auto covered = [](const QStringList& these, const QStringList& by) {
            return std::all_of(these.begin(), these.end(),
                               [&by](const QString& p) { return by.contains(p, Qt::CaseInsensitive); });
        };
        // Both directions are checked so that the label is merged only when the two lists name the
        // same patterns, ignoring case. "Images (*.png) (*.png *.jpg)" fails the second check and
        // keeps both lists, so the label never hides a pattern.
        if (!own.isEmpty() && covered(own, patterns) && covered(patterns, own)) {
            // The label's spelling goes first because withSuffix takes the first usable pattern.
            // The Schemes example becomes "Schemes (*.ZemLighting *.zemlighting *.ZEMLIGHTING)",
            // and "night" is then saved as "night.ZemLighting". The comparison is case-sensitive
            // here, so other spellings stay in the list.
            QStringList all = own;
            for (const QString& p : patterns)
                if (!all.contains(p, Qt::CaseSensitive)) all << p;
            return named.left(named.lastIndexOf(u'(')).trimmed() + QStringLiteral(" (") + all.join(u' ') + u')';
        }
    }
    return label + u'(' + patterns.join(u' ') + u')';
}

}  // namespace

QString Dialogs::cleanFilter(const QString& filter) {
    if (filter.isEmpty()) return filter;
    QStringList entries = filter.split(QStringLiteral(";;"));
    for (QString& e : entries) e = cleanEntry(e);
    return entries.join(QStringLiteral(";;"));
}

QString Dialogs::fromPairs(const QString& pairs) {
    const QStringList parts = pairs.split(u'|');
    QStringList entries;
    // Steps over whole pairs; a last name without patterns is dropped, and so is the empty part
    // after a closing bar.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        entries << cleanEntry(parts[i] + QStringLiteral(" (") + patterns + u')');
    }
    return entries.join(QStringLiteral(";;"));
}

QString Dialogs::withSuffix(const QString& path, const QString& entry) {
    if (path.isEmpty()) return path;
    const QStringList patterns = patternsOf(entry);
    const QString name = QFileInfo(path).fileName();
    QString suffix;
    // The loop runs on after a suffix is found, since a later pattern may still match the name:
    // "a.jpeg" with "*.jpg *.jpeg" is returned unchanged, although "jpg" was noted first.
    for (const QString& p : patterns) {
        const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(p),
                                       QRegularExpression::CaseInsensitiveOption);
        if (match.match(name).hasMatch()) return path;
        // Only a plain extension can be appended. "*.tar.gz" gives "tar.gz", while "*", "*.*" and
        // "*.jp?" give nothing, as a wildcard cannot be part of a real name.
        if (suffix.isEmpty() && p.startsWith(QStringLiteral("*.")) && p.size() > 2 &&
            !p.mid(2).contains(QRegularExpression(QStringLiteral("[*?\\[]"))))
            suffix = p.mid(2);
    }
    if (suffix.isEmpty() || name.isEmpty()) return path;
    return path + u'.' + suffix;
}

QString Dialogs::openFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
    return askOpenFile(parent, title, folder, cleanFilter(filter));
}

QStringList Dialogs::openFiles(QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
    return askOpenFiles(parent, title, folder, cleanFilter(filter));
}

QString Dialogs::saveFile(QWidget* parent, const QString& title, const QString& path, const QString& filter) {
    // Starts at 0, so no filter is preselected; the number reported back is not passed on.
    int number = 0;
    return saveFileAs(parent, title, path, filter, &number);
}

QString Dialogs::saveFileAs(QWidget* parent, const QString& title, const QString& path, const QString& filter,
                            int* filterNumber) {
    const QString shown = cleanFilter(filter);
    // Splitting an empty string would give one empty entry, so that case gets an empty list.
    const QStringList entries = shown.isEmpty() ? QStringList() : shown.split(QStringLiteral(";;"));
    int number = filterNumber ? *filterNumber : 0;
    const QString chosen = askSaveFile(parent, title, path, shown, &number);
    // Written before the cancel check, so the caller's number is updated even when no path was
    // chosen.
    if (filterNumber) *filterNumber = number;
    if (chosen.isEmpty()) return chosen;
    // The entry whose extension the file gets: the chosen one, or the only one.
    if (number >= 1 && number <= entries.size()) return withSuffix(chosen, entries[number - 1]);
    if (entries.size() == 1) return withSuffix(chosen, entries.front());
    return chosen;
}

QString QtDialogs::askOpenFile(QWidget* parent, const QString& title, const QString& folder,
                               const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QStringList QtDialogs::askOpenFiles(QWidget* parent, const QString& title, const QString& folder,
                                    const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, folder, filter);
}

QString QtDialogs::askSaveFile(QWidget* parent, const QString& title, const QString& path, const QString& filter,
                               int* filterNumber) {
    const QStringList filters = filter.split(QStringLiteral(";;"));
    QFileDialog dialog(parent, title, path, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Must come before the default suffix is set below, which is read from the filter selected at
    // that moment. Numbers outside the list leave the dialog's own choice.
    if (filterNumber && *filterNumber >= 1 && *filterNumber <= filters.size())
        dialog.selectNameFilter(filters[*filterNumber - 1]);
    // The dialog adds the shown filter's extension itself, so its overwrite question names the
    // file that will be written.
    auto suffixOf = [](const QString& entry) {
        // Uses withSuffix on the one-letter name "x" so both places follow one rule: "x.jpg"
        // without its first two characters is "jpg". For "*" the probe stays "x", and the empty
        // result means no suffix.
        const QString probe = Dialogs::withSuffix(QStringLiteral("x"), entry);
        return probe.size() > 2 ? probe.mid(2) : QString();
    };
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    // Keeps the suffix in step when the user switches filter. The lambda holds a reference to the
    // local dialog, which is also the connection's context, so the connection ends with it.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, suffixOf](const QString& entry) { dialog.setDefaultSuffix(suffixOf(entry)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        if (filterNumber) *filterNumber = 0;
        return {};
    }
    // indexOf gives -1 for a filter not in the list, which becomes 0, the value for unknown.
    if (filterNumber) *filterNumber = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return dialog.selectedFiles().front();
}

QString QtDialogs::folder(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
}

QMessageBox::StandardButton QtDialogs::message(QWidget* parent, QMessageBox::Icon icon,
                                               const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    const int result = box.exec();
    // A result of 0 is no button at all, so the default button stands in for it.
    return result == 0 ? defaultButton : static_cast<QMessageBox::StandardButton>(result);
}

QColor QtDialogs::color(QWidget* parent, const QColor& initial, const QString& title) {
    return QColorDialog::getColor(initial, parent, title);
}

QString desktopFolder() {
    // The reported location may name a folder that does not exist, hence the directory check.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) return desktop;
    return QDir::homePath();
}

Dialogs& dialogs() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid while nothing else is installed.
    static QtDialogs production;
    return gInstalled ? *gInstalled : production;
}

void setDialogs(Dialogs* dialogs) { gInstalled = dialogs; }

}  // namespace zem
