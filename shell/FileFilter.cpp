/*
 * Turns bar-separated name and pattern pairs into a Qt filter list and finds a file's folder.
 */
#include "FileFilter.h"

#include <QFileInfo>
#include <QStringList>

namespace zem {

QString qtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList both;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            both << p.toLower();
            // Patterns without letters, such as "*.*", are the same in both cases and are added
            // once.
            if (p.toUpper() != p.toLower()) both << p.toUpper();
        }
        both.removeDuplicates();
        filters << parts[i] + QStringLiteral(" (") + both.join(u' ') + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

}  // namespace zem
