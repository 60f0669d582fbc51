// Keeps the process's current folder across a file dialog: restored when the keeper goes out of
// scope, whatever the dialog did. UI thread only.
#pragma once

#include <QDir>
#include <QString>

namespace zem::objects {

class CurrentFolderKeeper {
public:
    CurrentFolderKeeper() : m_folder(QDir::currentPath()) {}
    ~CurrentFolderKeeper() { QDir::setCurrent(m_folder); }
    CurrentFolderKeeper(const CurrentFolderKeeper&) = delete;
    CurrentFolderKeeper& operator=(const CurrentFolderKeeper&) = delete;

private:
    QString m_folder;
};

}  // namespace zem::objects
