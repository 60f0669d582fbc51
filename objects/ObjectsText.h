// Small text helpers shared by the object windows: string-table lookups, file-dialog filters and
// the UTF-16 boundary. UI thread only.
#pragma once

#include "host/ZemTypes.h"
#include "shell/ZemStringTable.h"

#include <QString>
#include <QStringList>

namespace zem::objects {

// A text of the string table, with its built-in English text.
inline QString str(const char16_t* english, int id) {
    return QString::fromUtf16(ZemStringTable::LocalizeString(english, id));
}

inline const ZChar* utf16(const QString& text) { return reinterpret_cast<const ZChar*>(text.utf16()); }

}  // namespace zem::objects
