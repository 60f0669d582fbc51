/*
 * Names a picture's format from its leading bytes, or for Targa from the file name, then reads
 * just enough of the file's structure to find its size and estimate the memory a decode would
 * take. The name pictureFormat returns is the one probePicture dispatches on. Probes read binary
 * numbers through Bytes, whose failure flag stays set after a bad read, and report the rasters a
 * decoder would hold to Budget, which refuses those over the limits and keeps the first error
 * text. No pixels are decoded, and the caller's header is written only on success.
 */
#include "kycore/PictureHeader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <cstdlib>

namespace kycore {

namespace {

bool startsWith(const std::uint8_t* data, std::size_t length, std::string_view magic)
{
    // The length test comes first, so memcmp never reads past the end of a file shorter than the
    // magic.
    return length >= magic.size() && std::memcmp(data, magic.data(), magic.size()) == 0;
}

// The text after the last dot, in lower case: "a.b.TGA" gives "tga", while a name without a dot,
// or one ending in it, gives an empty string.
std::string lowerExtension(std::string_view fileName)
{
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string ext(fileName.substr(dot + 1));
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Bounds-checked reads; a read past the end sets the failure flag and yields 0.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t length, bool bigEndian)
        : m_data(data), m_length(length), m_big(bigEndian) {}

    // The flag is never cleared, so one check after a group of reads covers them all. Until then a
    // 0 may stand for a failed read.
    bool ok() const { return !m_failed; }
    std::size_t size() const { return m_length; }
    void setBigEndian(bool big) { m_big = big; }

    std::uint64_t uint(std::size_t at, int bytes)
    {
        // Testing the offset first keeps m_length - at from wrapping. With 10 bytes, a 4-byte read
        // at 8 fails because only 2 remain.
        if (at > m_length || std::size_t(bytes) > m_length - at) {
            m_failed = true;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            // Bytes are taken from the most significant down, whichever end that is in the file.
            // The pair 34 12 (hex) read as little-endian starts at index 1 and gives 0x1234.
            const std::uint64_t b = m_data[at + std::size_t(m_big ? i : bytes - 1 - i)];
            v = (v << 8) | b;
        }
        return v;
    }
    std::uint32_t u8(std::size_t at) { return std::uint32_t(uint(at, 1)); }
    std::uint32_t u16(std::size_t at) { return std::uint32_t(uint(at, 2)); }
    std::uint32_t u32(std::size_t at) { return std::uint32_t(uint(at, 4)); }
    // The unsigned value is reinterpreted as two's complement, so 0xFFFFFFFF becomes -1.
    std::int32_t i32(std::size_t at) { return std::int32_t(u32(at)); }
    std::int16_t i16(std::size_t at) { return std::int16_t(u16(at)); }

private:
    const std::uint8_t* m_data;
    std::size_t m_length;
    bool m_big;
    bool m_failed = false;
};

// Sums the rasters a decoder holds and checks each against the limits.
class Budget {
public:
    Budget(const PictureLimits& limits, std::string& error) : m_limits(limits), m_error(error) {}

    // Calls add up. With maxBytes at 10,000,000, a 1000 x 1000 raster of 3 channels at 2 bytes
    // takes 6,000,000, and a second like it is refused since the sum would be 12,000,000. A
    // refused raster is not added to the total.
    bool raster(long long width, long long height, long long channels, long long bytesPerSample)
    {
        if (width <= 0 || height <= 0 || channels <= 0)
            return fail("the picture's header names an empty or negative size");
        if (width > m_limits.maxSide || height > m_limits.maxSide) {
            char text[160];
            std::snprintf(text, sizeof text, "the picture claims %lld x %lld pixels; at most %lld per side can be read",
                          width, height, m_limits.maxSide);
            return fail(text);
        }
        // Sides are at most maxSide, so the product cannot overflow before the comparison.
        const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * std::uint64_t(channels)
            * std::uint64_t(std::max(bytesPerSample, 1LL));
        if (channels > 4096 || bytes > m_limits.maxBytes || m_total + bytes > m_limits.maxBytes) {
            char text[200];
            std::snprintf(text, sizeof text, "the picture (%lld x %lld pixels) would need more than %llu MB to decode", width,
                          height, static_cast<unsigned long long>(m_limits.maxBytes >> 20));
            return fail(text);
        }
        m_total += bytes;
        return true;
    }
    // Keeps the first message, so a general error reported later can't replace a more precise one.
    // The constant false lets a probe report and leave in one return statement.
    bool fail(const std::string& text)
    {
        if (m_error.empty())
            m_error = text;
        return false;
    }
    std::uint64_t total() const { return m_total; }

private:
    // Both references belong to the caller and must outlive the Budget.
    const PictureLimits& m_limits;
    std::string& m_error;
    std::uint64_t m_total = 0;
};

constexpr const char* kDamaged = "the picture's header is damaged or truncated";

bool probePng(Bytes& b, Budget& budget, PictureHeader& h)
{
    // 33 bytes hold the 8-byte signature and the whole first chunk: length, type, 13 bytes of data
    // and checksum. With that much present, the fixed offsets read below are all in range.
    if (b.size() < 33 || b.u32(8) != 13 || b.uint(12, 4) != 0x49484452u) // "IHDR"
        return budget.fail(kDamaged);
    const std::uint32_t depth = b.u8(24);
    const std::uint32_t colour = b.u8(25);
    // Indexed by the PNG colour type; the zeros mark types 1 and 5, which don't exist and are
    // refused below.
    static constexpr int kChannels[7] = {1, 0, 3, 3, 2, 0, 4};
    if (colour > 6 || kChannels[colour] == 0 || depth == 0 || depth > 16)
        return budget.fail(kDamaged);
    h.width = b.u32(16);
    h.height = b.u32(20);
    // A palette with transparency decodes to RGBA.
    h.channels = colour == 3 ? 4 : kChannels[colour];
    return budget.raster(h.width, h.height, h.channels, depth > 8 ? 2 : 1);
}

bool probeJpeg(Bytes& b, Budget& budget, PictureHeader& h)
{
    // Starts after the two-byte start marker and steps from segment to segment until a frame
    // header gives the size. The loop condition keeps a marker and its length field inside the
    // data.
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b.u8(at) != 0xFF)
            return budget.fail(kDamaged);
        const std::uint32_t marker = b.u8(at + 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // These markers stand alone with no length field, so reading one here would take the next
        // marker's bytes for a length.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            break; // end of picture or start of scan before any frame header
        // The length counts its own two bytes but not the marker's, so a segment of length 16
        // takes 18 bytes in all. Anything below 2 can't be valid.
        const std::uint32_t length = b.u16(at + 2);
        if (length < 2)
            return budget.fail(kDamaged);
        // C4, C8 and CC lie within the range of the frame markers but don't start a frame; C4, for
        // one, carries Huffman tables.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            const std::uint32_t precision = b.u8(at + 4);
            h.height = b.u16(at + 5);
            h.width = b.u16(at + 7);
            h.channels = int(b.u8(at + 9));
            if (!b.ok() || h.channels < 1 || h.channels > 4)
                return budget.fail(kDamaged);
            const long long sample = precision > 8 ? 2 : 1;
            if (!budget.raster(h.width, h.height, h.channels, sample))
                return false;
            // Progressive and multi-scan pictures keep every coefficient (two bytes each).
            const bool progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            // The coefficients are counted on top of the samples: a progressive 1000 x 1000
            // picture with 3 channels of 8 bits comes to 3,000,000 + 6,000,000 bytes.
            return !progressive || budget.raster(h.width, h.height, h.channels, 2);
        }
        at += 2 + length;
    }
    return budget.fail("the JPEG picture has no frame header");
}

// Moves at past a chain of sub-blocks, each a count byte followed by that many bytes, up to and
// including the zero count that ends it. A count reaching past the end is caught by the next read,
// and since at grows on every pass the loop must finish.
bool skipGifSubBlocks(Bytes& b, std::size_t& at)
{
    for (;;) {
        const std::uint32_t n = b.u8(at);
        if (!b.ok())
            return false;
        ++at;
        if (n == 0)
            return true;
        at += n;
    }
}

bool probeGif(Bytes& b, Budget& budget, PictureHeader& h)
{
    long long width = b.u16(6);
    long long height = b.u16(8);
    const std::uint32_t flags = b.u8(10);
    if (!b.ok())
        return budget.fail(kDamaged);
    std::size_t at = 13;
    // The low three bits give the size of the global colour table at 3 bytes per entry: 7 means 2
    // << 7 = 256 entries, so 768 bytes are skipped.
    if (flags & 0x80)
        at += 3u * (2u << (flags & 7));
    long long frameW = 0, frameH = 0;
    bool sawFrame = false;
    // Walk the blocks up to the end; every frame widens the canvas the decoder composes onto.
    while (at < b.size()) {
        const std::uint32_t kind = b.u8(at);
        if (kind == 0x3B)
            break;
        if (kind == 0x21) {
            at += 2;
            if (!skipGifSubBlocks(b, at))
                break;
        } else if (kind == 0x2C) {
            const long long left = b.u16(at + 1), top = b.u16(at + 3);
            const long long w = b.u16(at + 5), hh = b.u16(at + 7);
            const std::uint32_t local = b.u8(at + 9);
            // A descriptor cut short ends the walk without counting as a frame; the frames found
            // before it still decide the size.
            if (!b.ok())
                break;
            if (w == 0 || hh == 0)
                return budget.fail("a frame of the GIF picture is empty");
            width = std::max(width, left + w);
            height = std::max(height, top + hh);
            // Only the frame with the largest area is kept, since the index buffer is counted once
            // and not per frame.
            if (w * hh > frameW * frameH) {
                frameW = w;
                frameH = hh;
            }
            // Set before the frame's data is skipped, so a picture whose last frame is truncated
            // is still measured.
            sawFrame = true;
            at += 10;
            if (local & 0x80)
                at += 3u * (2u << (local & 7));
            ++at; // LZW code size
            if (!skipGifSubBlocks(b, at))
                break;
        } else {
            break; // damaged past here; the decoder reports it
        }
    }
    if (!sawFrame)
        return budget.fail("the GIF picture holds no frame");
    h.width = width;
    h.height = height;
    h.channels = 4;
    if (!budget.raster(width, height, 4, 1))
        return false;
    // A frame's indices are held beside the canvas.
    return budget.raster(frameW, frameH, 1, 1);
}

bool probeBmp(Bytes& b, Budget& budget, PictureHeader& h)
{
    const std::uint32_t headerSize = b.u32(14);
    long long bits = 0;
    // The 12-byte header stores its sides as 16-bit unsigned numbers, while those of 40 bytes and
    // up use signed 32-bit ones. The sizes between are refused.
    if (headerSize == 12) {
        h.width = b.u16(18);
        h.height = b.u16(20);
        bits = b.u16(24);
    } else if (headerSize >= 40) {
        h.width = b.i32(18);
        const long long height = b.i32(22);
        // Negating in 64 bits is well defined even for -2147483648. A negative width isn't turned
        // round, so raster() refuses it.
        h.height = height < 0 ? -height : height; // negative: rows from the top
        bits = b.u16(28);
    } else {
        return budget.fail(kDamaged);
    }
    if (!b.ok() || bits == 0 || bits > 64)
        return budget.fail(kDamaged);
    h.channels = bits == 32 || bits == 64 ? 4 : 3;
    // Four channels are counted whatever the file holds, so a 24-bit picture of 100 x 100 pixels
    // is budgeted at 40,000 bytes although h.channels says 3.
    return budget.raster(h.width, h.height, 4, bits > 32 ? 2 : 1);
}

bool probeTiff(Bytes& b, Budget& budget, PictureHeader& h)
{
    // A single byte reads the same in either order, so the first one can choose the order. This
    // must come before any wider read.
    b.setBigEndian(b.u8(0) == 'M');
    const std::uint32_t magic = b.u16(2);
    const bool big = magic == 43;
    if (magic != 42 && !big)
        return budget.fail(kDamaged);
    // Magic 43 is BigTIFF, which widens the directory offset, the entry count and each entry's
    // count and value fields to 8 bytes. That is why entries take 20 bytes there and 12 in the
    // classic layout.
    const std::uint64_t ifd = big ? b.uint(8, 8) : b.u32(4);
    const std::uint64_t entries = big ? b.uint(ifd, 8) : b.u16(ifd);
    if (!b.ok() || entries == 0 || entries > 4096)
        return budget.fail(kDamaged);
    const std::size_t entrySize = big ? 20 : 12;
    const std::size_t first = std::size_t(ifd) + (big ? 8 : 2);
    const int inlineBytes = big ? 8 : 4;
    // Values for tags the file leaves out. A missing width or height stays 0 and is refused by
    // raster().
    long long width = 0, height = 0, samples = 1, bits = 1, tileW = 0, tileH = 0, rows = 0;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::size_t e = first + std::size_t(i) * entrySize;
        const std::uint32_t tag = b.u16(e);
        const std::uint32_t type = b.u16(e + 2);
        const std::uint64_t count = big ? b.uint(e + 4, 8) : b.u32(e + 4);
        const std::size_t valueAt = e + (big ? 12 : 8);
        if (!b.ok())
            return budget.fail(kDamaged);
        // Bytes per value for the integer types; entries of other types get 0 and are skipped,
        // since no tag read below needs them.
        const int size = type == 3 ? 2 : (type == 4 || type == 9) ? 4 : (type == 16 || type == 17) ? 8 : type == 1 ? 1 : 0;
        if (size == 0 || count == 0)
            continue;
        // The first value: held in the entry when it fits, else at the offset it gives.
        std::size_t at = valueAt;
        // Three 16-bit depths take 6 bytes: too many for the 4 in a classic entry, so the field is
        // an offset, but they fit in the 8 of a BigTIFF entry.
        if (count * std::uint64_t(size) > std::uint64_t(inlineBytes))
            at = std::size_t(big ? b.uint(valueAt, 8) : b.u32(valueAt));
        // The cap keeps a huge 64-bit value from turning negative in the cast. Reading by the
        // value's own size matters too: in big-endian files a short value sits in the first bytes
        // of its field.
        const long long value = (long long)std::min<std::uint64_t>(b.uint(at, size), std::uint64_t(1) << 40);
        switch (tag) {
        case 256: width = value; break;
        case 257: height = value; break;
        case 258: bits = value; break;
        case 277: samples = value; break;
        case 278: rows = value; break;
        case 322: tileW = value; break;
        case 323: tileH = value; break;
        default: break;
        }
    }
    if (!b.ok() || bits < 1 || bits > 64 || samples < 1 || samples > 64)
        return budget.fail(kDamaged);
    h.width = width;
    h.height = height;
    h.channels = int(samples);
    // Rounds bits up to whole bytes: 1 gives 1, and 12 gives 2.
    const long long sample = (bits + 7) / 8;
    if (!budget.raster(width, height, samples, sample))
        return false;
    if (tileW > 0 || tileH > 0)
        return budget.raster(tileW, tileH, samples, sample);
    // Counts one strip beside the picture. The raster() call above has already proved height to be
    // at least 1, which std::clamp needs for its bounds to be in order.
    return budget.raster(width, std::clamp(rows, 1LL, height), samples, sample);
}

bool probeHdr(Bytes& b, Budget& budget, PictureHeader& h, const std::uint8_t* data)
{
    // Header lines up to an empty line, then the resolution line such as "-Y 512 +X 1024".
    std::size_t at = 0;
    bool blank = false;
    while (at < b.size() && !blank) {
        const auto* end = static_cast<const std::uint8_t*>(std::memchr(data + at, '\n', b.size() - at));
        if (!end)
            return budget.fail(kDamaged);
        const std::size_t lineEnd = std::size_t(end - data);
        blank = lineEnd == at;
        at = lineEnd + 1;
        // Bounds the search for the empty line, so a large file without one isn't scanned to its
        // end.
        if (at > 65536)
            return budget.fail(kDamaged);
    }
    if (!blank)
        return budget.fail(kDamaged);
    char line[96] = {};
    // At most 95 bytes are copied into the zeroed buffer, so sscanf always finds a terminator even
    // though the file has none.
    std::memcpy(line, data + at, std::min<std::size_t>(sizeof line - 1, b.size() - at));
    char axis1[3] = {}, axis2[3] = {};
    long long n1 = 0, n2 = 0;
    if (std::sscanf(line, "%2s %lld %2s %lld", axis1, &n1, axis2, &n2) != 4)
        return budget.fail(kDamaged);
    // The axis letter follows the sign, and the first number belongs to the first axis. "-Y 512 +X
    // 1024" sets yFirst, so the width is n2 = 1024 and the height n1 = 512.
    const bool yFirst = axis1[1] == 'Y' && axis2[1] == 'X';
    const bool xFirst = axis1[1] == 'X' && axis2[1] == 'Y';
    if (!yFirst && !xFirst)
        return budget.fail(kDamaged);
    h.width = yFirst ? n2 : n1;
    h.height = yFirst ? n1 : n2;
    h.channels = 3;
    return budget.raster(h.width, h.height, 3, 4);
}

bool probeExr(Bytes& b, Budget& budget, PictureHeader& h, const std::uint8_t* data)
{
    const std::uint32_t version = b.u32(4);
    if (!b.ok() || (version & 0xFF) != 2)
        return budget.fail(kDamaged);
    if (version & 0x800)
        return budget.fail("deep OpenEXR pictures are not supported");
    const bool multipart = (version & 0x1000) != 0;
    std::size_t at = 8;
    // Reads a zero-terminated name at the shared offset and moves past its terminator. It indexes
    // data directly, so it checks the bounds itself, and it fails on names over 256 characters. An
    // empty name is a success: it marks the end of a header.
    auto readName = [&](std::string& out) {
        out.clear();
        while (at < b.size() && data[at] != 0 && out.size() < 256)
            out += char(data[at++]);
        if (at >= b.size() || data[at] != 0)
            return false;
        ++at;
        return true;
    };
    bool any = false;
    // One pass per part. The attributes may come in any order, so they are gathered up to the
    // empty name and the rasters are checked only afterwards.
    for (int part = 0; part < 1024; ++part) {
        long long width = -1, height = -1, tileW = 0, tileH = 0;
        int channels = 0;
        bool sawWindow = false;
        std::string name, type;
        for (;;) {
            if (!readName(name))
                return budget.fail(kDamaged);
            if (name.empty())
                break;
            if (!readName(type))
                return budget.fail(kDamaged);
            const std::uint32_t size = b.u32(at);
            at += 4;
            // This check guarantees that value + size stays within the file, which the channel
            // loop relies on when it indexes data directly.
            if (!b.ok() || size > b.size() - std::min(at, b.size()))
                return budget.fail(kDamaged);
            const std::size_t value = at;
            if (name == "dataWindow" && type == "box2i" && size == 16) {
                // Both corners of the window are inclusive: x from 0 to 1919 is 1920 pixels. The
                // first operand is widened so that the subtraction can't overflow 32 bits.
                width = (long long)b.i32(value + 8) - b.i32(value) + 1;
                height = (long long)b.i32(value + 12) - b.i32(value + 4) + 1;
                sawWindow = true;
            } else if (name == "tiles" && type == "tiledesc" && size >= 8) {
                tileW = b.u32(value);
                tileH = b.u32(value + 4);
            } else if (name == "channels" && type == "chlist") {
                for (std::size_t c = value; c < value + size && data[c] != 0;) {
                    while (c < value + size && data[c] != 0)
                        ++c;
                    // Skips the name's terminator and the 16 bytes that describe the channel,
                    // landing on the next name or on the zero that ends the list.
                    c += 1 + 16;
                    ++channels;
                }
            }
            at = value + size;
        }
        if (!sawWindow || channels == 0)
            return budget.fail(kDamaged);
        h.width = width;
        h.height = height;
        h.channels = std::min(channels, 4);
        // The picture is counted with at most four channels of 4 bytes, while the tile and the
        // single row below count all of the part's channels.
        if (!budget.raster(width, height, std::min(channels, 4), 4))
            return false;
        if ((tileW > 0 || tileH > 0) && !budget.raster(tileW, tileH, channels, 4))
            return false;
        if (!budget.raster(width, 1, channels, 4))
            return false;
        any = true;
        if (!multipart)
            break;
        if (at >= b.size() || data[at] == 0)
            break; // the empty header that ends the part list
    }
    return any || budget.fail(kDamaged);
}

bool probePsd(Bytes& b, Budget& budget, PictureHeader& h)
{
    const std::uint32_t version = b.u16(4);
    // Kept apart from h.channels, which is capped at 4: the merged picture is budgeted with every
    // channel the file declares.
    const long long channels = b.u16(12);
    h.height = b.u32(14);
    h.width = b.u32(18);
    const std::uint32_t depth = b.u16(22);
    if (!b.ok() || (version != 1 && version != 2) || channels < 1 || channels > 56
        || (depth != 1 && depth != 8 && depth != 16 && depth != 32))
        return budget.fail(kDamaged);
    // The colour mode names how many colour channels every picture and layer of the file has;
    // a file with fewer would be read past its channels.
    const std::uint32_t mode = b.u16(24);
    // Indexed by the colour mode; a 0 marks a mode that is refused.
    static constexpr int kModeChannels[10] = {1, 1, 1, 3, 4, 0, 0, 1, 1, 3};
    if (mode > 9 || kModeChannels[mode] == 0 || channels < kModeChannels[mode] || b.u32(6) != 0 || b.u16(10) != 0)
        return budget.fail(kDamaged);
    if (depth == 1 && mode != 0)
        return budget.fail(kDamaged);
    const int colourChannels = kModeChannels[mode];
    // Version 2 files store the section and channel lengths read below in 8 bytes instead of 4.
    const bool large = version == 2;
    const long long sample = std::max<long long>(depth / 8, 1);
    h.channels = int(std::min<long long>(channels, 4));
    if (!budget.raster(h.width, h.height, channels, sample))
        return false;
    std::size_t at = 26;
    // Each section starts with a 4-byte length that doesn't count itself, hence the 4 added to
    // each step.
    at += 4 + std::size_t(b.u32(at)); // colour mode data
    at += 4 + std::size_t(b.u32(at)); // image resources
    if (!b.ok())
        return budget.fail(kDamaged);
    const int lengthBytes = large ? 8 : 4;
    const std::uint64_t layerAndMask = b.uint(at, lengthBytes);
    at += std::size_t(lengthBytes);
    // The order matters: once ok() holds, at can't lie beyond the end, so the subtraction doesn't
    // wrap.
    if (!b.ok() || layerAndMask > b.size() - at)
        return budget.fail(kDamaged);
    if (layerAndMask == 0)
        return true;
    const std::uint64_t layerInfo = b.uint(at, lengthBytes);
    at += std::size_t(lengthBytes);
    if (!b.ok() || layerInfo > b.size() - at)
        return budget.fail(kDamaged);
    if (layerInfo == 0)
        return true;
    // The count may be stored negative, a flag about the merged picture's alpha, so only its
    // magnitude matters. Widening to int first makes even -32768 representable.
    const long long count = std::abs(int(b.i16(at)));
    at += 2;
    std::uint64_t claimed = 0;
    for (long long layer = 0; layer < count; ++layer) {
        const long long top = b.i32(at), left = b.i32(at + 4), bottom = b.i32(at + 8), right = b.i32(at + 12);
        const long long layerChannels = b.u16(at + 16);
        at += 18;
        if (!b.ok() || layerChannels > 56)
            return budget.fail(kDamaged);
        unsigned colourSeen = 0;
        for (long long c = 0; c < layerChannels; ++c) {
            const int id = b.i16(at);
            if (id < -3 || id >= 56)
                return budget.fail(kDamaged);
            // One bit per colour channel, so order and repeats don't matter. With three colour
            // channels, the ids 0, 1 and 2 must together give (1 << 3) - 1 = 7; negative ids and
            // extra channels set no bit.
            if (id >= 0 && id < colourChannels)
                colourSeen |= 1u << id;
            claimed += b.uint(at + 2, lengthBytes);
            at += 2 + std::size_t(lengthBytes);
        }
        if (colourSeen != (1u << colourChannels) - 1)
            return budget.fail("a layer of the picture lacks some of its colour channels");
        at += 12; // blend signature and key, opacity, clipping, flags, filler
        const std::uint32_t extra = b.u32(at);
        at += 4;
        if (!b.ok() || extra > b.size() - at)
            return budget.fail(kDamaged);
        // A layer mask has its own rectangle, held like a channel of the layer.
        const std::uint32_t mask = extra >= 4 ? b.u32(at) : 0;
        // The four coordinates follow the mask's own length field, so the extra data must hold 4 +
        // 16 = 20 bytes for them.
        if (mask >= 16 && extra >= 20) {
            const long long mt = b.i32(at + 4), ml = b.i32(at + 8), mb = b.i32(at + 12), mr = b.i32(at + 16);
            if (mb != mt && mr != ml && !budget.raster(mr - ml, mb - mt, 1, sample))
                return false;
        }
        // Steps over all the extra data by its declared length, however much of it was read for
        // the mask.
        at += extra;
        if (!b.ok())
            return budget.fail(kDamaged);
        // Empty layers are passed over because raster() would refuse a zero side and with it the
        // whole picture. A rectangle whose corners are swapped gives a negative side and is
        // refused.
        if (bottom != top && right != left && layerChannels > 0 && !budget.raster(right - left, bottom - top, layerChannels, sample))
            return false;
    }
    // Channel data claimed beyond the end of the file cannot be there.
    if (claimed > b.size())
        return budget.fail("the picture's layers claim more data than the file holds");
    return true;
}

bool probeTarga(Bytes& b, Budget& budget, PictureHeader& h)
{
    const std::uint32_t type = b.u8(2);
    h.width = b.u16(12);
    h.height = b.u16(14);
    const std::uint32_t bits = b.u8(16);
    // With no signature to rely on, the type and the depth are the checks that the bytes look like
    // a Targa header.
    if (!b.ok() || !(type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11) || bits == 0 || bits > 32)
        return budget.fail(kDamaged);
    // The depth is tested first, so 32 bits means four channels whatever the type.
    h.channels = bits == 32 ? 4 : (type == 3 || type == 11) ? 1 : 3;
    return budget.raster(h.width, h.height, 4, 1);
}

}  // namespace

// The content outranks the name: PNG data in a file called "x.tga" gives "png". The extension
// counts only when no signature matches, and an empty result means unknown.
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
    // The explicit length of 4 is needed for the zero bytes: built from the bare literal, "MM\0*"
    // would end at "MM" and match far more files.
    if (startsWith(data, length, std::string_view("II*\0", 4)) || startsWith(data, length, std::string_view("MM\0*", 4))
        || startsWith(data, length, std::string_view("II+\0", 4)) || startsWith(data, length, std::string_view("MM\0+", 4)))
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

bool probePicture(const std::uint8_t* data, std::size_t length, std::string_view format, const PictureLimits& limits,
                  PictureHeader& header, std::string& error)
{
    error.clear();
    PictureHeader h;
    // The budget writes straight into the caller's error, which was cleared above so that an old
    // message can't be taken for the first one.
    Budget budget(limits, error);
    bool ok = false;
    if (!data || length == 0) {
        ok = budget.fail("the picture file is empty");
    } else {
        // Big-endian is the start value that PNG, JPEG and PSD need; the little-endian formats
        // switch it before probing, and TIFF chooses for itself.
        Bytes b(data, length, true);
        if (format == "png") {
            ok = probePng(b, budget, h);
        } else if (format == "jpeg") {
            ok = probeJpeg(b, budget, h);
        } else if (format == "gif") {
            b.setBigEndian(false);
            ok = probeGif(b, budget, h);
        } else if (format == "bmp") {
            b.setBigEndian(false);
            ok = probeBmp(b, budget, h);
        } else if (format == "tiff") {
            ok = probeTiff(b, budget, h);
        } else if (format == "hdr") {
            ok = probeHdr(b, budget, h, data);
        } else if (format == "openexr") {
            b.setBigEndian(false);
            ok = probeExr(b, budget, h, data);
        } else if (format == "psd") {
            ok = probePsd(b, budget, h);
        } else if (format == "targa") {
            b.setBigEndian(false);
            ok = probeTarga(b, budget, h);
        } else {
            ok = budget.fail("not a picture format this program reads");
        }
    }
    if (!ok)
        return false;
    // The sum of all rasters the probe reported, not only the final picture, so it can exceed
    // width x height x channels.
    h.workingBytes = budget.total();
    header = h;
    return true;
}

}  // namespace kycore
