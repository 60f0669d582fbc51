// The English language template: every registered window's keys with their current English texts
// and every string-table message, in the language-file format, so translators start from the
// complete current set. UI thread only (it builds each registered window once).
#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

class QWidget;

namespace zem {

// Every key of `window` (formName "::" control "::" property) with its English text, in the
// order the localizer visits them; the first occurrence of a key counts.
std::vector<std::pair<QString, QString>> windowKeys(QWidget* window);

// The template document (UTF-8 XML).
QByteArray languageTemplate();

// Writes the template to `path` through a temporary file renamed into place. False, with the
// reason in `error`, when the file cannot be written; the previous file is then untouched.
bool writeLanguageTemplate(const QString& path, QString* error = nullptr);

}  // namespace zem
