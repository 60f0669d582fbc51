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

    // Each file operation returns the chosen path, or an empty string when cancelled.
    virtual QString openFile(QWidget* parent, const QString& title, const QString& folder,
                             const QString& filter) = 0;
    virtual QStringList openFiles(QWidget* parent, const QString& title, const QString& folder,
                                  const QString& filter) = 0;
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& path,
                             const QString& filter) = 0;
    virtual QString folder(QWidget* parent, const QString& title, const QString& start) = 0;
    // A save dialog that also reports the number (1 = first) of the file-type filter chosen;
    // 0 when unknown. On entry a number from 1 on names the filter to preselect (0: the first).
    // Filters are separated by ";;".
    virtual QString saveFileAs(QWidget* parent, const QString& title, const QString& path, const QString& filter,
                               int* filterNumber);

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
};

// The production form: Qt's own dialogs.
class QtDialogs final : public Dialogs {
public:
    QString openFile(QWidget* parent, const QString& title, const QString& folder,
                     const QString& filter) override;
    QStringList openFiles(QWidget* parent, const QString& title, const QString& folder,
                          const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& path,
                     const QString& filter) override;
    QString folder(QWidget* parent, const QString& title, const QString& start) override;
    QString saveFileAs(QWidget* parent, const QString& title, const QString& path, const QString& filter,
                       int* filterNumber) override;
    QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon,
                                        const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    QColor color(QWidget* parent, const QColor& initial, const QString& title) override;
};

// Where folder dialogs "rooted at the desktop" start: the user's desktop folder when it exists,
// else the home folder (many Linux desktops have no Desktop folder).
QString desktopFolder();

// The dialogs in use; QtDialogs unless a test installed its own.
Dialogs& dialogs();

// Installs a dialogs object (not owned); null restores the production form.
void setDialogs(Dialogs* dialogs);

}  // namespace zem
