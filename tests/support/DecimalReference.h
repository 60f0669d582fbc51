// Checks zem::Decimal against long double arithmetic: the stored value read back through its
// exact 18-place text, the four operations, ordering, rounding and the text round trip. Shared by
// the unit test and the fuzzer; each check returns what disagreed, or an empty string.
#pragma once

#include "shell/Decimal.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace zem::test {

inline long double decimalValue(const Decimal& d) {
    return std::strtold(d.toString(18).toLatin1().constData(), nullptr);
}

inline std::string describeDecimal(const Decimal& d) { return d.toString(18).toStdString(); }

// One operation ('+', '-', '*', '/') checked against long double: results within the 18 digits
// agree to rounding of the last digit, results beyond saturate at +-(10^18 - 1) with their sign,
// and division by zero gives zero.
inline std::string checkDecimalOperation(const Decimal& a, char op, const Decimal& b) {
    const long double x = decimalValue(a), y = decimalValue(b);
    Decimal r;
    long double exact = 0;
    switch (op) {
    case '+': r = a + b; exact = x + y; break;
    case '-': r = a - b; exact = x - y; break;
    case '*': r = a * b; exact = x * y; break;
    default: r = a / b; exact = y == 0 ? 0 : x / y; break;
    }
    const long double got = decimalValue(r);
    const std::string what = describeDecimal(a) + " " + op + " " + describeDecimal(b) + " = " + describeDecimal(r);
    const long double limit = 1e18L - 1;
    const bool saturated = std::fabs(got) == limit && std::signbit(got) == std::signbit(exact);
    if (std::fabs(exact) > 1e18L * (1 + 1e-15L)) return saturated ? std::string() : what + " (expected saturation)";
    const long double tolerance =
        6e-18L * std::fabs(exact) + 6e-19L + 2e-19L * (std::fabs(x) + std::fabs(y));
    if (std::fabs(got - exact) <= tolerance) return {};
    if (std::fabs(exact) > limit - 1 && saturated) return {};
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.21Lg", exact);
    return what + " (long double gives " + expected + ")";
}

// Ordering, conversion, rounding and the text round trip of one pair of values.
inline std::string checkDecimalPair(const Decimal& a, const Decimal& b) {
    const long double x = decimalValue(a), y = decimalValue(b);
    const std::string pair = describeDecimal(a) + " and " + describeDecimal(b);
    if ((a < b) != (x < y) || (a == b) != (x == y) || (a > b) != (x > y)) return "ordering of " + pair;
    for (const char op : {'+', '-', '*', '/'})
        if (std::string fault = checkDecimalOperation(a, op, b); !fault.empty()) return fault;
    const double asDouble = a.toDouble();
    if (std::fabs(static_cast<long double>(asDouble) - x) > std::fabs(x) * 2.3e-16L)
        return "toDouble of " + describeDecimal(a);
    Decimal back;
    if (!Decimal::parse(a.toString(18), back) || !(back == a)) return "text round trip of " + describeDecimal(a);
    for (int places = 0; places <= 18; places += 3) {
        Decimal shown;
        if (!Decimal::parse(a.toString(places), shown)) return "unreadable text of " + describeDecimal(a);
        const long double step = std::pow(10.0L, -places);
        if (std::fabs(decimalValue(shown) - x) > step / 2 * (1 + 1e-12L) + std::fabs(x) * 1e-18L)
            return "rounding of " + describeDecimal(a) + " to " + std::to_string(places) + " places";
    }
    return {};
}

}  // namespace zem::test
