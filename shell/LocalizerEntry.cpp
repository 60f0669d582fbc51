#include "LocalizerEntry.h"

namespace zem {

// The localizer itself arrives with the language files; until then every lookup falls back to
// the built-in English texts, which is what a missing language file gives as well.
void initModuleLocalizer() {}
void initStringTable(const ZChar*, ZemStringTable*) {}

}  // namespace zem
