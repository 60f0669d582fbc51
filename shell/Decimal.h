// A signed decimal number with up to 18 significant digits and an exact decimal scale, for
// values that users type and windows compute with ("1.5 times 2" is exactly 3, "0.1" is exactly
// one tenth). Conversion from double keeps 15 significant digits, the precision a double holds
// reliably. Plain value type; no allocation.
#pragma once

#include <QString>

#include <cstdint>

namespace zem {

// 128-bit intermediate for exact products and quotients (a GCC and Clang extension).
__extension__ typedef __int128 DecimalWide;

class Decimal {
public:
    constexpr Decimal() = default;
    static Decimal fromDouble(double value);
    // Integers beyond 18 digits saturate at +-(10^18 - 1), as every result out of range does.
    static Decimal fromInt(std::int64_t value);
    // Parses "12.5", "-0.003", "1e-7" (C locale); returns false on anything else.
    static bool parse(const QString& text, Decimal& out);

    double toDouble() const;
    float toFloat() const { return static_cast<float>(toDouble()); }
    // Rounded half away from zero to `places` decimals (0..18) and written with exactly that many.
    QString toString(int places) const;

    bool isZero() const { return m_mantissa == 0; }

    friend Decimal operator+(Decimal a, Decimal b);
    friend Decimal operator-(Decimal a, Decimal b);
    friend Decimal operator*(Decimal a, Decimal b);
    // Division to 18 significant digits; division by zero gives zero (callers check first).
    friend Decimal operator/(Decimal a, Decimal b);
    friend bool operator==(Decimal a, Decimal b) { return compare(a, b) == 0; }
    friend bool operator<(Decimal a, Decimal b) { return compare(a, b) < 0; }
    friend bool operator>(Decimal a, Decimal b) { return compare(a, b) > 0; }
    friend bool operator<=(Decimal a, Decimal b) { return compare(a, b) <= 0; }
    friend bool operator>=(Decimal a, Decimal b) { return compare(a, b) >= 0; }

    static Decimal clamp(Decimal v, Decimal lo, Decimal hi) { return v < lo ? lo : (v > hi ? hi : v); }
    // Rounded half away from zero to `places` decimals.
    Decimal rounded(int places) const;

private:
    constexpr Decimal(std::int64_t mantissa, int scale) : m_mantissa(mantissa), m_scale(scale) {}
    static Decimal normalised(DecimalWide mantissa, int scale);
    static int compare(Decimal a, Decimal b);

    std::int64_t m_mantissa = 0;  // value = m_mantissa / 10^m_scale
    int m_scale = 0;              // 0..18
};

}  // namespace zem
