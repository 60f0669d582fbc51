#include "Dialogs.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace zem {

namespace {
Dialogs* gInstalled = nullptr;
}

void Dialogs::information(QWidget* parent, const QString& title, const QString& text) {
    message(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void Dialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    message(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool Dialogs::question(QWidget* parent, const QString& title, const QString& text) {
    return message(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No) == QMessageBox::Yes;
}

QString QtDialogs::openFile(QWidget* parent, const QString& title, const QString& folder,
                            const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QStringList QtDialogs::openFiles(QWidget* parent, const QString& title, const QString& folder,
                                 const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, folder, filter);
}

QString QtDialogs::saveFile(QWidget* parent, const QString& title, const QString& path,
                            const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, path, filter);
}

QString Dialogs::saveFileAs(QWidget* parent, const QString& title, const QString& path, const QString& filter,
                            int* filterNumber) {
    if (filterNumber) *filterNumber = 0;
    return saveFile(parent, title, path, filter);
}

QString QtDialogs::saveFileAs(QWidget* parent, const QString& title, const QString& path, const QString& filter,
                              int* filterNumber) {
    const QStringList filters = filter.split(QStringLiteral(";;"));
    QString selected;
    if (filterNumber && *filterNumber >= 1 && *filterNumber <= filters.size()) selected = filters[*filterNumber - 1];
    const QString chosen = QFileDialog::getSaveFileName(parent, title, path, filter, &selected);
    if (filterNumber) *filterNumber = static_cast<int>(filters.indexOf(selected)) + 1;
    return chosen;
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
    return result == 0 ? defaultButton : static_cast<QMessageBox::StandardButton>(result);
}

QColor QtDialogs::color(QWidget* parent, const QColor& initial, const QString& title) {
    return QColorDialog::getColor(initial, parent, title);
}

QString desktopFolder() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) return desktop;
    return QDir::homePath();
}

Dialogs& dialogs() {
    static QtDialogs production;
    return gInstalled ? *gInstalled : production;
}

void setDialogs(Dialogs* dialogs) { gInstalled = dialogs; }

}  // namespace zem
