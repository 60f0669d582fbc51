// The one seam through which every window opens a file, folder, message or colour dialog.
// UI thread only. Production code calls zem::dialogs(); tests install a scripted form with
// zem::setDialogs and restore the production form with zem::setDialogs(nullptr).
#pragma once

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace zem {

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Each file operation returns the chosen path, or an empty string when cancelled. Filters
    // are separated by ";;"; a label that already names its patterns ("JPEG (*.jpg) (*.jpg)")
    // is shown once. A saved file's name gets the chosen filter's extension when it matches none
    // of that filter's patterns ("night" -> "night.ZemLighting").
    QString openFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter);
    QStringList openFiles(QWidget* parent, const QString& title, const QString& folder, const QString& filter);
    QString saveFile(QWidget* parent, const QString& title, const QString& path, const QString& filter);
    // A save dialog that also reports the number (1 = first) of the file-type filter chosen;
    // 0 when unknown. On entry a number from 1 on names the filter to preselect (0: the first).
    QString saveFileAs(QWidget* parent, const QString& title, const QString& path, const QString& filter,
                       int* filterNumber);
    virtual QString folder(QWidget* parent, const QString& title, const QString& start) = 0;

    // Shows a message and returns the button pressed (the default button if the box is dismissed).
    virtual QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon,
                                                const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton) = 0;

    // Returns the chosen colour, or an invalid colour when cancelled.
    virtual QColor color(QWidget* parent, const QColor& initial, const QString& title) = 0;

    // Convenience forms of message().
    void information(QWidget* parent, const QString& title, const QString& text);
    void warning(QWidget* parent, const QString& title, const QString& text);
    bool question(QWidget* parent, const QString& title, const QString& text);

    // Filters as the dialogs show them: every label's patterns once, patterns separated by spaces.
    static QString cleanFilter(const QString& filter);
    // "Name|*.a|Other|*.b;*.c" as a ";;" filter list in the same order (the filter number is the
    // entry's place + 1); a name that already ends in its patterns keeps them once.
    static QString fromPairs(const QString& pairs);
    // The path with the filter entry's first extension added, unless its file name matches one of
    // the entry's patterns (or the entry has no extension of its own, such as "*").
    static QString withSuffix(const QString& path, const QString& entry);

protected:
    // The dialogs themselves, with the filter as shown. askSaveFile reports the chosen filter's
    // number (0 unknown) and preselects the one it is given.
    virtual QString askOpenFile(QWidget* parent, const QString& title, const QString& folder,
                                const QString& filter) = 0;
    virtual QStringList askOpenFiles(QWidget* parent, const QString& title, const QString& folder,
                                     const QString& filter) = 0;
    virtual QString askSaveFile(QWidget* parent, const QString& title, const QString& path, const QString& filter,
                                int* filterNumber) = 0;
};

// The production form: Qt's own dialogs.
class QtDialogs final : public Dialogs {
public:
    QString folder(QWidget* parent, const QString& title, const QString& start) override;
    QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon,
                                        const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    QColor color(QWidget* parent, const QColor& initial, const QString& title) override;

protected:
    QString askOpenFile(QWidget* parent, const QString& title, const QString& folder,
                        const QString& filter) override;
    QStringList askOpenFiles(QWidget* parent, const QString& title, const QString& folder,
                             const QString& filter) override;
    QString askSaveFile(QWidget* parent, const QString& title, const QString& path, const QString& filter,
                        int* filterNumber) override;
};

// Where folder dialogs "rooted at the desktop" start: the user's desktop folder when it exists,
// else the home folder (many Linux desktops have no Desktop folder).
QString desktopFolder();

// The dialogs in use; QtDialogs unless a test installed its own.
Dialogs& dialogs();

// Installs a dialogs object (not owned); null restores the production form.
void setDialogs(Dialogs* dialogs);

}  // namespace zem
