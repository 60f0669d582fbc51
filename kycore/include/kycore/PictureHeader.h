// What a picture file says about itself before it is decoded: its format from its first bytes
// and the size of every raster the decoder would allocate, read from the headers alone. A
// decoder is only started once probePicture has accepted the file, so a file of a few bytes
// that claims a giant raster is refused before any pixel is allocated. Any thread; no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kycore {

// The OpenImageIO format name from the first bytes ("png", "jpeg", "gif", "bmp", "tiff", "hdr",
// "openexr", "psd"), or from the file name's extension for formats without a signature
// ("targa"); empty when unknown.
std::string pictureFormat(const std::uint8_t* data, std::size_t length, std::string_view fileName);

struct PictureLimits {
    long long maxSide = 32768;                      // pixels per side of any raster
    std::uint64_t maxBytes = std::uint64_t(1) << 30; // working bytes of all rasters together
};

struct PictureHeader {
    long long width = 0;
    long long height = 0;
    int channels = 0;
    std::uint64_t workingBytes = 0; // what decoding holds at most, as far as the headers tell
};

// Reads the headers of a picture of the given format. False, with a sentence in error, when
// they are damaged or describe a raster beyond the limits.
bool probePicture(const std::uint8_t* data, std::size_t length, std::string_view format, const PictureLimits& limits,
                  PictureHeader& header, std::string& error);

}  // namespace kycore
