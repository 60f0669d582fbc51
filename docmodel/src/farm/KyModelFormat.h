// Inside the library: the constants model and view files share between their writer and reader
// (docs/formats.md, "Model and view files").
#pragma once

#include <cstdint>

namespace ky {

inline constexpr char kModelMagic[8] = {'Z', 'E', 'M', 'M', 'O', 'D', 'E', 'L'};
inline constexpr char kViewMagic[8] = {'Z', 'E', 'M', 'V', 'I', 'E', 'W', '\0'};
// Photometric files larger than this are not embedded (no IES file comes near it).
inline constexpr std::uintmax_t kMaxPhotometryBytes = 16u << 20;

}  // namespace ky
