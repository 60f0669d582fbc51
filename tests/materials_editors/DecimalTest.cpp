/*
 * Checks the decimal number type through its text form: literals are parsed, combined and compared
 * as values or as text rounded to a number of places. The tests cover exact arithmetic, rounding,
 * conversion from double and the ends of the range, where results are held at the largest
 * magnitude instead of overflowing. A pairwise comparison with long double arithmetic backs up the
 * hand-written cases.
 */
#include "shell/Decimal.h"
#include "support/DecimalReference.h"
#include "support/QtPrint.h"

#include <cstdint>

#include <gtest/gtest.h>

using zem::Decimal;

namespace {
// Text that does not parse is reported as a failure, but the test carries on with whatever value d
// then holds.
Decimal dec(const char* text) {
    Decimal d;
    EXPECT_TRUE(Decimal::parse(QString::fromLatin1(text), d)) << text;
    return d;
}
}  // namespace

TEST(Decimal, ArithmeticIsExactInDecimal) {
    EXPECT_EQ(dec("0.1") + dec("0.2"), dec("0.3"));
    EXPECT_EQ(dec("3") * (dec("1") / dec("2")), dec("1.5"));
    EXPECT_EQ((dec("1") / dec("3")).toString(18), QStringLiteral("0.333333333333333333"));
    EXPECT_EQ(dec("2.5") - dec("4"), dec("-1.5"));
    // Dividing by zero yields a default-constructed value; it neither traps nor throws.
    EXPECT_EQ(dec("1") / dec("0"), Decimal());
}

// Halves are rounded away from zero on both sides, so 0.00005 and -0.00005 at four places give
// 0.0001 and -0.0001. A carry may lengthen the whole part: 999999999.99995 becomes
// 1000000000.0000.
TEST(Decimal, TextRoundTripsAndRounding) {
    struct Case {
        const char* in;
        int places;
        const char* out;
    } cases[] = {
        {"500", 1, "500.0"},          {"39.37007874015748", 3, "39.370"}, {"0.00005", 4, "0.0001"},
        {"-0.00005", 4, "-0.0001"},   {"1e-7", 4, "0.0000"},              {"999999999.99994", 4, "999999999.9999"}, {"999999999.99995", 4, "1000000000.0000"},
        {"12", 0, "12"},              {"0.9995", 3, "1.000"},
    };
    for (const Case& c : cases) EXPECT_EQ(dec(c.in).toString(c.places), QString::fromLatin1(c.out)) << c.in;
    Decimal d;
    EXPECT_FALSE(Decimal::parse(QStringLiteral("1.2.3"), d));
    EXPECT_FALSE(Decimal::parse(QStringLiteral("abc"), d));
    EXPECT_FALSE(Decimal::parse(QString(), d));
}

TEST(Decimal, FromDoubleKeepsFifteenDigits) {
    EXPECT_EQ(Decimal::fromDouble(0.1), dec("0.1"));
    // The double prints as 39.37007874015748; kept to fifteen significant digits it is
    // 39.3700787401575.
    EXPECT_EQ(Decimal::fromDouble(1.0 / 0.0254), dec("39.3700787401575"));
    EXPECT_EQ(Decimal::fromDouble(0.5 / 0.001), dec("500"));
    EXPECT_DOUBLE_EQ(Decimal::fromDouble(1e-7 / 0.001).toDouble(), 1e-4);
}

// Every pair of edge values (zero, signs, the smallest step, the largest magnitude, values
// whose results round or saturate) agrees with long double arithmetic. 0 divided by a number
// used to loop forever, freezing the editors whose slider reached its left end.
TEST(Decimal, AgreesWithLongDoubleOverEdgeValues) {
    const char* values[] = {"0",     "-0",   "1",   "-1",  "0.1",  "-0.5", "3",  "7",
                            "1e-18", "-1e-18", "0.000000001", "123456789.123456789",
                            "999999999999999999", "-999999999999999999", "1e9", "-1e17",
                            "0.333333333333333333", "500000000000000000.5", "1e-9"};
    // Takes ordered pairs, each value with itself included, so both x with y and y with x are
    // tried.
    for (const char* x : values)
        for (const char* y : values) {
            const std::string fault = zem::test::checkDecimalPair(dec(x), dec(y));
            EXPECT_TRUE(fault.empty()) << fault;
        }
}

TEST(Decimal, EdgesOfTheRange) {
    // Values past eighteen nines stay at that limit, with their sign. Below the smallest step of
    // 1e-18, 5e-19 rounds up to one step and 1e-19 rounds to zero. In the last row, rounding off
    // the final 5 carries through every nine.
    struct Case {
        Decimal value;
        const char* text;
    } cases[] = {
        {Decimal::fromInt(0) / Decimal::fromInt(100), "0"},
        {Decimal::fromInt(INT64_MIN), "-999999999999999999"},
        {Decimal::fromInt(INT64_MAX), "999999999999999999"},
        {dec("999999999999999999e5"), "999999999999999999"},
        {dec("1e-19"), "0"},
        {dec("5e-19"), "0.000000000000000001"},
        {dec("0.0000000000000000000000001") * dec("1e10"), "0"},
        {dec("999999999999999999") + dec("1"), "999999999999999999"},
        {dec("-999999999999999999") - dec("0.5"), "-999999999999999999"},
        {dec("99999999999999999.95"), "100000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.value == dec(c.text)) << c.text << " got " << c.value.toString(18).toStdString();
    Decimal d;
    // The character is the Arabic-Indic digit three, which Unicode also classes as a decimal
    // digit.
    EXPECT_FALSE(Decimal::parse(QString::fromUtf8("\u0663"), d)) << "only ASCII digits";
    EXPECT_EQ(dec("50").toString(18), QStringLiteral("50.000000000000000000"));
}
