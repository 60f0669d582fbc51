// Fuzzes the IES LM-63 parser: any input is either refused with an error or gives a
// distribution whose every query is finite and non-negative.
#include "kyobjects/CKyGoniometry.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CKyGoniometry g;
    const bool ok = g.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (ok != (g.LastError() == CKyGoniometry::Error::None) || ok != g.IsValid())
        std::abort();
    if (!ok)
        return 0;
    if (!std::isfinite(g.TotalLumens()) || g.TotalLumens() < 0.0f || !(g.PeakCandela() >= 0.0f))
        std::abort();
    if (g.Candela().size() != g.VerticalAngles().size() * g.HorizontalAngles().size())
        std::abort();
    for (float theta = -0.5f; theta < 3.7f; theta += 0.37f)
        for (float phi = -7.0f; phi < 7.0f; phi += 0.61f) {
            const float i = g.Intensity(theta, phi);
            if (!std::isfinite(i) || i < 0.0f || i > g.PeakCandela() * 1.0001f + 1e-6f)
                std::abort();
        }
    return 0;
}
