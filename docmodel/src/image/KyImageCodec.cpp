/*
 * Reads picture files, recognises their format and decodes them into CKyImagePixels, with helpers
 * for text conversion, atomic file replacement, sRGB and hashing. A load normally runs from toPath
 * through readFile to decode, which tries the JPEG decoder first where it applies and otherwise
 * uses OpenImageIO on the bytes in memory. Writers create a temporary file beside the target, fill
 * it and let replaceWithTemp rename it. Failures come back as status values or false, with the
 * output arguments of readFile and fromUtf8 left unchanged.
 */
#include "KyImageCodec.h"

#include "KyJpegDecoder.h"

#include "kyobjects/CKyImageMap.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kyimg {

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (std::uint32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate cannot be written as UTF-8
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Strict conversion: a single malformed sequence rejects the whole text, and out is assigned only
// at the end.
bool fromUtf8(std::string_view text, std::u16string& out)
{
    std::u16string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = std::uint8_t(text[i]);
        std::uint32_t c = 0;
        int extra = 0;
        if (b0 < 0x80) {
            c = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            c = b0 & 0x1F;
            extra = 1;
        } else if ((b0 & 0xF0) == 0xE0) {
            c = b0 & 0x0F;
            extra = 2;
        } else if ((b0 & 0xF8) == 0xF0) {
            c = b0 & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // The last continuation byte must lie inside the text. The two bytes E2 82 alone announce
        // two more bytes, and 0 + 2 >= 2 rejects them before the loop reads too far.
        if (extra > 0 && i + std::size_t(extra) >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto b = std::uint8_t(text[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (b & 0x3F);
        }
        static constexpr std::uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms, values beyond Unicode and encoded surrogates. C0 80, for
        // instance, decodes to 0, below the minimum of 0x80 for two bytes.
        if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (c >= 0x10000) {
            c -= 0x10000;
            result += char16_t(0xD800 + (c >> 10));
            result += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            result += char16_t(c);
        }
        i += std::size_t(extra) + 1;
    }
    out = std::move(result);
    return true;
}

std::u16string fromUtf8Lossy(std::string_view text)
{
    std::u16string out;
    if (!fromUtf8(text, out)) {
        out.clear();
        // After a failed strict pass the text is taken byte by byte: ASCII survives and every
        // other byte becomes U+FFFD, even those that belonged to valid sequences.
        for (char ch : text)
            out += (std::uint8_t(ch) < 0x80) ? char16_t(ch) : char16_t(0xFFFD);
    }
    return out;
}

std::filesystem::path toPath(std::u16string_view text)
{
    return std::filesystem::path(toUtf8(text));
}

std::u16string fromPath(const std::filesystem::path& path)
{
    return fromUtf8Lossy(path.string());
}

ReadStatus readFile(const std::filesystem::path& path, std::size_t maxBytes, std::vector<std::uint8_t>& out)
{
    // Only regular files: a path from an untrusted material file may name a device or a pipe,
    // which would never end or block the reader.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return ReadStatus::CannotRead;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return ReadStatus::CannotRead;
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 1 << 16> chunk;
    ReadStatus status = ReadStatus::Ok;
    // Read in chunks rather than trusting a size from stat: the file may be a pipe or grow.
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        // The size only serves to reserve memory; the loop below decides how much is really read.
        if (size > 0 && std::size_t(size) <= maxBytes)
            bytes.reserve(std::size_t(size));
        std::fseek(f, 0, SEEK_SET);
    }
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), f);
        if (n == 0)
            break;
        // Checked before appending, so the collected bytes never exceed maxBytes. A file of
        // exactly maxBytes is accepted.
        if (bytes.size() + n > maxBytes) {
            status = ReadStatus::TooLarge;
            break;
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + long(n));
    }
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart, so a
    // partly read file is not passed on as complete.
    if (status == ReadStatus::Ok && std::ferror(f))
        status = ReadStatus::CannotRead;
    std::fclose(f);
    if (status == ReadStatus::Ok)
        out = std::move(bytes);
    return status;
}

// Creates an empty file in the target's own folder, which keeps the later rename within one file
// system in the usual case. On success the caller owns that file and must rename or remove it.
bool makeTempBeside(const std::filesystem::path& target, std::filesystem::path& temp)
{
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string pattern = (folder / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    // mkstemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0)
        return false;
    ::close(fd);
    temp = std::filesystem::path(buffer.data());
    return true;
}

bool writeFileAtomically(const std::filesystem::path& target, const void* data, std::size_t length)
{
    std::filesystem::path temp;
    if (!makeTempBeside(target, temp))
        return false;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = fd >= 0;
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t left = length;
    while (ok && left > 0) {
        // write may accept fewer bytes than asked, so the loop continues from where it stopped.
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= std::size_t(n);
    }
    if (fd >= 0) {
        // The data must reach the disk before the rename; otherwise a crash could leave the target
        // name on an incomplete file.
        if (ok && ::fsync(fd) != 0)
            ok = false;
        if (::close(fd) != 0)
            ok = false;
    }
    if (ok)
        return replaceWithTemp(temp, target);
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    return false;
}

// Uses up temp either way: it becomes the target or is removed, so callers need no cleanup after
// this call.
bool replaceWithTemp(const std::filesystem::path& temp, const std::filesystem::path& target)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status old = fs::status(target, ec);
    // mkstemp makes files that only the owner can open. The replacement therefore takes the old
    // file's permissions, or read access for everyone if there was none.
    const fs::perms perms = fs::exists(old) ? old.permissions()
                                            : fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(temp, perms, ec);
    // rename sets ec afresh, so a failure to change the permissions does not prevent the
    // replacement.
    fs::rename(temp, target, ec);
    if (!ec)
        return true;
    fs::remove(temp, ec);
    return false;
}

namespace {

bool startsWith(const std::uint8_t* data, std::size_t length, std::string_view magic)
{
    return length >= magic.size() && std::memcmp(data, magic.data(), magic.size()) == 0;
}

std::string lowerExtension(std::string_view fileName)
{
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string ext(fileName.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext;
}

} // namespace

// Leading bytes come before the name, so a PNG called x.tga is still read as PNG. The extension is
// consulted last, for Targa, which has no signature at its start.
std::string pictureFormat(const std::uint8_t* data, std::size_t length, std::string_view fileName)
{
    if (startsWith(data, length, "\x89PNG\r\n\x1a\n"))
        return "png";
    if (startsWith(data, length, "\xFF\xD8\xFF"))
        return "jpeg";
    if (startsWith(data, length, "GIF87a") || startsWith(data, length, "GIF89a"))
        return "gif";
    if (startsWith(data, length, "BM"))
        return "bmp";
    // The explicit length of 4 is needed because these signatures contain a zero byte, at which a
    // plain string_view would end.
    if (startsWith(data, length, std::string_view("II*\0", 4)) || startsWith(data, length, std::string_view("MM\0*", 4)))
        return "tiff";
    if (startsWith(data, length, "#?RADIANCE") || startsWith(data, length, "#?RGBE"))
        return "hdr";
    if (startsWith(data, length, "\x76\x2F\x31\x01"))
        return "openexr";
    if (startsWith(data, length, "8BPS"))
        return "psd";
    const std::string ext = lowerExtension(fileName);
    if (ext == "tga" || ext == "tpic")
        return "targa";
    return {};
}

std::string extensionOf(std::string_view format)
{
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

Decoded decode(const std::uint8_t* data, std::size_t length, std::string_view fileName)
{
    Decoded out;
    out.format = pictureFormat(data, length, fileName);
    if (out.format.empty()) {
        out.result = CKyImageMap::kUnsupported;
        return out;
    }
    if (out.format == "jpeg" && haveJpegDecoder()) {
        Decoded jpeg = decodeJpeg(data, length);
        // Only kUnsupported falls through to OpenImageIO; any other result, including a damaged
        // file, is final.
        if (jpeg.result != CKyImageMap::kUnsupported)
            return jpeg;
    }
    // Set in advance, so each early return below reports a damaged picture unless it says
    // otherwise.
    out.result = CKyImageMap::kBroken;
    OIIO::ImageSpec config;
    // Asks for colour as stored, not multiplied by alpha, because colour and opacity are used
    // separately later.
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto input = OIIO::ImageInput::create(out.format, false, &config);
    // The picture exists only in memory, so a reader that cannot take its input through a proxy is
    // of no use here.
    if (!input || !input->supports("ioproxy")) {
        OIIO::geterror();
        out.result = CKyImageMap::kUnsupported;
        return out;
    }
    OIIO::Filesystem::IOMemReader reader(data, length);
    input->set_ioproxy(&reader);
    OIIO::ImageSpec spec;
    if (!input->open("memory." + extensionOf(out.format), spec, config)) {
        input->geterror();
        return out;
    }
    // Channels after the fourth are not read. Half, float and double samples become floats, and
    // all other types are reduced to 8 bits.
    const int channels = std::min(spec.nchannels, 4);
    const bool isFloat = spec.format.basetype == OIIO::TypeDesc::HALF || spec.format.basetype == OIIO::TypeDesc::FLOAT
        || spec.format.basetype == OIIO::TypeDesc::DOUBLE;
    const auto format = isFloat ? CKyImagePixels::Format::Float32 : CKyImagePixels::Format::UInt8;
    // The header's dimensions are checked before the buffer is allocated, so an absurd size in a
    // small file costs no memory.
    if (spec.depth > 1 || channels < 1 || !CKyImagePixels::FitsLimits(spec.width, spec.height, channels, format)) {
        input->close();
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
        ok = input->read_image(0, 0, 0, channels, OIIO::TypeDesc::UINT8, samples.data());
        if (ok)
            pixels = std::make_shared<const CKyImagePixels>(spec.width, spec.height, channels, std::move(samples));
    }
    if (!ok)
        input->geterror();
    input->close();
    if (!ok)
        return out;
    out.pixels = std::move(pixels);
    out.result = CKyImageMap::kLoaded;
    return out;
}

// Values up to 0.04045 use the straight part of the sRGB curve, which also keeps negative input
// away from pow. An input of 0.5 gives about 0.214.
float srgbToLinear(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    return std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float linearToSrgb(float v)
{
    if (v <= 0.0031308f)
        return 12.92f * v;
    return 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

float srgbByteToLinear(std::uint8_t v)
{
    // The 256 results are computed once, on the first call, which spares a pow for each sample of
    // a byte picture.
    static const auto table = [] {
        std::array<float, 256> t {};
        for (int i = 0; i < 256; ++i)
            t[std::size_t(i)] = srgbToLinear(float(i) / 255.0f);
        return t;
    }();
    return table[v];
}

// Mixes in one byte at a time, so order matters, and overflow simply wraps at 64 bits. PictureFile
// builds cache names from the result; changing a constant would leave existing cache files
// unfound.
std::uint64_t hashBytes(const std::uint8_t* data, std::size_t length)
{
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < length; ++i) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace kyimg
