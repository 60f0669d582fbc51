// Fuzzes the decimal type behind the number boxes: any text either is refused or parses to a
// value, and any two values agree with long double arithmetic in every operation, ordering,
// conversion and rounding. A loop that never ends shows as the fuzzer's timeout.
#include "../support/DecimalReference.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 256) return 0;
    // Two numbers separated by the first newline; the second defaults to the first.
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\n');
    const std::string_view first = input.substr(0, split);
    const std::string_view second = split == std::string_view::npos ? first : input.substr(split + 1);
    zem::Decimal a, b;
    if (!zem::Decimal::parse(QString::fromLatin1(first.data(), static_cast<qsizetype>(first.size())), a)) return 0;
    if (!zem::Decimal::parse(QString::fromLatin1(second.data(), static_cast<qsizetype>(second.size())), b)) return 0;
    const std::string fault = zem::test::checkDecimalPair(a, b);
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
