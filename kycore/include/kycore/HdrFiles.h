// The one unit of light in every HDR and EXR file the system reads and writes: a stored value of
// 1 stands for kFileWhiteLuminance cd/m^2 (Radiance's luminous efficacy of equal-energy white,
// 179 lm/W), and the files say so in their headers: Radiance files with an EXPOSURE of 1 (no
// scaling of the W/sr/m^2 that Radiance tools assume) and their primaries, OpenEXR files with
// the standard whiteLuminance attribute. Readers take the unit from the header, so a file
// another tool wrote in other units (an EXPOSURE, a whiteLuminance) still reads right.
#pragma once

#include "kycore/Result.h"

#include <filesystem>
#include <vector>

namespace kycore {

// cd/m^2 of a stored value of 1 in the files this system writes.
constexpr float kFileWhiteLuminance = 179.0f;

// Writes a Radiance RGBE file of linear values as stored (top row first, 3 floats per pixel)
// with the header above, through a temporary file beside the target renamed into place.
Result writeRadianceFile(const std::filesystem::path& path, int width, int height, const std::vector<float>& rgb);

// The product of the EXPOSURE lines of a Radiance file's header (1 without any, or when the
// file cannot be read); a stored value v stands for v / exposure * kFileWhiteLuminance cd/m^2.
float radianceExposure(const std::filesystem::path& path);
// The same, from the file's bytes already read.
float radianceExposure(const std::uint8_t* data, std::size_t size);

}  // namespace kycore
