// The string table: an array of translated UTF-16 messages indexed by a fixed message number.
// Code fetches each message with LocalizeString(english, number) and gets the English text back
// whenever no translation is loaded. Filled on the UI thread at start-up, read-only afterwards, so
// LocalizeString may be called from any thread. The table owns its array and every entry; entries
// are allocated with malloc and freed with free. Qt-free so a host plug-in can create its own.
#pragma once

#include "host/ZemTypes.h"

class ZEM_EXPORT ZemStringTable {
public:
    // The module's own table holds numbers 0 to 15999.
    static constexpr int kModuleSize = 16000;

    // An empty table of `size` entries, all null (a size below 1 gives an empty table).
    explicit ZemStringTable(int size = kModuleSize);
    // Frees every entry and the array; when this is the module's table, m_pTable becomes null.
    ~ZemStringTable();
    ZemStringTable(const ZemStringTable&) = delete;
    ZemStringTable& operator=(const ZemStringTable&) = delete;

    // Makes this the table that LocalizeString reads (the module's table).
    void Install();

    // Entry `id` of the module's table when the table exists and the entry is set, otherwise `s`.
    // One bounds check and one array access; never fails.
    static const ZChar* LocalizeString(const ZChar* s, int id);

    // Replaces entry `id` with a malloc'ed copy of `text` (freeing the old one). Returns false,
    // writing nothing, when `id` is outside the table or memory runs out.
    bool Set(int id, const ZChar* text, int length);
    // The same on any array of `size` entries owned the same way.
    static bool SetEntry(ZChar** array, int size, int id, const ZChar* text, int length);
    const ZChar* Get(int id) const;
    int Size() const { return m_Size; }

    // The array itself, for ZemLocalizer::Init and for owners that fill a table of their own.
    ZChar** m_pStrings = nullptr;

    // The module table's array and size, read by LocalizeString.
    static ZChar** m_pTable;
    static int m_TableSize;

private:
    int m_Size = 0;
};
