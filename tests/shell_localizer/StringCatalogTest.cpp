// The message catalogue against the code: every message the code fetches by number with an
// English literal is in the catalogue under that number with that text, so the template and the
// shipped language files cover it.
#include "LocalizerFixtures.h"

#include "shell/StringCatalog.h"
#include "shell/ZemStringTable.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(StringCatalog, NumbersAreUniqueSortedAndInRange) {
    int previous = 0;
    for (const zem::StringEntry& e : zem::stringCatalog()) {
        EXPECT_GT(e.id, previous);
        // 1 to 254 are the windows' original messages; numbers from 300 on are this system's own
        // additions, and every number must fit the module's table.
        EXPECT_TRUE(e.id <= 254 || (e.id >= 300 && e.id < ZemStringTable::kModuleSize)) << e.id;
        EXPECT_NE(e.id, 213);
        EXPECT_NE(e.id, 214);
        previous = e.id;
    }
    EXPECT_EQ(QString::fromUtf16(zem::englishString(190)), QStringLiteral("Restart Required"));
    EXPECT_EQ(QString::fromUtf16(zem::englishString(213)), QString());
}

TEST(StringCatalog, HoldsEveryMessageTheCodeFetches) {
    const QString root = QStringLiteral(ZEM_TEST_DATA_DIR "/..");
    const QRegularExpression call(
        QStringLiteral(R"re((?:LocalizeString|localString|\bstr)\(\s*u"((?:[^"\\]|\\.)*)"\s*,\s*(\d+)\s*\))re"));
    QStringList mismatches;
    int found = 0;
    for (const char* folder : {"host", "shell", "render", "materials", "lighting", "objects", "navigation", "apps"}) {
        QDirIterator files(root + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (const QRegularExpressionMatch& m : call.globalMatch(text)) {
                ++found;
                QString english = m.captured(1);
                english.replace(QLatin1String("\\n"), QLatin1String("\n")).replace(QLatin1String("\\\""), QLatin1String("\""));
                const int id = m.captured(2).toInt();
                const QString catalogued = QString::fromUtf16(zem::englishString(id));
                if (catalogued != english)
                    mismatches << QStringLiteral("%1: message %2 is \"%3\" in the code but \"%4\" in shell/StringCatalog.cpp")
                                      .arg(files.fileName()).arg(id).arg(english, catalogued);
            }
        }
    }
    EXPECT_GT(found, 0) << "the sources were not found under " << root.toStdString();
    EXPECT_TRUE(mismatches.isEmpty()) << mismatches.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
