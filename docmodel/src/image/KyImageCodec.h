// Picture decoding and file helpers shared by image maps, HDR images and the material file.
// Internal to KyObjects. Pure functions; any thread.
#pragma once

#include "kyobjects/CKyImagePixels.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kyimg {

enum class ReadStatus { Ok, CannotRead, TooLarge };
// Reads a whole regular file of at most maxBytes bytes (devices and pipes cannot be read).
ReadStatus readFile(const std::filesystem::path& path, std::size_t maxBytes, std::vector<std::uint8_t>& out);

// Writes bytes to a temporary file in the target's folder, flushes it and renames it over the
// target. False (and the target untouched) on any failure.
bool writeFileAtomically(const std::filesystem::path& target, const void* data, std::size_t length);
// Gives a finished temporary file the permissions of the target it replaces (0644 for a new
// target) and renames it into place; on failure removes it. True when renamed.
bool replaceWithTemp(const std::filesystem::path& temp, const std::filesystem::path& target);
// A fresh temporary file name beside the target (the file is created empty, mode 0600).
bool makeTempBeside(const std::filesystem::path& target, std::filesystem::path& temp);

// The OpenImageIO format name of a picture from its first bytes ("png", "jpeg", "gif", "bmp",
// "tiff", "hdr", "openexr", "psd"), or from the file name's extension for formats without a
// signature ("targa"); empty when unknown.
std::string pictureFormat(const std::uint8_t* data, std::size_t length, std::string_view fileName);
// The usual file extension of an OpenImageIO format name ("jpeg" -> "jpg").
std::string extensionOf(std::string_view format);

struct Decoded {
    int result = 0; // CKyImageMap::LoadResult
    std::shared_ptr<const CKyImagePixels> pixels;
    std::string format; // OpenImageIO format name
    std::string message; // why the picture was refused (empty when loaded)
};
// Decodes the first picture of file bytes held in memory. 8-bit integer pictures keep 8 bits,
// deeper integer pictures are reduced to 8 bits, half and float pictures are kept as floats.
// The headers are checked against CKyImagePixels limits before anything is allocated, and no
// decoder's exception leaves the function: every fault becomes a refusal with a message.
Decoded decode(const std::uint8_t* data, std::size_t length, std::string_view fileName);

// sRGB <-> linear for values 0..1.
float srgbToLinear(float v);
float linearToSrgb(float v);
// Linear value of an 8-bit sRGB sample.
float srgbByteToLinear(std::uint8_t v);

// 64-bit FNV-1a of a byte range (names cache files by content).
std::uint64_t hashBytes(const std::uint8_t* data, std::size_t length);

} // namespace kyimg
