// The module's localisation entry points, called by the exported initialisers.
// UI thread only, once at start-up before the first window is created.
#pragma once

#include "host/ZemTypes.h"

class ZemStringTable;

namespace zem {

// Creates the module's localizer and string table and loads the module's language file.
void initModuleLocalizer();

// Loads the language file "<module folder>/<prefix>..." into the caller's table.
void initStringTable(const ZChar* pPrefix, ZemStringTable* pTable);

}  // namespace zem
