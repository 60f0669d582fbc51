// PNG decoding straight through libpng's simplified reader, which reports damaged files
// without leaving allocations behind (the general picture path loses a little memory on every
// truncated PNG). Any thread; no state. The caller has checked the headers with probePicture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kycore {

struct PngPicture {
    int width = 0;
    int height = 0;
    int channels = 0;                  // 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
    std::vector<std::uint8_t> samples; // 8-bit sRGB, rows from the top, alpha not premultiplied
};

// Decodes a PNG held in memory, 16-bit samples reduced to 8 bits. False with a sentence in
// error (and out unchanged) when the file is damaged or truncated.
bool decodePng(const std::uint8_t* data, std::size_t length, PngPicture& out, std::string& error);
// The same into storage of the caller's: buffer is called once with the picture's size (samples
// empty) and returns where width x height x channels bytes go, or null to refuse.
bool decodePng(const std::uint8_t* data, std::size_t length, const std::function<std::uint8_t*(const PngPicture&)>& buffer,
               std::string& error);

}  // namespace kycore
