/*
 * Decodes a PNG held in memory to 8-bit samples through libpng's simplified API. The first
 * overload reads the header, asks the caller's function for a buffer of the announced size and
 * decodes into it; the second supplies the picture's own sample vector as that buffer.
 */
#include "kycore/PngDecoder.h"

#include <png.h>

#include <cstring>

namespace kycore {

bool decodePng(const std::uint8_t* data, std::size_t length, const std::function<std::uint8_t*(const PngPicture&)>& buffer,
               std::string& error)
{
    png_image image;
    // libpng requires the structure zeroed, with the version set, before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, length)) {
        error = std::string("the PNG picture is damaged: ") + image.message;
        png_image_free(&image);
        return false;
    }
    // Keep the file's colour and alpha; always 8-bit sRGB.
    image.format &= PNG_FORMAT_FLAG_ALPHA | PNG_FORMAT_FLAG_COLOR;
    PngPicture size;
    size.width = int(image.width);
    size.height = int(image.height);
    size.channels = int(PNG_IMAGE_SAMPLE_CHANNELS(image.format));
    std::uint8_t* target = nullptr;
    try {
        target = buffer(size);
    } catch (const std::bad_alloc&) {
        target = nullptr;
    }
    // A null buffer, whether returned or caused by a failed allocation, ends the decode before any
    // row is read.
    if (!target) {
        png_image_free(&image);
        error = "the PNG picture is too large to decode";
        return false;
    }
    // A row stride of 0 means tightly packed rows, which matches the width x height x channels of
    // the buffer.
    if (!png_image_finish_read(&image, nullptr, target, 0, nullptr)) {
        error = std::string("the PNG picture is damaged: ") + image.message;
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    return true;
}

bool decodePng(const std::uint8_t* data, std::size_t length, PngPicture& out, std::string& error)
{
    PngPicture picture;
    const bool ok = decodePng(data, length, [&picture](const PngPicture& size) {
        picture = size;
        picture.samples.resize(std::size_t(size.width) * std::size_t(size.height) * std::size_t(size.channels));
        return picture.samples.data();
    }, error);
    // A failed decode leaves out untouched.
    if (ok)
        out = std::move(picture);
    return ok;
}

}  // namespace kycore
