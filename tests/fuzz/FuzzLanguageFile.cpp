// libFuzzer harness for the language-file loader: any bytes must load or be refused without a
// crash, a sanitizer report or unbounded memory, and a refused document must leave nothing behind.
#include "shell/ZemLocalizer.h"
#include "shell/ZemStringTable.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) return 0;
    const QByteArray document(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ZemLocalizer localizer;
    ZemStringTable table(300);
    const int result = localizer.Load(document, table.m_pStrings, table.Size());
    if (result != 0 && result != 1) std::abort();
    // Every entry written is a terminated string owned by the table: reading each to its end lets
    // AddressSanitizer check the allocation.
    std::size_t characters = 0;
    int entries = 0;
    for (int i = 0; i < table.Size(); ++i)
        if (const ZChar* text = table.Get(i)) {
            ++entries;
            for (; *text; ++text) ++characters;
        }
    // A document that is not well-formed is refused whole.
    QXmlStreamReader check(document);
    while (!check.atEnd()) check.readNext();
    if (check.hasError() && (result != 0 || entries != 0 || !localizer.m_dialogDictionary.isEmpty())) std::abort();
    static volatile std::size_t sink = 0;
    sink = sink + characters;
    return 0;
}
