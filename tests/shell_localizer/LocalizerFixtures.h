// Small helpers shared by the localizer tests: language documents written inline and a fresh
// string array.
#pragma once

#include "shell/ZemStringTable.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace zem::test {

// `body` wrapped in a root element with an XML declaration.
QByteArray languageDocument(const QString& body);

// Writes `bytes` to `path`, creating folders.
void writeBytes(const std::filesystem::path& path, const QByteArray& bytes);

QString toQString(const std::filesystem::path& path);

// Entry `id` of `table`, or "<null>".
QString entry(const ZemStringTable& table, int id);

}  // namespace zem::test
