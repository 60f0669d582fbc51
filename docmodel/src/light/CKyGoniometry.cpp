/*
 * Reads IES LM-63 photometric text and answers how strong the light is in a given direction. Load
 * fetches the bytes and hands them to Parse, which walks the header up to the TILT line, pulls the
 * rest as a stream of numbers, checks them, unfolds the horizontal symmetry to a full circle and
 * scales the candela table. Results are built in locals and moved into the members after the last
 * check, so a failed parse sets m_Error and leaves the earlier data in place. Intensity
 * interpolates in that table, whose angles are in radians.
 */
#include "kyobjects/CKyGoniometry.h"

#include "kycore/InputFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <utility>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr int kMaxHeaderLines = 100000;

// Numbers after the TILT line: separated by blanks, line breaks or commas.
class NumberStream {
public:
    // Holds a view and no copy: the text must outlive the stream.
    explicit NumberStream(std::string_view text) : m_Text(text) {}

    // nullopt at the end of the text; sets bad when a token is not a finite number.
    std::optional<double> next(bool& bad)
    {
        while (m_Pos < m_Text.size() && (std::isspace(static_cast<unsigned char>(m_Text[m_Pos])) || m_Text[m_Pos] == ','))
            ++m_Pos;
        if (m_Pos >= m_Text.size())
            return std::nullopt;
        std::size_t end = m_Pos;
        while (end < m_Text.size() && !std::isspace(static_cast<unsigned char>(m_Text[end])) && m_Text[end] != ',')
            ++end;
        // strtod needs a terminated string, which a view does not promise, so the token is copied
        // out first.
        std::string token(m_Text.substr(m_Pos, end - m_Pos));
        m_Pos = end;
        if (token.size() > 64) {
            bad = true;
            return std::nullopt;
        }
        char* stop = nullptr;
        const double v = std::strtod(token.c_str(), &stop);
        // The whole token must be used up: 12.5 passes, 12.5x stops at the x and is bad. So are
        // inf and nan, which strtod itself accepts.
        if (stop == token.c_str() || *stop != '\0' || !std::isfinite(v)) {
            bad = true;
            return std::nullopt;
        }
        return v;
    }

private:
    std::string_view m_Text;
    std::size_t m_Pos = 0;
};

// Counts arrive as doubles like the other values. 3.0 passes and 2.5 does not; callers test the
// range before they cast to an integer.
bool isCount(double v, long long lo, long long hi)
{
    return v == std::floor(v) && v >= double(lo) && v <= double(hi);
}

std::string trimmed(std::string_view s)
{
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return std::string(s.substr(a, b - a));
}

std::string upper(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Integral over [a, b] of I(theta) sin(theta), I linear from ia to ib.
double segmentFlux(double a, double b, double ia, double ib)
{
    // Integration by parts: the constant term gives ia (cos a - cos b), the slope term -(b - a)
    // cos b + sin b - sin a. A constant 100 from 0 to pi yields 100 * 2 = 200.
    const double base = ia * (std::cos(a) - std::cos(b));
    if (b - a <= 0.0)
        return 0.0;
    const double slope = (ib - ia) / (b - a);
    return base + slope * (-(b - a) * std::cos(b) + std::sin(b) - std::sin(a));
}

}  // namespace

const char* CKyGoniometry::ErrorText(Error error)
{
    switch (error) {
    case Error::None: return "no error";
    case Error::Unreadable: return "the file cannot be read or is too large";
    case Error::NotIes: return "not an IES LM-63 photometric file (no TILT line)";
    case Error::TiltFile: return "tilt data in a separate file is not supported";
    case Error::Truncated: return "the file ends before all its values";
    case Error::BadNumber: return "a value is not a valid number";
    case Error::BadCounts: return "angle or lamp counts out of range";
    case Error::BadAngles: return "angles out of order or out of range";
    case Error::UnsupportedType: return "photometric types A and B are not supported (only type C)";
    case Error::NegativeIntensity: return "a candela value is negative";
    }
    return "unknown error";
}

bool CKyGoniometry::Load(const std::string& path)
{
    // A light's file name comes from the drawing: a pipe or device there must not block.
    std::string bytes;
    if (kycore::readInputFile(path, static_cast<std::size_t>(kMaxFileBytes), bytes) != kycore::InputStatus::Ok) {
        m_Error = Error::Unreadable;
        return false;
    }
    return Parse(bytes);
}

bool CKyGoniometry::Parse(std::string_view text)
{
    if (static_cast<long long>(text.size()) > kMaxFileBytes) {
        m_Error = Error::Unreadable;
        return false;
    }
    // Touches m_Error alone, so the photometric members still describe the last text that parsed.
    auto fail = [this](Error e) {
        m_Error = e;
        return false;
    };

    // Header: an optional version line, keyword and text lines, then TILT=.
    std::size_t pos = 0;
    std::string format;
    bool tiltInclude = false;
    bool foundTilt = false;
    for (int line = 0; line < kMaxHeaderLines && pos < text.size(); ++line) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string content = trimmed(text.substr(pos, end - pos));
        pos = end + 1;
        // rfind(x, 0) == 0 tests for a prefix. When the first line does not start with IES, format
        // stays empty, which counts in the choice of the lamp factor below.
        if (line == 0 && upper(content).rfind("IES", 0) == 0 && upper(content).rfind("TILT", 0) != 0)
            format = content;
        const std::string up = upper(content);
        // The first line that starts with TILT ends the header. NONE and INCLUDE match in either
        // case; another value is taken as the name of a tilt file.
        if (up.rfind("TILT", 0) == 0) {
            const std::size_t eq = content.find('=');
            if (eq == std::string::npos)
                return fail(Error::NotIes);
            const std::string value = upper(trimmed(std::string_view(content).substr(eq + 1)));
            if (value == "NONE")
                tiltInclude = false;
            else if (value == "INCLUDE")
                tiltInclude = true;
            else
                return fail(Error::TiltFile);
            foundTilt = true;
            break;
        }
    }
    if (!foundTilt)
        return fail(Error::NotIes);
    // pos is one past the size when the TILT line ends the text without a line break, and substr
    // would throw. Clamped, the stream is empty and the result is Truncated.
    if (pos > text.size())
        pos = text.size();

    NumberStream numbers(text.substr(pos));
    bool bad = false;
    auto read = [&](double& v) -> bool {
        const auto n = numbers.next(bad);
        if (!n)
            return false;
        v = *n;
        return true;
    };
    // A failed read has two causes, a malformed token or the end of the text; bad tells them
    // apart.
    auto readFailure = [&]() { return bad ? Error::BadNumber : Error::Truncated; };

    double tiltFactor = 1.0;
    if (tiltInclude) {
        double geometry = 0, count = 0;
        if (!read(geometry) || !read(count))
            return fail(readFailure());
        // Checked before the vectors are sized, since count comes from the file.
        if (!isCount(geometry, 1, 3) || !isCount(count, 1, kMaxAngles))
            return fail(Error::BadCounts);
        const auto n = static_cast<std::size_t>(count);
        std::vector<double> angles(n), factors(n);
        for (auto& a : angles)
            if (!read(a))
                return fail(readFailure());
        for (auto& f : factors)
            if (!read(f))
                return fail(readFailure());
        for (std::size_t i = 0; i < n; ++i) {
            if (angles[i] < -90.0 || angles[i] > 180.0 || (i > 0 && angles[i] <= angles[i - 1]))
                return fail(Error::BadAngles);
            if (factors[i] < 0.0)
                return fail(Error::NegativeIntensity);
        }
        // The luminaire is used as measured: the factor at tilt 0.
        if (0.0 <= angles.front()) {
            tiltFactor = factors.front();
        } else if (0.0 >= angles.back()) {
            tiltFactor = factors.back();
        } else {
            // The first angle is below 0 and the last above it, so the loop stops inside the
            // array. Angles -10 and 10 with factors 0.8 and 1.0 give t = 10 / 20 = 0.5 and a
            // factor of 0.9.
            std::size_t k = 1;
            while (angles[k] < 0.0)
                ++k;
            const double t = (0.0 - angles[k - 1]) / (angles[k] - angles[k - 1]);
            tiltFactor = factors[k - 1] + t * (factors[k] - factors[k - 1]);
        }
    }

    double head[13];
    for (double& v : head)
        if (!read(v))
            return fail(readFailure());
    const double lamps = head[0], lumensPerLamp = head[1], multiplier = head[2];
    const double nV = head[3], nH = head[4], type = head[5], units = head[6];
    const double width = head[7], length = head[8], height = head[9];
    const double ballast = head[10], ballastLamp = head[11], watts = head[12];
    if (!isCount(lamps, 0, 100000) || !isCount(nV, 1, kMaxAngles) || !isCount(nH, 1, kMaxAngles))
        return fail(Error::BadCounts);
    // Each count may keep to its own limit while the product is still too large for the table.
    if (static_cast<long long>(nV) * static_cast<long long>(nH) > kMaxValues)
        return fail(Error::BadCounts);
    if (!isCount(type, 1, 3) || !isCount(units, 1, 2))
        return fail(Error::BadCounts);
    if (type != 1.0)
        return fail(Error::UnsupportedType);
    // Zero passes: a zero multiplier gives a dark table, while a zero ballast factor is taken as 1
    // below.
    if (multiplier < 0.0 || ballast < 0.0)
        return fail(Error::BadNumber);

    const auto countV = static_cast<std::size_t>(nV);
    const auto countH = static_cast<std::size_t>(nH);
    std::vector<double> vert(countV), horiz(countH);
    for (auto& a : vert)
        if (!read(a))
            return fail(readFailure());
    for (auto& a : horiz)
        if (!read(a))
            return fail(readFailure());
    // One block of countV values per horizontal angle: plane h, vertical angle v is at h * countV
    // + v.
    std::vector<double> cd(countV * countH);
    for (auto& c : cd)
        if (!read(c))
            return fail(readFailure());

    // Strictly ascending, so equal neighbours fail too. The binary search in Intensity relies on
    // this order.
    for (std::size_t i = 0; i < countV; ++i)
        if (vert[i] < 0.0 || vert[i] > 180.0 || (i > 0 && vert[i] <= vert[i - 1]))
            return fail(Error::BadAngles);
    for (std::size_t i = 0; i < countH; ++i)
        if (horiz[i] < 0.0 || horiz[i] > 360.0 || (i > 0 && horiz[i] <= horiz[i - 1]))
            return fail(Error::BadAngles);
    for (double c : cd)
        if (c < 0.0)
            return fail(Error::NegativeIntensity);

    // Horizontal symmetry -> (angle in degrees, source column) over the full circle.
    std::vector<std::pair<double, std::size_t>> columns;
    const double first = horiz.front(), last = horiz.back();
    auto add = [&](double angle, std::size_t src) { columns.emplace_back(angle, src); };
    if (countH == 1) {
        if (first != 0.0)
            return fail(Error::BadAngles);
        add(0.0, 0);
    } else if (first == 0.0 && last == 90.0) {
        // Quadrant data is mirrored into four: 30 gives 30, 150, 210 and 330. Angles on a mirror
        // axis come out twice, as 90 does from 90 and 180 - 90, and are merged after the sort.
        for (std::size_t i = 0; i < countH; ++i) {
            add(horiz[i], i);
            add(180.0 - horiz[i], i);
            add(180.0 + horiz[i], i);
            add(360.0 - horiz[i], i);
        }
    } else if (first == 0.0 && last == 180.0) {
        for (std::size_t i = 0; i < countH; ++i) {
            add(horiz[i], i);
            add(360.0 - horiz[i], i);
        }
    } else if (first == 90.0 && last == 270.0) {
        for (std::size_t i = 0; i < countH; ++i) {
            add(horiz[i], i);
            // Mirrors across the 90-270 plane within the range 0 to 360: 100 gives 80, 200 gives
            // 340 and 180 gives 0.
            const double m = horiz[i] <= 180.0 ? 180.0 - horiz[i] : 540.0 - horiz[i];
            add(m, i);
        }
    } else if (first == 0.0 && last > 180.0) {
        for (std::size_t i = 0; i < countH; ++i)
            add(horiz[i], i);
    } else {
        return fail(Error::BadAngles);
    }
    std::sort(columns.begin(), columns.end(),
              [](const auto& a, const auto& b) { return a.first < b.first || (a.first == b.first && a.second < b.second); });
    columns.erase(std::unique(columns.begin(), columns.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                  columns.end());
    // Catches data from 90 to 270 without a column at 180, the one whose mirror image is 0.
    if (columns.front().first != 0.0)
        return fail(Error::BadAngles);
    // Closes the circle with the column at 0, so that an angle after the last plane has a
    // neighbour on both sides. Data from 0 to 345 gains 360 here; data ending at 360 keeps its own
    // column.
    if (columns.back().first != 360.0)
        columns.emplace_back(360.0, columns.front().second);

    // The second factor is the ballast-lamp photometric factor in 1986, 1991 and 1995 files;
    // 2002 keeps it for future use and 2019 uses it for the file generation type.
    const std::string version = upper(format);
    const bool lampFactor = version.empty() || version == "IESNA91" || version.find("1995") != std::string::npos;
    const double factorLamp = (lampFactor && ballastLamp > 0.0) ? ballastLamp : 1.0;
    // Applied once here, so Intensity needs no factors. Multiplier 2, ballast 0.95, lamp factor 1
    // and tilt 0.9 give 1.71.
    const double scale = multiplier * (ballast > 0.0 ? ballast : 1.0) * factorLamp * tiltFactor;

    std::vector<float> vOut(countV), hOut(columns.size()), cOut(columns.size() * countV);
    for (std::size_t i = 0; i < countV; ++i)
        vOut[i] = static_cast<float>(vert[i] * kDeg);
    double peak = 0.0;
    for (std::size_t h = 0; h < columns.size(); ++h) {
        hOut[h] = static_cast<float>(columns[h].first * kDeg);
        for (std::size_t v = 0; v < countV; ++v) {
            // Mirrored planes read the same source block through their second member.
            const double value = cd[columns[h].second * countV + v] * scale;
            if (!std::isfinite(value))
                return fail(Error::BadNumber);
            peak = std::max(peak, value);
            cOut[h * countV + v] = static_cast<float>(value);
        }
    }

    // Flux: exact integral of the linearly interpolated intensity over theta, trapezoid over phi.
    std::vector<double> zonal(columns.size(), 0.0);
    for (std::size_t h = 0; h < columns.size(); ++h)
        for (std::size_t v = 0; v + 1 < countV; ++v)
            zonal[h] += segmentFlux(vert[v] * kDeg, vert[v + 1] * kDeg, cOut[h * countV + v], cOut[h * countV + v + 1]);
    double flux = 0.0;
    // A uniform 100 cd from 0 to 180 degrees has zonal 200 on the planes 0 and 360, so the flux is
    // 200 * 2 pi, about 1257 lm.
    for (std::size_t h = 0; h + 1 < columns.size(); ++h)
        flux += 0.5 * (zonal[h] + zonal[h + 1]) * (columns[h + 1].first - columns[h].first) * kDeg;
    if (!std::isfinite(flux) || flux > double(std::numeric_limits<float>::max()))
        return fail(Error::BadNumber);

    // Units 1 are feet, 2 are metres: a width of 2 ft is stored as 0.6096.
    const double toMeters = units == 1.0 ? 0.3048 : 1.0;
    m_Error = Error::None;
    m_Format = format;
    m_Vertical = std::move(vOut);
    m_Horizontal = std::move(hOut);
    m_Candela = std::move(cOut);
    m_TotalLumens = static_cast<float>(flux);
    m_PeakCandela = static_cast<float>(peak);
    // A negative lumen value, the LM-63 mark of absolute photometry, is stored as exactly -1.
    // Otherwise 2 lamps of 1200 lm give 2400.
    m_RatedLumens = lumensPerLamp < 0.0 ? -1.0f : static_cast<float>(lamps * lumensPerLamp);
    m_InputWatts = static_cast<float>(watts);
    m_Width = static_cast<float>(width * toMeters);
    m_Length = static_cast<float>(length * toMeters);
    m_Height = static_cast<float>(height * toMeters);
    return true;
}

float CKyGoniometry::Intensity(float theta, float phi) const
{
    if (m_Candela.empty() || !std::isfinite(theta) || !std::isfinite(phi))
        return 0.0f;
    const std::size_t nV = m_Vertical.size();
    // Directions outside the measured range are dark: with data from 0 to 90 degrees, a theta
    // beyond pi / 2 gives 0 and not the last value.
    if (theta < m_Vertical.front() || theta > m_Vertical.back())
        return 0.0f;
    constexpr float kTwoPi = 6.28318530718f;
    // fmod keeps the sign of phi, so a negative remainder is raised by a full turn: -pi / 2
    // becomes 3 pi / 2.
    float p = std::fmod(phi, kTwoPi);
    if (p < 0.0f)
        p += kTwoPi;
    auto locate = [](const std::vector<float>& axis, float x, std::size_t& i, float& t) {
        if (axis.size() == 1) {
            i = 0;
            t = 0.0f;
            return;
        }
        // Finds the cell i, i + 1 around x and the fraction t within it. On the axis 0, 0.5, 1 an
        // x of 0.75 gives i = 1, t = 0.5. At x = 1 upper_bound returns the end; the clamp brings
        // hi back to 2, so i = 1 and t = 1.
        auto it = std::upper_bound(axis.begin(), axis.end(), x);
        std::size_t hi = static_cast<std::size_t>(it - axis.begin());
        hi = std::clamp<std::size_t>(hi, 1, axis.size() - 1);
        i = hi - 1;
        const float span = axis[hi] - axis[i];
        t = span > 0.0f ? std::clamp((x - axis[i]) / span, 0.0f, 1.0f) : 0.0f;
    };
    std::size_t vi, hi;
    float vt, ht;
    locate(m_Vertical, theta, vi, vt);
    locate(m_Horizontal, p, hi, ht);
    // A lone vertical angle has no neighbour, so both corners use the same row.
    const std::size_t vj = nV == 1 ? vi : vi + 1;
    const std::size_t hj = m_Horizontal.size() == 1 ? hi : hi + 1;
    // Bilinear: along theta in each of the two planes, then along phi between the results.
    const float a = m_Candela[hi * nV + vi] * (1 - vt) + m_Candela[hi * nV + vj] * vt;
    const float b = m_Candela[hj * nV + vi] * (1 - vt) + m_Candela[hj * nV + vj] * vt;
    return a * (1 - ht) + b * ht;
}
