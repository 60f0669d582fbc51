#include "LocalizerEntry.h"

#include "ModuleFolder.h"
#include "WinFormsLocalizer.h"
#include "ZemLocalizer.h"
#include "ZemStringTable.h"

#include <memory>

namespace zem {

namespace {
// Owned here for the life of the module; WinFormsLocalizer exposes them.
std::unique_ptr<ZemLocalizer>& moduleLocalizer() {
    static std::unique_ptr<ZemLocalizer> localizer;
    return localizer;
}
std::unique_ptr<ZemStringTable>& moduleTable() {
    static std::unique_ptr<ZemStringTable> table;
    return table;
}

QString modulePath(const QString& prefix) { return moduleFolder() + QLatin1Char('/') + prefix; }
}  // namespace

void initModuleLocalizer() {
    auto localizer = std::make_unique<ZemLocalizer>();
    auto table = std::make_unique<ZemStringTable>(ZemStringTable::kModuleSize);
    localizer->Init(modulePath(QString::fromUtf16(kModulePrefix)), table->m_pStrings, table->Size());
    // The new table is in place before the old one goes, so lookups never see a freed entry.
    table->Install();
    WinFormsLocalizer::m_pLocalizer = localizer.get();
    WinFormsLocalizer::m_pStringTable = table.get();
    moduleLocalizer() = std::move(localizer);
    moduleTable() = std::move(table);
}

void initStringTable(const ZChar* pPrefix, ZemStringTable* pTable) {
    if (!pPrefix || !pTable) return;
    ZemLocalizer temporary;
    temporary.Init(modulePath(QString::fromUtf16(pPrefix)), pTable->m_pStrings, pTable->Size());
}

}  // namespace zem
