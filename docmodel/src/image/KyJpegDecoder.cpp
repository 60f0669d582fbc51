/*
 * Decodes one in-memory JPEG through libjpeg into a CKyImagePixels object. decodeJpeg owns the
 * libjpeg state, the error record and the sample buffer, and decodeInto makes the calls that can
 * fail. A fatal libjpeg error jumps back into decodeInto, while damage warnings are counted and
 * also turn the result into kBroken. Without ZEM_HAVE_LIBJPEG the same two functions exist, but
 * decoding reports kUnsupported.
 */
#include "KyJpegDecoder.h"

#include "kyobjects/CKyImageMap.h"

#ifdef ZEM_HAVE_LIBJPEG

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace kyimg {

namespace {

// base must stay the first member: libjpeg only knows a pointer to it, and the handlers cast that
// pointer back to ErrorManager.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    int warnings = 0;
};

// libjpeg requires that error_exit does not return, so control goes back to the setjmp in
// decodeInto.
[[noreturn]] void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void onMessage(j_common_ptr info, int level)
{
    // Level -1 is a warning about damaged data (for example a truncated file).
    if (level < 0)
        ++reinterpret_cast<ErrorManager*>(info->err)->warnings;
}

// Everything that may be abandoned by a longjmp lives in the caller's frame: no C++ object is
// constructed between setjmp and the calls that can jump.
int decodeInto(jpeg_decompress_struct& info, ErrorManager& errors, const std::uint8_t* data, std::size_t length,
    CKyImagePixels::ByteBuffer& samples, int& width, int& height, int& channels)
{
    // Set before jpeg_create_decompress because that call can already fail. The caller zeroed
    // info, so destroying it works even if creation did not finish.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return CKyImageMap::kBroken;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return CKyImageMap::kBroken;
    }
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return CKyImageMap::kUnsupported;
    }
    // Must come after the header, which sets the default output space, and before
    // jpeg_start_decompress, which fixes it.
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    channels = info.num_components == 1 ? 1 : 3;
    width = int(info.image_width);
    height = int(info.image_height);
    // Checked before the resize, so a header with huge dimensions cannot trigger a huge
    // allocation.
    if (!CKyImagePixels::FitsLimits(width, height, channels, CKyImagePixels::Format::UInt8)) {
        jpeg_destroy_decompress(&info);
        return CKyImageMap::kBroken;
    }
    samples.resize(std::size_t(width) * std::size_t(height) * std::size_t(channels));
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t(width) * std::size_t(channels);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[16];
        JDIMENSION count = 0;
        // Row pointers are rebuilt each round from output_scanline, as a call may deliver fewer
        // rows than offered. With 100 RGB pixels per row the stride is 300, so row 16 starts at
        // byte 4800.
        for (; count < 16 && info.output_scanline + count < info.output_height; ++count)
            rows[count] = samples.data() + std::size_t(info.output_scanline + count) * stride;
        if (jpeg_read_scanlines(&info, rows, count) == 0)
            break;
    }
    // jpeg_finish_decompress raises a fatal error if rows are still unread, hence the test.
    const bool complete = info.output_scanline == info.output_height;
    if (complete)
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // libjpeg pads truncated data and only warns, so a full set of rows alone does not prove an
    // intact picture.
    return complete && errors.warnings == 0 ? CKyImageMap::kLoaded : CKyImageMap::kBroken;
}

} // namespace

bool haveJpegDecoder()
{
    return true;
}

Decoded decodeJpeg(const std::uint8_t* data, std::size_t length)
{
    Decoded out;
    out.format = "jpeg";
    jpeg_decompress_struct info {};
    ErrorManager errors {};
    // jpeg_std_error fills in all the default handlers, so the two replacements have to follow it.
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    CKyImagePixels::ByteBuffer samples;
    int width = 0, height = 0, channels = 0;
    out.result = decodeInto(info, errors, data, length, samples, width, height, channels);
    if (out.result == CKyImageMap::kLoaded)
        out.pixels = std::make_shared<const CKyImagePixels>(width, height, channels, std::move(samples));
    return out;
}

} // namespace kyimg

#else

namespace kyimg {

bool haveJpegDecoder()
{
    return false;
}

Decoded decodeJpeg(const std::uint8_t*, std::size_t)
{
    Decoded out;
    out.format = "jpeg";
    out.result = CKyImageMap::kUnsupported;
    return out;
}

} // namespace kyimg

#endif
