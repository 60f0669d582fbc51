/*
 * Turns picture bytes in memory into CKyImagePixels and gives image code its file and sRGB
 * helpers. A decode first names the format, then checks the header against the size limits, and
 * only then picks a decoder: JPEG through its own decoder if the build has one, PNG through
 * kycore, the rest through OpenImageIO. Refusals travel back as a result code and a message, and
 * the outermost function logs them. File writing goes through a temporary file beside the target,
 * which is renamed into place once it is complete.
 */
#include "KyImageCodec.h"

#include "KyJpegDecoder.h"

#include "kyobjects/CKyImageMap.h"
#include "kyobjects/KyLog.h"

#include "kycore/BoundedMemReader.h"
#include "kycore/Checksum.h"
#include "kycore/InputFile.h"
#include "kycore/OutputFile.h"
#include "kycore/PictureHeader.h"
#include "kycore/PngDecoder.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kyimg {

ReadStatus readFile(const std::filesystem::path& path, std::size_t maxBytes, std::vector<std::uint8_t>& out)
{
    // Paths come from untrusted material files and drawings: only regular files are read.
    switch (kycore::readInputFile(path, maxBytes, out)) {
    case kycore::InputStatus::Ok: return ReadStatus::Ok;
    case kycore::InputStatus::TooLarge: return ReadStatus::TooLarge;
    default: return ReadStatus::CannotRead;
    }
}

bool makeTempBeside(const std::filesystem::path& target, std::filesystem::path& temp)
{
    // The descriptor is closed again because callers work with the name. The empty file stays on
    // disk, so the caller has to rename or remove it.
    const int fd = kycore::createTempBeside(target, temp);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool writeFileAtomically(const std::filesystem::path& target, const void* data, std::size_t length)
{
    std::filesystem::path temp;
    // The temporary file shares the target's folder because a rename cannot cross file systems.
    if (!makeTempBeside(target, temp))
        return false;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = fd >= 0;
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t left = length;
    while (ok && left > 0) {
        // write may take fewer bytes than asked: if 4 of 10 are taken, p moves on by 4 and the
        // loop goes round again for the other 6.
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= std::size_t(n);
    }
    if (fd >= 0) {
        // The data has to reach the disk before the rename, or a crash could leave the target's
        // name on an incomplete file.
        if (ok && ::fsync(fd) != 0)
            ok = false;
        // close can still report a late write error, so its result counts too.
        if (::close(fd) != 0)
            ok = false;
    }
    // replaceWithTemp removes the temporary file itself if it fails, so the cleanup below serves
    // only the write errors.
    if (ok)
        return replaceWithTemp(temp, target);
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    return false;
}

bool replaceWithTemp(const std::filesystem::path& temp, const std::filesystem::path& target)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status old = fs::status(target, ec);
    // A target whose status cannot be read counts as absent and gets the default permissions.
    const fs::perms perms = fs::exists(old) ? old.permissions()
                                            : fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    // Set before the rename, so the new file never appears under the target's name with the
    // temporary file's narrow mode. The rename then overwrites ec, so its outcome alone decides
    // the return value.
    fs::permissions(temp, perms, ec);
    fs::rename(temp, target, ec);
    if (!ec)
        return true;
    fs::remove(temp, ec);
    return false;
}

std::string pictureFormat(const std::uint8_t* data, std::size_t length, std::string_view fileName)
{
    return kycore::pictureFormat(data, length, fileName);
}

std::string extensionOf(std::string_view format)
{
    // Only names that differ from their extension are mapped; others, such as "png", pass through
    // unchanged.
    if (format == "jpeg")
        return "jpg";
    if (format == "tiff")
        return "tif";
    if (format == "openexr")
        return "exr";
    if (format == "targa")
        return "tga";
    return std::string(format);
}

namespace {

// Expects out to carry the format name and the header to have passed the limits. May throw;
// decodeChecked catches it.
Decoded decodeProbed(const std::uint8_t* data, std::size_t length, Decoded out)
{
    if (out.format == "jpeg" && haveJpegDecoder()) {
        Decoded jpeg = decodeJpeg(data, length);
        // Unsupported means a colour space left to the general path, so control falls through to
        // OpenImageIO. Success and damage are both final here.
        if (jpeg.result != CKyImageMap::kUnsupported) {
            if (jpeg.result != CKyImageMap::kLoaded && jpeg.message.empty())
                jpeg.message = "the JPEG picture is damaged";
            return jpeg;
        }
    }
    // Set up front so that the early returns below report a refusal unless they change it.
    out.result = CKyImageMap::kBroken;
    if (out.format == "png") {
        kycore::PngPicture size;
        CKyImagePixels::ByteBuffer samples;
        const bool ok = kycore::decodePng(data, length, [&](const kycore::PngPicture& picture) -> std::uint8_t* {
            // Returning null refuses the picture before its buffer exists. Otherwise the decoder
            // gets a buffer of exactly width * height * channels bytes, and the header is kept for
            // building the pixels afterwards.
            if (!CKyImagePixels::FitsLimits(picture.width, picture.height, picture.channels, CKyImagePixels::Format::UInt8))
                return nullptr;
            size = picture;
            samples.resize(std::size_t(picture.width) * std::size_t(picture.height) * std::size_t(picture.channels));
            return samples.data();
        }, out.message);
        if (!ok)
            return out;
        out.pixels = std::make_shared<const CKyImagePixels>(size.width, size.height, size.channels, std::move(samples));
        out.result = CKyImageMap::kLoaded;
        return out;
    }
    OIIO::ImageSpec config;
    // Asks OpenImageIO to leave colours as stored; by default it multiplies them by alpha.
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto input = OIIO::ImageInput::create(out.format, false, &config);
    // The bytes are in memory, so a reader that cannot take an I/O proxy is of no use here.
    if (!input || !input->supports("ioproxy")) {
        // Fetching the pending error also clears it, so it does not turn up in a later, unrelated
        // call.
        OIIO::geterror();
        out.result = CKyImageMap::kUnsupported;
        return out;
    }
    kycore::BoundedMemReader reader(data, length);
    input->set_ioproxy(&reader);
    OIIO::ImageSpec spec;
    // No file of this name is opened; the bytes come from the proxy, and the name only supplies a
    // fitting extension.
    if (!input->open("memory." + extensionOf(out.format), spec, config)) {
        out.message = "the picture is damaged: " + input->geterror();
        return out;
    }
    // Channels past the fourth are dropped: a file with 6 yields its first 4.
    const int channels = std::min(spec.nchannels, 4);
    const bool isFloat = spec.format.basetype == OIIO::TypeDesc::HALF || spec.format.basetype == OIIO::TypeDesc::FLOAT
        || spec.format.basetype == OIIO::TypeDesc::DOUBLE;
    const auto format = isFloat ? CKyImagePixels::Format::Float32 : CKyImagePixels::Format::UInt8;
    // Checks the limits again with the size the decoder itself reports, since the buffers below
    // are sized from it. Volumes with more than one slice are refused.
    if (spec.depth > 1 || channels < 1 || !CKyImagePixels::FitsLimits(spec.width, spec.height, channels, format)) {
        input->close();
        out.message = "the picture's size is beyond what can be read";
        return out;
    }
    const std::size_t count = std::size_t(spec.width) * std::size_t(spec.height) * std::size_t(channels);
    bool ok = false;
    std::shared_ptr<const CKyImagePixels> pixels;
    if (isFloat) {
        CKyImagePixels::FloatBuffer samples(count);
        ok = input->read_image(0, 0, 0, channels, OIIO::TypeDesc::FLOAT, samples.data());
        // NaN and infinite samples (seen in damaged EXR files) would poison every average.
        for (float& v : samples)
            if (!std::isfinite(v))
                v = 0.0f;
        if (ok)
            pixels = std::make_shared<const CKyImagePixels>(spec.width, spec.height, channels, std::move(samples));
    } else {
        CKyImagePixels::ByteBuffer samples(count);
        // OpenImageIO converts while reading, so a 16-bit sample of 65535 arrives as 255.
        ok = input->read_image(0, 0, 0, channels, OIIO::TypeDesc::UINT8, samples.data());
        if (ok)
            pixels = std::make_shared<const CKyImagePixels>(spec.width, spec.height, channels, std::move(samples));
    }
    // The error text is fetched before the input is closed.
    if (!ok)
        out.message = "the picture is damaged: " + input->geterror();
    input->close();
    if (!ok)
        return out;
    out.pixels = std::move(pixels);
    out.result = CKyImageMap::kLoaded;
    return out;
}

} // namespace

namespace {

Decoded decodeChecked(const std::uint8_t* data, std::size_t length, std::string_view fileName)
{
    Decoded out;
    out.format = pictureFormat(data, length, fileName);
    if (out.format.empty()) {
        out.result = CKyImageMap::kUnsupported;
        out.message = "not a picture format this program reads";
        return out;
    }
    // Stands as the result if the probe below refuses the picture.
    out.result = CKyImageMap::kBroken;
    // The headers decide before any decoder allocates: a few bytes may claim a giant raster.
    kycore::PictureLimits limits;
    limits.maxSide = CKyImagePixels::kMaxSide;
    limits.maxBytes = CKyImagePixels::kMaxBytes;
    kycore::PictureHeader header;
    if (!kycore::probePicture(data, length, out.format, limits, header, out.message))
        return out;
    // The decoders throw on some damaged files (std::length_error, std::bad_alloc, their own
    // exceptions); none may leave this function.
    const auto failed = [&](std::string message) {
        // Built from scratch, with the format worked out again, because out has been moved from by
        // the time a handler runs.
        Decoded refused;
        refused.format = pictureFormat(data, length, fileName);
        refused.result = CKyImageMap::kBroken;
        refused.message = std::move(message);
        return refused;
    };
    try {
        return decodeProbed(data, length, std::move(out));
    } catch (const std::exception& e) {
        return failed(std::string("the picture could not be decoded: ") + e.what());
    } catch (...) {
        return failed("the picture could not be decoded");
    }
}

} // namespace

Decoded decode(const std::uint8_t* data, std::size_t length, std::string_view fileName)
{
    // decodeChecked returns from many places, so logging here catches every refusal once.
    Decoded out = decodeChecked(data, length, fileName);
    // The windows learn only that a picture was refused; the log keeps why.
    if (out.result != CKyImageMap::kLoaded)
        ky::log::warning(ky::log::kFiles, (fileName.empty() ? std::string("an embedded picture") : std::string(fileName))
                                              + ": " + out.message);
    return out;
}

float srgbToLinear(float v)
{
    // The curve is a straight line near black and a power above it. For example, 0.5 gives (0.555
    // / 1.055) ^ 2.4, about 0.214.
    if (v <= 0.04045f)
        return v / 12.92f;
    return std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float linearToSrgb(float v)
{
    // The inverse of srgbToLinear; the switch point is that function's own, 0.04045 / 12.92, or
    // about 0.0031308.
    if (v <= 0.0031308f)
        return 12.92f * v;
    return 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

float srgbByteToLinear(std::uint8_t v)
{
    // Filled on the first call, which C++ makes safe between threads. With 256 entries, any byte
    // is a valid index.
    static const auto table = [] {
        std::array<float, 256> t {};
        for (int i = 0; i < 256; ++i)
            t[std::size_t(i)] = srgbToLinear(float(i) / 255.0f);
        return t;
    }();
    return table[v];
}

std::uint64_t hashBytes(const std::uint8_t* data, std::size_t length)
{
    return kycore::fnv1a64(data, length);
}

} // namespace kyimg
