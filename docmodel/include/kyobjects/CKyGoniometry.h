// A luminous-intensity distribution read from an IES LM-63 photometric file (1986, 1991,
// 1995 and 2002 forms, and 2019 files read like 2002 ones; TILT=NONE or TILT=INCLUDE;
// photometric type C).
//
// Frame: type C. The polar axis points straight down (nadir); the vertical angle theta runs
// from 0 (down) to pi (up); the horizontal angle phi runs counter-clockwise seen from above
// from the luminaire's 0-degree plane (its +X axis). The stored table is always expanded to
// the full circle 0 ... 2 pi, whatever symmetry the file used. Intensities are candela with
// the file's candela multiplier, ballast factor and ballast-lamp factor applied, and (for a
// TILT=INCLUDE file) the tilt factor at tilt 0.
//
// Immutable once loaded; any thread may read it concurrently.
#pragma once

#include "KyVersion.h"

#include <string>
#include <string_view>
#include <vector>

class KY_EXPORT CKyGoniometry {
public:
    // Limits against hostile files.
    static constexpr int kMaxAngles = 1441;           // per axis
    static constexpr long long kMaxValues = 1 << 20;  // candela values in the table
    static constexpr long long kMaxFileBytes = 16 << 20;

    enum class Error {
        None,
        Unreadable,         // the file cannot be opened or is too large
        NotIes,             // not an LM-63 file (no TILT line)
        TiltFile,           // TILT=<file>: tilt data in a separate file is not supported
        Truncated,          // fewer numbers than the header promises
        BadNumber,          // a field is not a number, or NaN/infinite
        BadCounts,          // angle counts out of range or too many values
        BadAngles,          // angles not increasing or outside the ranges of type C
        UnsupportedType,    // photometric type A or B (only type C is read)
        NegativeIntensity,  // a negative candela value
    };

    CKyGoniometry() = default;

    // Parses the text of a photometric file. On failure returns false, sets Error and leaves
    // this object unchanged.
    bool Parse(std::string_view text);
    // Reads and parses a file (UTF-8 path).
    bool Load(const std::string& path);
    Error LastError() const { return m_Error; }
    static const char* ErrorText(Error error);

    bool IsValid() const { return !m_Candela.empty(); }

    // Candela in direction (theta, phi), radians, interpolated bilinearly; 0 outside the
    // measured vertical range.
    float Intensity(float theta, float phi) const;
    // Luminous flux the distribution emits, lumens (numerical integral over the sphere).
    float TotalLumens() const { return m_TotalLumens; }
    // Largest candela value of the table.
    float PeakCandela() const { return m_PeakCandela; }
    // Lumens the file states for its lamps (number of lamps x lumens per lamp), or -1 when the
    // file uses absolute photometry.
    float RatedLumens() const { return m_RatedLumens; }
    // Input watts stated by the file.
    float InputWatts() const { return m_InputWatts; }
    // Luminous opening in metres (width, length, height; negative values mean round shapes
    // as LM-63 defines them).
    float Width() const { return m_Width; }
    float Length() const { return m_Length; }
    float Height() const { return m_Height; }
    // The first line's version text ("IESNA:LM-63-2002", "IESNA91", "IES:LM-63-2019", or empty
    // for 1986).
    const std::string& Format() const { return m_Format; }

    // The table: vertical angles (radians, increasing), horizontal angles (radians,
    // increasing, first 0, last 2 pi) and candela values, horizontal-major:
    // Candela()[h * VerticalAngles().size() + v].
    const std::vector<float>& VerticalAngles() const { return m_Vertical; }
    const std::vector<float>& HorizontalAngles() const { return m_Horizontal; }
    const std::vector<float>& Candela() const { return m_Candela; }

private:
    Error m_Error = Error::None;
    std::string m_Format;
    std::vector<float> m_Vertical;
    std::vector<float> m_Horizontal;
    std::vector<float> m_Candela;
    float m_TotalLumens = 0.0f;
    float m_PeakCandela = 0.0f;
    float m_RatedLumens = 0.0f;
    float m_InputWatts = 0.0f;
    float m_Width = 0.0f;
    float m_Length = 0.0f;
    float m_Height = 0.0f;
};
