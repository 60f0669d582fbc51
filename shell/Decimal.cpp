/*
 * Implements decimal arithmetic on a 64-bit mantissa and a scale, the value being mantissa /
 * 10^scale. Parsing, rounding and the operators compute in the wider DecimalWide and pass the
 * result to normalised, which brings it back to 18 digits, rounds or saturates it and strips
 * trailing zeros. Doubles enter as text through parse, and toString pads back the zeros that
 * normalised removed.
 */
#include "Decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zem {

namespace {

// The largest 18-digit number fits in a signed 64-bit mantissa, and the product of two such
// mantissas has at most 36 digits, which still fits in 128 bits.
constexpr int kMaxDigits = 18;
constexpr int kMaxScale = 18;

DecimalWide pow10(int n) {
    DecimalWide p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

DecimalWide abs128(DecimalWide v) { return v < 0 ? -v : v; }

// Zero counts as no digits, so leading zeros in parse do not use up the digit allowance.
int digits(DecimalWide v) {
    v = abs128(v);
    int n = 0;
    while (v > 0) {
        v /= 10;
        ++n;
    }
    return n;
}

// Divides by 10^n, rounding half away from zero.
DecimalWide dropDigits(DecimalWide v, int n) {
    if (n <= 0) return v;
    const DecimalWide p = pow10(n);
    DecimalWide q = v / p;
    // Division truncates toward zero and the remainder takes the dividend's sign, hence abs128.
    // For -125 and n = 1, q is -12 and r is 5, so the result is -13.
    const DecimalWide r = abs128(v % p);
    if (2 * r >= p) q += v < 0 ? -1 : 1;
    return q;
}

}  // namespace

Decimal Decimal::normalised(DecimalWide mantissa, int scale) {
    // Keep at most 18 significant digits and a scale within 0..18; beyond 18 integer digits the
    // value saturates at the largest magnitude with its sign.
    if (mantissa == 0) return Decimal();
    const DecimalWide limit = pow10(kMaxDigits) - 1;
    const auto saturated = [&] { return Decimal(static_cast<std::int64_t>(mantissa < 0 ? -limit : limit), 0); };
    if (scale < 0) {
        // Checked before multiplying so that pow10 and the product stay in range. Mantissa 12 with
        // scale -3 needs 5 digits and becomes 12000.
        if (digits(mantissa) - scale > kMaxDigits) return saturated();
        mantissa *= pow10(-scale);
        scale = 0;
    }
    const int excess = std::max({digits(mantissa) - kMaxDigits, scale - kMaxScale, 0});
    // Only fractional digits may be dropped. A 20-digit mantissa with scale 1 has an excess of 2,
    // which would cut into the integer part, so it saturates.
    if (excess > scale) return saturated();
    if (excess > 0) {
        // Digits beyond the 38 a 128-bit value holds round to zero in one step.
        mantissa = excess > 38 ? 0 : dropDigits(mantissa, excess);
        scale -= excess;
        if (digits(mantissa) > kMaxDigits) {  // rounding carried into a new digit
            if (scale == 0) return saturated();
            // 9999999999999999995 with scale 3 loses one digit and carries to 10^18, which has 19
            // digits; dropping one more leaves 10^17 with scale 1.
            mantissa = dropDigits(mantissa, 1);
            --scale;
        }
    }
    // Rounding can leave nothing, and zero must have a single form.
    if (mantissa == 0) return Decimal();
    // Strip trailing zeros so equal values compare and print alike.
    while (scale > 0 && mantissa % 10 == 0) {
        mantissa /= 10;
        --scale;
    }
    return Decimal(static_cast<std::int64_t>(mantissa), scale);
}

Decimal Decimal::fromDouble(double value) {
    if (!std::isfinite(value) || value == 0.0) return Decimal();
    char buffer[40];
    // Fifteen digits hide binary noise: 0.1 + 0.2 prints as 3.00000000000000e-01 and is parsed as
    // 0.3.
    std::snprintf(buffer, sizeof buffer, "%.14e", value);  // 15 significant digits
    Decimal d;
    parse(QString::fromLatin1(buffer), d);
    return d;
}

bool Decimal::parse(const QString& input, Decimal& out) {
    const QString text = input.trimmed();
    if (text.isEmpty()) return false;
    int i = 0;
    bool negative = false;
    if (text[i] == u'+' || text[i] == u'-') negative = text[i++] == u'-';
    DecimalWide mantissa = 0;
    int scale = 0;
    int dropped = 0;  // integer digits beyond what we keep
    bool any = false, point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9') break;
        any = true;
        // Up to 20 digits are gathered, two more than are kept, so that normalised has something
        // to round. Later fractional digits are ignored; later integer digits are counted to
        // preserve the magnitude.
        if (digits(mantissa) < kMaxDigits + 2) {
            mantissa = mantissa * 10 + (c.unicode() - u'0');
            if (point) ++scale;
        } else if (!point) {
            ++dropped;
        }
    }
    if (!any) return false;
    int exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        bool ok = false;
        exponent = text.mid(i + 1).toInt(&ok);
        if (!ok || std::abs(exponent) > 40) return false;
        i = static_cast<int>(text.size());
    }
    if (i != text.size()) return false;
    // "1.25e3" has mantissa 125 and scale 2, which becomes -1, and normalised turns that into
    // 1250.
    scale -= exponent + dropped;
    if (negative) mantissa = -mantissa;
    if (scale > kMaxScale + kMaxDigits) {
        out = Decimal();
        return true;
    }
    // Text such as "1e19" is refused here, and out keeps its former value, as it does on the other
    // failures.
    if (scale < -kMaxDigits) return false;
    out = normalised(mantissa, scale);
    return true;
}

double Decimal::toDouble() const {
    return static_cast<double>(m_mantissa) / static_cast<double>(pow10(m_scale));
}

Decimal Decimal::fromInt(std::int64_t value) { return normalised(value, 0); }

Decimal Decimal::rounded(int places) const {
    places = std::clamp(places, 0, kMaxScale);
    // Already short enough; zeros are not appended, since that would undo the normalised form.
    if (m_scale <= places) return *this;
    return normalised(dropDigits(m_mantissa, m_scale - places), places);
}

QString Decimal::toString(int places) const {
    places = std::clamp(places, 0, kMaxScale);
    const Decimal r = rounded(places);
    DecimalWide m = r.m_mantissa;
    // Restores stripped zeros: 2 with two places becomes 200 and is written "2.00".
    for (int s = r.m_scale; s < places; ++s) m *= 10;
    // The sign is taken after rounding, so -0.004 with two places gives "0.00" without a minus.
    const bool negative = m < 0;
    // Up to 36 digits: more than a 64-bit number holds, so written digit by digit.
    QString digitsText;
    for (DecimalWide rest = abs128(m); rest > 0; rest /= 10)
        digitsText.prepend(QChar(static_cast<char16_t>(u'0' + static_cast<int>(rest % 10))));
    if (digitsText.isEmpty()) digitsText = QStringLiteral("0");
    if (places > 0) {
        while (digitsText.size() <= places) digitsText.prepend(u'0');
        // The padding above guarantees a digit before the point: 5 becomes "005" and then "0.05".
        digitsText.insert(digitsText.size() - places, u'.');
    }
    return negative ? u'-' + digitsText : digitsText;
}

int Decimal::compare(Decimal a, Decimal b) {
    // Both mantissas are brought to the larger scale; at most 36 digits result, so neither product
    // overflows.
    const int scale = std::max(a.m_scale, b.m_scale);
    const DecimalWide x = static_cast<DecimalWide>(a.m_mantissa) * pow10(scale - a.m_scale);
    const DecimalWide y = static_cast<DecimalWide>(b.m_mantissa) * pow10(scale - b.m_scale);
    return x < y ? -1 : (x > y ? 1 : 0);
}

Decimal operator+(Decimal a, Decimal b) {
    // 1.5 + 0.25 is added as 150 + 25 at scale 2, giving 1.75.
    const int scale = std::max(a.m_scale, b.m_scale);
    return Decimal::normalised(static_cast<DecimalWide>(a.m_mantissa) * pow10(scale - a.m_scale) +
                                   static_cast<DecimalWide>(b.m_mantissa) * pow10(scale - b.m_scale),
                               scale);
}

Decimal operator-(Decimal a, Decimal b) { return a + Decimal(-b.m_mantissa, b.m_scale); }

Decimal operator*(Decimal a, Decimal b) {
    return Decimal::normalised(static_cast<DecimalWide>(a.m_mantissa) * b.m_mantissa, a.m_scale + b.m_scale);
}

Decimal operator/(Decimal a, Decimal b) {
    // Dividing by zero gives zero, not an error.
    if (b.m_mantissa == 0 || a.m_mantissa == 0) return Decimal();
    // Scale the dividend up so the quotient carries 18 significant digits plus one for rounding.
    DecimalWide num = a.m_mantissa;
    int scale = a.m_scale - b.m_scale;
    // The first limit keeps the dividend within 128 bits. For 2 / 3 it grows to 2 * 10^19 at scale
    // 19; the quotient rounds to 6666666666666666667 and normalised shortens it to 18 digits.
    while (digits(num) < 37 - 1 && digits(num) - digits(b.m_mantissa) < kMaxDigits + 1) {
        num *= 10;
        ++scale;
    }
    DecimalWide q = num / b.m_mantissa;
    const DecimalWide r = abs128(num % b.m_mantissa);
    if (2 * r >= abs128(b.m_mantissa)) q += ((num < 0) != (b.m_mantissa < 0)) ? -1 : 1;
    return Decimal::normalised(q, scale);
}

}  // namespace zem
