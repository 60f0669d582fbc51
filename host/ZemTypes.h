// The few plain types that cross the boundary between the host plug-in and this library.
// Self-contained on purpose: a host compiles against these headers without Qt.
#pragma once

#include <cstdint>

// Text across the boundary is UTF-16, zero-terminated.
using ZChar = char16_t;

// Booleans across the boundary are 32-bit integers: 0 false, anything else true.
using ZBool = std::int32_t;

// An opaque window handle. In this system it carries a QWidget*; see WindowWrapper.
using HWND = void*;

// Fixed text buffer sizes in characters, terminator included.
namespace zem {
inline constexpr int kNameChars = 256;
inline constexpr int kPathChars = 260;
inline constexpr int kFarmChars = 512;
}  // namespace zem

#if defined(__GNUC__)
#define ZEM_EXPORT __attribute__((visibility("default")))
#else
#define ZEM_EXPORT
#endif
