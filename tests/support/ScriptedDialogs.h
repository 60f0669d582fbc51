// The test form of zem::Dialogs: answers each dialog from a script and records what was asked.
// Installed for its lifetime; an unscripted dialog answers "cancel" and is recorded, so a test
// can assert that no unexpected dialog was opened.
#pragma once

#include "shell/Dialogs.h"

#include <deque>
#include <string>
#include <vector>

namespace zem::test {

class ScriptedDialogs final : public zem::Dialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Answers, consumed in order. An empty path means "cancel".
    std::deque<QString> paths;
    std::deque<QStringList> pathLists;
    std::deque<QMessageBox::StandardButton> buttons;
    std::deque<QColor> colors;
    std::deque<int> filterNumbers;  // answers of saveFileAs (0 when empty)

    struct Asked {
        std::string kind;  // openFile, openFiles, saveFile, folder, message, color
        QString title;
        QString text;      // the message text, or the start folder/path, or the filter
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString start;     // openFile: the folder the dialog starts in
        int filter = 0;    // saveFileAs: the filter number asked to be preselected
        QString filterText;  // file dialogs: the filter as the dialog shows it
    };
    std::vector<Asked> asked;
    int count(const std::string& kind) const;

    QString folder(QWidget*, const QString& title, const QString& start) override;
    QMessageBox::StandardButton message(QWidget*, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    QColor color(QWidget*, const QColor& initial, const QString& title) override;

protected:
    QString askOpenFile(QWidget*, const QString& title, const QString& folder, const QString& filter) override;
    QStringList askOpenFiles(QWidget*, const QString& title, const QString& folder, const QString& filter) override;
    QString askSaveFile(QWidget*, const QString& title, const QString& path, const QString& filter,
                        int* filterNumber) override;

private:
    QString nextPath();
};

}  // namespace zem::test
