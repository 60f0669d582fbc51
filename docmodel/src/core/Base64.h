// Base64 (RFC 4648, the standard alphabet with padding) for the bytes that the XML files embed:
// pictures and thumbnails in material files, photometric data in model files. Inside the
// library; pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ky {

// The text of the bytes; with lineChars > 0 (a multiple of four), a line break follows every
// lineChars characters.
std::string base64Encode(const void* data, std::size_t length, std::size_t lineChars = 0);

// Strict: the alphabet and final padding only, and where lineBreaks allows, spaces, tabs and
// line breaks between them. False (out unchanged) on anything else or on more than maxBytes
// bytes.
bool base64Decode(std::string_view text, std::size_t maxBytes, bool lineBreaks, std::vector<std::uint8_t>& out);

}  // namespace ky
