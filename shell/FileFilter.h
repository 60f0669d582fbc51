// File-dialog helpers shared by the windows: filters from the string table's form, the folder of a
// chosen file, and keeping the current folder across a dialog. UI thread only.
#pragma once

#include <QDir>
#include <QString>

namespace zem {

// "Name|*.a;*.b|Other|*.c" (the string table's form) as a Qt filter "Name (*.a *.b);;Other (*.c)";
// patterns match in either case.
QString qtFileFilter(const QString& filter);

// The folder of a chosen file, to start the next dialog of the same kind there.
QString folderOf(const QString& path);

// File dialogs leave the process's current folder as they found it.
class CurrentFolderKeeper {
public:
    CurrentFolderKeeper() : m_folder(QDir::currentPath()) {}
    ~CurrentFolderKeeper() { QDir::setCurrent(m_folder); }
    CurrentFolderKeeper(const CurrentFolderKeeper&) = delete;
    CurrentFolderKeeper& operator=(const CurrentFolderKeeper&) = delete;

private:
    QString m_folder;
};

}  // namespace zem
