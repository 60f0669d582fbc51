// Text helpers of the document model: UTF-16 text in fixed buffers, UTF-8 and file paths.
// Pure functions, callable from any thread.
#pragma once

#include "KyVersion.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Text across the library's interface is UTF-16, zero-terminated.
using KyChar = char16_t;

// Fixed text buffer sizes in characters, terminator included.
inline constexpr int kKyNameChars = 256;  // names, automatic-save paths, preset names
inline constexpr int kKyPathChars = 260;  // file paths
inline constexpr int kKyFarmChars = 512;  // the render-farm folder

namespace ky {

// The text in a buffer of `size` characters: up to the first terminator, never past the buffer.
KY_EXPORT std::u16string_view textOf(const KyChar* buffer, int size);

// Length of a zero-terminated text, looking at no more than `limit` characters.
KY_EXPORT std::size_t boundedLength(const KyChar* text, std::size_t limit);

// Copies `text` into `buffer` (size characters, terminator included). When it does not fit,
// nothing is written and false is returned.
KY_EXPORT bool copyText(std::u16string_view text, KyChar* buffer, int size);

// Copies as much of `text` as fits (size - 1 characters) and terminates it; returns false when
// the text had to be cut.
KY_EXPORT bool copyTextCut(std::u16string_view text, KyChar* buffer, int size);

// UTF-16 <-> UTF-8. Unpaired surrogates and invalid UTF-8 become U+FFFD.
KY_EXPORT std::string toUtf8(std::u16string_view text);
KY_EXPORT std::u16string fromUtf8(std::string_view text);
// Invalid UTF-8 yields false and leaves `out` unchanged.
KY_EXPORT bool fromUtf8Exact(std::string_view text, std::u16string& out);

// A file-system path from UTF-16 text (UTF-8 on this platform) and back.
KY_EXPORT std::filesystem::path toPath(std::u16string_view text);
KY_EXPORT std::u16string fromPath(const std::filesystem::path& path);

}  // namespace ky
