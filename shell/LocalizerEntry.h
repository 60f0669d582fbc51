// The module's localisation entry points, called by the exported initialisers.
// UI thread only, once at start-up before the first window is created.
#pragma once

#include "host/ZemTypes.h"

#include <QString>

class ZemStringTable;

namespace zem {

// The prefix of the module's own language files.
inline constexpr char16_t kModulePrefix[] = u"KyWinFormsStrings";

// Creates the module's localizer and string table and loads the module's language file
// "<module folder>/KyWinFormsStrings_<language>.xml". A second call replaces both.
void initModuleLocalizer();

// Loads the language file "<module folder>/<prefix>_<language>.xml" into the caller's table
// only, through a temporary localizer. A null prefix or table does nothing.
void initStringTable(const ZChar* pPrefix, ZemStringTable* pTable);

}  // namespace zem
