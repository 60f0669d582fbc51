/*
 * Wraps inline bodies as UTF-8 documents, writes files and reads table entries back as QString
 * values that tests can compare.
 */
#include "LocalizerFixtures.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zem::test {

QByteArray languageDocument(const QString& body) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Strings>%1</Strings>\n")
        .arg(body)
        .toUtf8();
}

void writeBytes(const std::filesystem::path& path, const QByteArray& bytes) {
    std::filesystem::create_directories(path.parent_path());
    QFile file(toQString(path));
    // A fatal assertion leaves only this function, so the calling test runs on unless it checks
    // for the failure itself.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QString toQString(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

QString entry(const ZemStringTable& table, int id) {
    const ZChar* text = table.Get(id);
    return text ? QString::fromUtf16(text) : QStringLiteral("<null>");
}

}  // namespace zem::test
