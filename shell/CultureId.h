// The current culture as a Windows locale identifier, which is what the language table and the
// "LCID" setting speak. Any thread.
#pragma once

#include <QLocale>

namespace zem {

// The identifier of a Qt locale: the exact regional identifier for the languages the product is
// translated into and for English, otherwise the language's neutral identifier. The C locale
// gives the invariant culture (0x007F); a language without an identifier gives 0x1000.
int cultureLcid(const QLocale& locale);

// cultureLcid(QLocale::system()).
int currentCultureLcid();

}  // namespace zem
