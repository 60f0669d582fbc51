/*
 * Keeps the array behind message lookups: Set copies text into a slot through SetEntry, Install
 * publishes a table through two static fields, and LocalizeString reads those without a lock.
 * Install takes no ownership, so the installed object must outlive its use.
 */
#include "ZemStringTable.h"

#include <cstdlib>
#include <cstring>

ZChar** ZemStringTable::m_pTable = nullptr;
int ZemStringTable::m_TableSize = 0;

ZemStringTable::ZemStringTable(int size) {
    if (size < 1) return;
    m_pStrings = static_cast<ZChar**>(std::calloc(static_cast<std::size_t>(size), sizeof(ZChar*)));
    // The size stays 0 when allocation fails, so Set and Get then refuse each number.
    if (m_pStrings) m_Size = size;
}

ZemStringTable::~ZemStringTable() {
    // A table created by a host plug-in must not switch off the module's lookups when it goes.
    if (m_pTable == m_pStrings && m_pStrings) {
        m_pTable = nullptr;
        m_TableSize = 0;
    }
    for (int i = 0; i < m_Size; ++i) std::free(m_pStrings[i]);
    std::free(m_pStrings);
}

void ZemStringTable::Install() {
    m_TableSize = m_Size;
    m_pTable = m_pStrings;
}

const ZChar* ZemStringTable::LocalizeString(const ZChar* s, int id) {
    ZChar** table = m_pTable;
    if (!table || id < 0 || id >= m_TableSize) return s;
    const ZChar* entry = table[id];
    return entry ? entry : s;
}

bool ZemStringTable::Set(int id, const ZChar* text, int length) {
    return SetEntry(m_pStrings, m_Size, id, text, length);
}

bool ZemStringTable::SetEntry(ZChar** array, int size, int id, const ZChar* text, int length) {
    if (!array || id < 0 || id >= size || length < 0 || (length > 0 && !text)) return false;
    // The copy is finished before the old entry is freed, so a failed allocation keeps the old
    // text. Length 0 stores an empty string, not null, and LocalizeString then returns that
    // instead of the English.
    auto* copy = static_cast<ZChar*>(std::malloc((static_cast<std::size_t>(length) + 1) * sizeof(ZChar)));
    if (!copy) return false;
    if (length > 0) std::memcpy(copy, text, static_cast<std::size_t>(length) * sizeof(ZChar));
    copy[length] = 0;
    std::free(array[id]);
    array[id] = copy;
    return true;
}

const ZChar* ZemStringTable::Get(int id) const {
    return id >= 0 && id < m_Size ? m_pStrings[id] : nullptr;
}
