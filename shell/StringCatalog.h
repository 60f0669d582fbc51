// The English text of every string-table message the windows use, by number, and the lookups
// windows call. The language template lists exactly these numbers. Any thread (read-only data).
#pragma once

#include <QLocale>
#include <QString>

#include <span>

class QDateEdit;

namespace zem {

struct StringEntry {
    int id;
    const char16_t* english;
};

// All entries, ascending by number.
std::span<const StringEntry> stringCatalog();

// The English text of message `id`, or "" for a number that is not used.
const char16_t* englishString(int id);

// Message `id` in the user's language, falling back to its English text.
QString localString(int id);
// The same with the English text given at the call site.
QString localString(const char16_t* english, int id);

// The name of the application that loaded the module (its display name). Texts that name the
// host hold "{host}" in every language; windows show them through withHostName, and localString
// and the window translation do it themselves.
QString hostName();

// The locale of the language the windows speak (month names, date formats): the system's when
// the language follows the system, else that language's own; the system's before start-up.
QLocale uiLocale();
// Makes a date edit and its calendar popup speak the windows' language, with its short format
// unless it keeps a display format of its own (`keepFormat`).
void localizeDateEdit(QDateEdit* edit, bool keepFormat = false);
QString withHostName(QString text);

}  // namespace zem
