// Files from outside: only regular files are read, and a picture's headers are checked against
// the limits before any decoder runs.
#include "kycore/EnvironmentMap.h"
#include "kycore/InputFile.h"
#include "kycore/PictureHeader.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Writes the low n bytes of v at offset at, most significant first when big is true. For example,
// 0x0102 in two bytes becomes 01 02 when big and 02 01 otherwise. Higher bytes of v are dropped
// silently, and n must not exceed 8, because a longer shift of a 64-bit value is undefined.
void put(Bytes& b, std::size_t at, std::uint64_t v, int n, bool big)
{
    // Growing with zeros lets the builders below skip fields that should be zero and write only
    // the others. Bytes that already exist are overwritten in place and the buffer never shrinks.
    if (b.size() < at + std::size_t(n))
        b.resize(at + std::size_t(n), 0);
    for (int i = 0; i < n; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * (big ? n - 1 - i : i)));
}

// The view's length decides what is copied. A plain literal stops at its first zero byte, so text
// holding zeros needs a view with an explicit length.
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Takes its argument by value, so the caller's picture stays whole. The length must be below the
// current size, since resize would otherwise pad with zeros instead of truncating.
Bytes cut(Bytes b, std::size_t length)
{
    b.resize(length);
    return b;
}

// A GIF of one frame (2-colour table), with the screen and frame sizes given.
Bytes gif(int screenW, int screenH, int frameW, int frameH)
{
    Bytes b = text("GIF89a");
    put(b, 6, std::uint64_t(screenW), 2, false);
    put(b, 8, std::uint64_t(screenH), 2, false);
    put(b, 10, 0x80, 1, false);
    put(b, 13, 0xFF0000, 3, true); // red, black
    put(b, 16, 0, 3, true);
    put(b, 19, 0x2C, 1, false);
    // Bytes 20 to 23, the frame's left and top, stay zero through the gap that put fills. The
    // frame size is independent of the screen size, so a case can make either one huge alone.
    put(b, 24, std::uint64_t(frameW), 2, false);
    put(b, 26, std::uint64_t(frameH), 2, false);
    // The tail is the same whatever sizes are given, so a frame claiming 30000 x 30000 is as short
    // a file as one of 1 x 1. It must be appended right after the frame height, at byte 28.
    const Bytes tail = {0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// A PSD of 1 x 1 pixels holding one RGB layer (no data) of the given rectangle.
Bytes psd(int layerW, int layerH)
{
    Bytes layer;
    put(layer, 0, 1, 2, true); // one layer
    put(layer, 2, 0, 8, true); // top, left
    // The record stores bottom and right edges. With top and left at zero these equal the layer's
    // height and width.
    put(layer, 10, std::uint64_t(layerH), 4, true);
    put(layer, 14, std::uint64_t(layerW), 4, true);
    put(layer, 18, 3, 2, true); // channels: ids 0, 1 and 2, no data
    put(layer, 20, 0, 6, true);
    // Each channel entry is a two-byte id followed by a four-byte data length, so this six-byte
    // value is id 1 with length 0.
    put(layer, 26, 0x000100000000, 6, true);
    put(layer, 32, 0x000200000000, 6, true);
    const Bytes blend = text("8BIMnorm");
    layer.insert(layer.end(), blend.begin(), blend.end());
    put(layer, layer.size(), 0xFF000000, 4, true);
    put(layer, layer.size(), 0, 4, true); // no extra data
    Bytes b = text("8BPS");
    put(b, 4, 1, 2, true);
    put(b, 12, 3, 2, true); // channels
    put(b, 14, 1, 4, true); // height
    put(b, 18, 1, 4, true); // width
    put(b, 22, 8, 2, true); // depth
    put(b, 24, 3, 2, true); // RGB
    put(b, 26, 0, 8, true); // colour mode data, resources
    // The outer section length also counts the four-byte inner length that follows it: the layer
    // block is 54 bytes, so this holds 58 and the next field 54. The block itself then starts at
    // byte 42, which cases that patch single bytes rely on.
    put(b, 34, layer.size() + 4, 4, true);
    put(b, 38, layer.size(), 4, true);
    b.insert(b.end(), layer.begin(), layer.end());
    return b;
}

Bytes png(std::uint32_t w, std::uint32_t h)
{
    Bytes b = text("\x89PNG\r\n\x1a\n");
    // This must come before the chunk name is appended: it grows the buffer to 12 bytes, so the
    // name lands at 12 and the width at 16.
    put(b, 8, 13, 4, true);
    const Bytes ihdr = text("IHDR");
    b.insert(b.end(), ihdr.begin(), ihdr.end());
    put(b, 16, w, 4, true);
    put(b, 20, h, 4, true);
    put(b, 24, 8, 1, true);
    put(b, 25, 6, 1, true);
    // The checksum is left at zero rather than computed. The 2 x 2 case still expects acceptance,
    // so these headers suit the probe but are not complete pictures.
    put(b, 29, 0, 4, true);
    return b;
}

// The arguments are the last column and row, both inclusive, of a window starting at 0, 0. So
// exr(1, 1) is 2 x 2 and exr(39999, 0) is 40000 x 1.
Bytes exr(int xmax, int ymax)
{
    Bytes b = {0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0};
    // Appends one header attribute: name and type, each ended by a zero byte, then the value's
    // length in four little-endian bytes, then the value.
    auto attr = [&](std::string_view name, std::string_view type, const Bytes& value) {
        b.insert(b.end(), name.begin(), name.end());
        b.push_back(0);
        b.insert(b.end(), type.begin(), type.end());
        b.push_back(0);
        put(b, b.size(), value.size(), 4, false);
        b.insert(b.end(), value.begin(), value.end());
    };
    // One float channel "R": type, linear flag and reserved bytes, x and y sampling; then the end.
    Bytes channels = {'R', 0};
    put(channels, 2, 2, 4, false);
    put(channels, 6, 0, 4, false);
    put(channels, 10, 1, 4, false);
    put(channels, 14, 1, 4, false);
    channels.push_back(0);
    attr("channels", "chlist", channels);
    Bytes window;
    put(window, 0, 0, 4, false);
    put(window, 4, 0, 4, false);
    // A negative edge is kept as its 32-bit two's complement pattern: -5 is stored as FB FF FF FF,
    // which gives the inverted window.
    put(window, 8, std::uint64_t(std::uint32_t(xmax)), 4, false);
    put(window, 12, std::uint64_t(std::uint32_t(ymax)), 4, false);
    attr("dataWindow", "box2i", window);
    // An empty attribute name ends the header.
    b.push_back(0);
    return b;
}

// The format serves twice: as the answer expected from detection and as the input to the probe, so
// a wrong detection does not upset the probe's own check. The said text is compared only when the
// picture is refused.
struct ProbeCase {
    const char* name;
    Bytes bytes;
    const char* format;
    bool accepted;
    const char* said; // part of the refusal
};

TEST(PictureHeader, GiantRastersAreRefusedFromTheirHeaders)
{
    Bytes bmp = text("BM");
    put(bmp, 14, 40, 4, false);
    // The largest signed 32-bit width: multiplying it by the three bytes of a pixel would overflow
    // 32-bit arithmetic.
    put(bmp, 18, 0x7FFFFFFF, 4, false);
    put(bmp, 22, 1, 4, false);
    put(bmp, 28, 24, 2, false);
    Bytes tga(18, 0);
    tga[2] = 2;
    put(tga, 12, 65535, 2, false);
    put(tga, 14, 65535, 2, false);
    tga[16] = 32;
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x01, 0x11, 0x00};
    Bytes tiff = text(std::string_view("II*\0\x08\0\0\0", 8));
    put(tiff, 8, 2, 2, false);
    for (int i = 0; i < 2; ++i) {
        // Directory entries are 12 bytes each and follow the two-byte count at byte 8, so they
        // start at 10 and 22. Tags 256 and 257 are the width and the height.
        const std::size_t e = 10 + std::size_t(i) * 12;
        put(tiff, e, std::uint64_t(256 + i), 2, false);
        put(tiff, e + 2, 4, 2, false);
        put(tiff, e + 4, 1, 4, false);
        put(tiff, e + 8, 100000, 4, false);
    }
    // Some sizes sit close to a limit. The 16384 x 16385 png at four bytes a pixel needs
    // 1,073,807,360 bytes, one row more than 2^30, and is expected to fail on memory, not on its
    // sides. In the psd cases, byte 13 is the low byte of the channel count, and byte 75 the low
    // byte of the third channel's id, so clearing it repeats id 0 and leaves no id 2.
    const ProbeCase cases[] = {
        {"1x1 gif", gif(1, 1, 1, 1), "gif", true, ""},
        {"40-byte gif of 65535 x 65535", gif(65535, 65535, 1, 1), "gif", false, "65535 x 65535"},
        {"gif frame beyond its screen", gif(1, 1, 30000, 30000), "gif", false, "MB"},
        {"gif of an empty frame", gif(1, 1, 0, 1), "gif", false, "empty"},
        {"psd layer of 30000 x 30000", psd(30000, 30000), "psd", false, "MB"},
        {"psd layer of 40000 x 2", psd(40000, 2), "psd", false, "per side"},
        {"psd of a small layer", psd(2, 2), "psd", true, ""},
        {"psd in RGB of one channel", [] { Bytes b = psd(2, 2); b[13] = 1; return b; }(), "psd", false, "damaged"},
        {"psd layer lacking blue", [] { Bytes b = psd(2, 2); b[75] = 0; return b; }(), "psd", false, "colour channels"},
        {"png of 100000 x 1", png(100000, 1), "png", false, "per side"},
        {"png of 16384 x 16385 rgba", png(16384, 16385), "png", false, "MB"},
        {"png of 2 x 2", png(2, 2), "png", true, ""},
        {"png cut in its header", cut(png(2, 2), 20), "png", false, "damaged"},
        {"bmp of 2^31 - 1 pixels wide", bmp, "bmp", false, "per side"},
        {"targa of 65535 x 65535", tga, "targa", false, "per side"},
        {"jpeg of 65535 x 65535", jpeg, "jpeg", false, "per side"},
        {"jpeg without a frame", {0xFF, 0xD8, 0xFF, 0xD9}, "jpeg", false, "frame"},
        {"tiff of 100000 x 100000", tiff, "tiff", false, "per side"},
        {"hdr of a million squared", text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1000000 +X 1000000\n"), "hdr", false,
         "per side"},
        {"hdr of 2 x 2", text("#?RADIANCE\n\n-Y 2 +X 2\n"), "hdr", true, ""},
        {"hdr without a size", text("#?RADIANCE\n\n"), "hdr", false, "damaged"},
        {"exr of 2 x 2", exr(1, 1), "openexr", true, ""},
        {"exr of 40000 x 1", exr(39999, 0), "openexr", false, "per side"},
        {"exr with an inverted window", exr(-5, 0), "openexr", false, "empty"},
        {"exr cut in its header", cut(exr(1, 1), 30), "openexr", false, "damaged"},
    };
    for (const auto& c : cases) {
        kycore::PictureHeader header;
        std::string error;
        // Targa has no signature at its start, so the file name has to identify it. Every case
        // gets the same name, which also checks that recognisable contents win over the extension.
        EXPECT_EQ(kycore::pictureFormat(c.bytes.data(), c.bytes.size(), "x.tga"), c.format) << c.name;
        EXPECT_EQ(kycore::probePicture(c.bytes.data(), c.bytes.size(), c.format, {}, header, error), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_TRUE(error.empty()) << c.name;
            EXPECT_GT(header.width * header.height, 0) << c.name;
        } else {
            EXPECT_NE(error.find(c.said), std::string::npos) << c.name << ": " << error;
        }
    }
}

TEST(InputFile, OnlyRegularFilesWithinTheLimitAreRead)
{
    const fs::path folder = zem::test::makeTempFolder("inputs");
    const fs::path file = folder / "a.ies";
    // The temporary stream is closed at the end of this statement, so all five bytes are on disk
    // before any read.
    std::ofstream(file, std::ios::binary) << "12345";
    const fs::path fifo = folder / "pipe.ies";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, folder / "link.ies");
    // The limit is inclusive: five bytes pass a limit of 5 and fail one of 4. The link is judged
    // by the pipe it points to, and a path that goes through a regular file counts as missing.
    const struct {
        fs::path path;
        std::size_t limit;
        kycore::InputStatus status;
        const char* said;
    } cases[] = {{file, 5, kycore::InputStatus::Ok, ""},
        {file, 4, kycore::InputStatus::TooLarge, "too large"},
        {fifo, 100, kycore::InputStatus::NotRegular, "not a regular file"}, // would block forever if read
        {folder / "link.ies", 100, kycore::InputStatus::NotRegular, "not a regular file"},
        {folder, 100, kycore::InputStatus::NotRegular, "not a regular file"},
        {folder / "none.ies", 100, kycore::InputStatus::Missing, "does not exist"},
        {file / "below", 100, kycore::InputStatus::Missing, "does not exist"}};
    for (const auto& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(kycore::readInputFile(c.path, c.limit, out), c.status) << c.path;
        // A failed read must leave the caller's string as it was, neither cleared nor partly
        // filled.
        EXPECT_EQ(out, c.status == kycore::InputStatus::Ok ? "12345" : "untouched") << c.path;
        EXPECT_NE(kycore::describeInput(c.status, c.path).find(c.said), std::string::npos) << c.path;
    }
}

TEST(EnvironmentMapLoad, HostilePicturesArePipesAreRefusedWithAMessage)
{
    const fs::path folder = zem::test::makeTempFolder("envmap");
    // The file is closed before the path is returned, so a case can write its picture and name it
    // in one expression.
    auto write = [&](const char* name, const Bytes& b) {
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return folder / name;
    };
    ASSERT_EQ(::mkfifo((folder / "sky.hdr").c_str(), 0600), 0);
    const struct {
        fs::path path;
        const char* said;
    } cases[] = {{write("huge.gif", gif(65535, 65535, 1, 1)), "per side"},
        {write("huge.hdr", text("#?RADIANCE\n\n-Y 60000 +X 60000\n")), "per side"},
        {write("layer.psd", psd(30000, 30000)), "MB"},
        {write("cut.exr", cut(exr(1, 1), 30)), "damaged"},
        {folder / "sky.hdr", "not a regular file"}};
    for (const auto& c : cases) {
        // A new map for each case, so the zero width checked below cannot depend on an earlier
        // load.
        kycore::EnvironmentMap map;
        std::string error;
        EXPECT_FALSE(map.load(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.said), std::string::npos) << c.path << ": " << error;
        EXPECT_EQ(map.width(), 0) << c.path;
    }
    // A small picture still loads.
    kycore::EnvironmentMap map;
    std::string error;
    // Unlike the header cases, this needs a picture that decodes fully, so the gif builder has to
    // keep producing a complete file for 1 x 1.
    EXPECT_TRUE(map.load(write("small.gif", gif(1, 1, 1, 1)), error)) << error;
    EXPECT_EQ(map.width(), 1);
}

}  // namespace
