/*
 * Exercises the picture behind a material map, from loading to what a renderer reads. Small
 * pictures made by sample and blockSample go through Load or LoadFromMemory; the tests then look
 * at result codes, pixels, mask opacity, embedded bytes, texture coordinates and filtered samples.
 * Two rules run through them: a refused load leaves the map as it was, and copies share their
 * pixels until one of them loads something else. The makers of the pictures count rows from the
 * top, while PixelColor, PixelOpacity and the linear texture count from the bottom, so expected
 * positions are flipped.
 */
#include "MaterialFixtures.h"
#include "MaterialValueTables.h"

#include "kyobjects/CKyImageMap.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMaterialImage.h"
#include "kyobjects/KyLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A 4 x 2 picture: top row red, green, blue, white; bottom row black, grey, yellow, cyan.
std::uint8_t sample(int x, int yFromTop, int c)
{
    // Indexed by column, then by channel; x must stay within 0 to 3.
    static const std::uint8_t top[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    static const std::uint8_t bottom[4][3] = {{0, 0, 0}, {128, 128, 128}, {255, 255, 0}, {0, 255, 255}};
    // Has to come before the table lookup, because the tables have three channels and index 3
    // would read past a row.
    if (c == 3)
        return std::uint8_t(x * 80); // alpha 0, 80, 160, 240
    return yFromTop == 0 ? top[x][c] : bottom[x][c];
}

// The same colours in 8 x 8 blocks (32 x 16 pixels), so that JPEG keeps them apart.
std::uint8_t blockSample(int x, int yFromTop, int c)
{
    // Pixel (20, 12) falls into block (2, 1), which is yellow. Valid for x up to 31 and y up to
    // 15.
    return sample(x / 8, yFromTop / 8, c);
}

// With 0 channels no file is written, so Load meets a missing one. A positive expected value
// stands for success of any kind, while other values are compared exactly.
struct LoadCase {
    const char* file;
    int channels;
    int expected; // > 0 loaded
};

class ImageMapLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ImageMapLoad, GivesTheDocumentedResult)
{
    const LoadCase& c = GetParam();
    const fs::path folder = zem::test::makeTempFolder("load");
    const fs::path file = folder / c.file;
    if (c.channels > 0) {
        ASSERT_TRUE(kytest::writePicture(file, 32, 16, c.channels, blockSample)) << c.file;
    }
    CKyImageMap map;
    const int result = map.Load(kytest::u16(file).c_str());
    if (c.expected > 0) {
        // Just the sign is compared, so any positive code counts as loaded.
        EXPECT_GT(result, 0) << c.file;
        EXPECT_EQ(map.Width(), 32);
        EXPECT_EQ(map.Height(), 16);
        EXPECT_EQ(std::u16string(map.FileName()), kytest::u16(file));
        EXPECT_EQ(map.HasFile(), 1);
        unsigned char rgb[3];
        map.PixelColor(4, 12, rgb); // row 0 is the bottom: (4, 12) lies in the top-left red block
        // The bounds of 200 and 60 leave room for JPEG loss. In the PNG case this block has alpha
        // 0, so the check also shows that PixelColor returns the stored colour and does not darken
        // it by alpha.
        EXPECT_GT(rgb[0], 200) << c.file;
        EXPECT_LT(rgb[1], 60) << c.file;
        // Row 3 from the bottom is row 12 from the top, so the point lies in block (20 / 8, 12 /
        // 8) = (2, 1).
        map.PixelColor(20, 3, rgb); // bottom row, yellow
        EXPECT_GT(rgb[0], 200) << c.file;
        EXPECT_GT(rgb[1], 200) << c.file;
        EXPECT_LT(rgb[2], 60) << c.file;
    } else {
        // A map that has not loaded anything must not take over the name of the file that failed.
        EXPECT_EQ(result, c.expected) << c.file;
        EXPECT_EQ(map.Width(), 0);
        EXPECT_EQ(std::u16string(map.FileName()), u"");
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageMapLoad,
    ::testing::Values(LoadCase {"a.png", 4, 1}, LoadCase {"a.jpg", 3, 1}, LoadCase {"a.tif", 3, 1},
        LoadCase {"a.bmp", 3, 1}, LoadCase {"a.tga", 3, 1}, LoadCase {"missing.png", 0, CKyImageMap::kCannotRead}));

TEST(ImageMapLoad, GifHdrAndExrLoad)
{
    const fs::path folder = zem::test::makeTempFolder("load");
    // A 1 x 1 red GIF.
    const std::vector<std::uint8_t> gif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
        0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    kytest::writeBytes(folder / "red.gif", gif);
    CKyImageMap map;
    ASSERT_GT(map.Load(kytest::u16(folder / "red.gif").c_str()), 0);
    unsigned char rgb[3];
    map.PixelColor(0, 0, rgb);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);

    for (const char* name : {"a.hdr", "a.exr"}) {
        // Red depends on the column alone, so the value read at x = 2 is 0.25 * 2 = 0.5 whichever
        // way the rows run.
        ASSERT_TRUE(kytest::writeFloatPicture(folder / name, 4, 2, [](int x, int, int c) { return c == 0 ? 0.25f * float(x) : 0.0f; }));
        CKyImageMap hdr;
        ASSERT_GT(hdr.Load(kytest::u16(folder / name).c_str()), 0) << name;
        EXPECT_EQ(hdr.Width(), 4);
        ASSERT_NE(hdr.Pixels(), nullptr);
        // Float pictures must stay float; turning them into bytes would cut off values above 1.
        EXPECT_EQ(hdr.Pixels()->SampleFormat(), CKyImagePixels::Format::Float32);
        float rgba[4];
        hdr.Pixels()->Sample(2, 0, rgba);
        EXPECT_NEAR(rgba[0], 0.5f, 0.01f) << name;
    }
}

// Loads one good picture, then tries a row of bad ones on the same map. After each attempt the
// result code, the pixels, the file name and the log are compared, so a loader that clears the map
// before it has decoded the new file would fail here.
TEST(ImageMapLoad, UnsupportedBrokenAndOversizedFilesChangeNothing)
{
    const fs::path folder = zem::test::makeTempFolder("bad");
    ASSERT_TRUE(kytest::writePicture(folder / "good.png", 4, 2, 3, sample));
    const std::vector<std::uint8_t> png = kytest::fileBytes(folder / "good.png");
    kytest::writeBytes(folder / "truncated.png", std::vector<std::uint8_t>(png.begin(), png.begin() + long(png.size() / 2)));
    ASSERT_TRUE(kytest::writePicture(folder / "good.jpg", 32, 16, 3, blockSample));
    const std::vector<std::uint8_t> jpg = kytest::fileBytes(folder / "good.jpg");
    kytest::writeBytes(folder / "truncated.jpg", std::vector<std::uint8_t>(jpg.begin(), jpg.begin() + long(jpg.size() * 3 / 4)));
    // Four bytes are enough to recognise a JPEG but hold no picture, hence kBroken and not
    // kUnsupported.
    kytest::writeBytes(folder / "header.jpg", std::vector<std::uint8_t>(jpg.begin(), jpg.begin() + 4));
    kytest::writeText(folder / "notes.txt", "not a picture at all");
    // The name says JPEG but the content is text. Expecting kUnsupported means that the content
    // decides the format, not the extension.
    kytest::writeText(folder / "fake.jpg", "plain text with a picture's name");
    // A BMP header claiming 40000 x 40000 pixels: refused before anything is allocated.
    std::vector<std::uint8_t> bmp(54, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[10] = 54;
    bmp[14] = 40;
    const std::uint32_t side = 40000;
    // BMP numbers are little-endian: 40000 is 0x9C40 and is stored as 0x40, 0x9C, 0, 0. Width
    // starts at byte 18 and height at byte 22.
    for (int i = 0; i < 4; ++i) {
        bmp[std::size_t(18 + i)] = std::uint8_t(side >> (8 * i));
        bmp[std::size_t(22 + i)] = std::uint8_t(side >> (8 * i));
    }
    bmp[26] = 1;
    bmp[28] = 24;
    kytest::writeBytes(folder / "huge.bmp", bmp);

    CKyImageMap map;
    ASSERT_EQ(map.Load(kytest::u16(folder / "good.png").c_str()), CKyImageMap::kLoaded);
    // Holding the pointer for the whole test keeps the picture alive, so a replacement could not
    // turn up at the same address and pass as unchanged.
    const auto pixels = map.Pixels();
    const struct {
        const char* file;
        int result;
    } cases[] = {{"truncated.png", CKyImageMap::kBroken}, {"truncated.jpg", CKyImageMap::kBroken},
        {"header.jpg", CKyImageMap::kBroken}, {"notes.txt", CKyImageMap::kUnsupported},
        {"fake.jpg", CKyImageMap::kUnsupported}, {"huge.bmp", CKyImageMap::kBroken}, {"none.png", CKyImageMap::kCannotRead}};
    // Why a picture was refused goes to the log under zem.files, naming the picture.
    static std::mutex lock;
    // Static, because the sink's lambdas capture nothing and can reach only variables of static
    // duration.
    static std::vector<std::string> logged;
    // The first callback lets every level through, so the second one sees all messages and does
    // the filtering itself.
    ky::log::setSink({[](ky::log::Level, const char*) { return true; },
                      [](ky::log::Level level, const char* category, std::string_view message) {
                          std::lock_guard<std::mutex> hold(lock);
                          // The category is compared as text, since two equal C strings may have
                          // different addresses. The message is copied into a string because a
                          // view does not own its characters.
                          if (level == ky::log::Level::Warning && category == std::string_view(ky::log::kFiles))
                              logged.emplace_back(message);
                      }});
    for (const auto& c : cases) {
        // Emptied for each file, so that the count below belongs to this load alone.
        logged.clear();
        EXPECT_EQ(map.Load(kytest::u16(folder / c.file).c_str()), c.result) << c.file;
        EXPECT_EQ(map.Pixels(), pixels) << c.file << " replaced the picture";
        EXPECT_EQ(std::u16string(map.FileName()), kytest::u16(folder / "good.png")) << c.file;
        // Taken after Load has returned. The sink locks the same mutex, which is not recursive, so
        // holding it during Load would deadlock on the first matching warning.
        std::lock_guard<std::mutex> hold(lock);
        if (c.result == CKyImageMap::kCannotRead) {
            EXPECT_TRUE(logged.empty()) << c.file << ": the caller hears of a file it cannot read";
            continue;
        }
        // Must be an ASSERT, as the next line reads the first entry.
        ASSERT_EQ(logged.size(), 1u) << c.file;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // message begins with the full path and a colon.
        EXPECT_EQ(logged[0].rfind((folder / c.file).string() + ": ", 0), 0u) << logged[0];
    }
    // Without this, messages from later tests would still be collected here.
    ky::log::setSink({});
    EXPECT_LE(map.Load(nullptr), 0);
}

TEST(ImageMapLoad, PicturesClaimingGiantRastersAreRefusedBeforeDecoding)
{
    // A GIF whose screen is 65535 x 65535 (the decoder would take 16 GB for its canvas), and a
    // PSD of 1 x 1 pixels with an RGB layer of 30000 x 30000: refused from their headers.
    std::vector<std::uint8_t> gif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0xFF,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01,
        0x00, 0x3B};
    std::vector<std::uint8_t> psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0, 3,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0, 54, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30,
        0, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, '8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 0xFF, 0, 0, 0, 0,
        0, 0, 0};
    CKyImageMap map;
    const fs::path folder = zem::test::makeTempFolder("giant");
    ASSERT_TRUE(kytest::writePicture(folder / "good.png", 4, 2, 3, sample));
    ASSERT_EQ(map.Load(kytest::u16(folder / "good.png").c_str()), CKyImageMap::kLoaded);
    const auto pixels = map.Pixels();
    for (const auto* bytes : {&gif, &psd}) {
        // The name has no extension, so the format has to be found from the bytes. The whole file
        // must give kBroken, while the cuts below need only fail, because a very short piece may
        // not show its format.
        EXPECT_EQ(map.LoadFromMemory(bytes->data(), bytes->size(), u"hostile"), CKyImageMap::kBroken);
        EXPECT_EQ(map.Pixels(), pixels);
        // Every cut of the file is refused as well, never thrown out of the reader.
        for (std::size_t cut = 1; cut < bytes->size(); ++cut)
            EXPECT_LE(map.LoadFromMemory(bytes->data(), cut, u"cut"), 0) << cut;
    }
    // Looks again after the cuts, which ran after the check inside the loop.
    EXPECT_EQ(map.Pixels(), pixels);
}

// Follows one picture through a copied image, a material and a copied material, comparing
// addresses to show that no pixels are duplicated. Then one copy loads another file, and the
// others must still show the first picture.
TEST(ImageMapCopies, CopiesSharePixelsAndALoadChangesOnlyOneCopy)
{
    const fs::path folder = zem::test::makeTempFolder("cow");
    ASSERT_TRUE(kytest::writePicture(folder / "a.png", 4, 2, 3, sample));
    ASSERT_TRUE(kytest::writePicture(folder / "b.png", 8, 8, 3, [](int, int, int) { return std::uint8_t(7); }));
    CKyMaterialImage original;
    // Set before loading, so that there are embedded bytes for the copy to share.
    original.SetEmbedded(1);
    ASSERT_GT(original.Load(kytest::u16(folder / "a.png").c_str()), 0);
    CKyMaterialImage copy(original);
    EXPECT_EQ(copy.Pixels().get(), original.Pixels().get()) << "a copy shares the pixels";
    EXPECT_EQ(copy.EmbeddedBytes().get(), original.EmbeddedBytes().get()) << "and the embedded bytes";

    CKyMaterial material;
    material.SetImage(0, &original);
    EXPECT_EQ(material.Image(0)->Pixels().get(), original.Pixels().get());
    CKyMaterial materialCopy(material);
    EXPECT_EQ(materialCopy.Image(0)->Pixels().get(), original.Pixels().get());

    // This load must give the copy new pixels and not write into the shared ones; otherwise
    // original and material would turn 8 wide too.
    ASSERT_GT(copy.Load(kytest::u16(folder / "b.png").c_str()), 0);
    EXPECT_EQ(copy.Width(), 8);
    EXPECT_EQ(original.Width(), 4);
    unsigned char rgb[3];
    // Row 1 of 2 is the top row, whose first pixel is red.
    original.PixelColor(0, 1, rgb);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(material.Image(0)->Width(), 4);

    // The copy holds b.png by now, hence the width of 8. An image from Create is given back
    // through Destroy.
    CKyMaterialImage* heap = CKyMaterialImage::Create(copy);
    EXPECT_EQ(heap->Width(), 8);
    CKyMaterialImage::Destroy(heap);
}

TEST(ImageMapSettings, EveryValueIsStoredAndCopied)
{
    CKyMaterialImage map;
    kytest::setEveryMapValue(map);
    // Reading goes through the copy, so a value fails the test whether its setter loses it or the
    // copy constructor leaves it out.
    const CKyMaterialImage copy(map);
    // The table pairs each value with a pointer to its getter. A setting that is missing from the
    // tables is not checked, so a new one needs an entry there and a call in setEveryMapValue.
    for (const auto& v : kytest::mapFloats())
        EXPECT_FLOAT_EQ((copy.*v.get)(), v.value) << v.name;
    for (const auto& v : kytest::mapInts())
        EXPECT_EQ((copy.*v.get)(), v.value) << v.name;
    float rgb[3];
    copy.MaskColor(rgb);
    EXPECT_FLOAT_EQ(rgb[1], 0.2f);
}

// In the table, type 0 is no mask, 1 masks by colour and 2 by alpha.
struct MaskCase {
    const char* name;
    int type;
    int reverse;
    float sensitivity;
    float blur;
    int x, y; // row 0 at the bottom
    float expected;
};

class ImageMapMask : public ::testing::TestWithParam<MaskCase> {};

// For a colour mask the opacity is 0 up to the sensitivity, then rises to 1 over the width of the
// blur. Yellow lies 0.57735 from red: sensitivity 0.6 hides it, while 0.5 with a blur of 0.2 gives
// 0.07735 / 0.2 = 0.387. White at 0.8165 is beyond 0.5 + 0.2 and stays opaque. An alpha mask takes
// the byte as a plain fraction, so 80 gives 0.314, and reversing yields one minus the opacity.
TEST_P(ImageMapMask, OpacityFollowsTheMasking)
{
    const MaskCase& c = GetParam();
    const fs::path folder = zem::test::makeTempFolder("mask");
    // Written with four channels, because the alpha cases need them.
    ASSERT_TRUE(kytest::writePicture(folder / "m.png", 4, 2, 4, sample));
    CKyImageMap map;
    ASSERT_GT(map.Load(kytest::u16(folder / "m.png").c_str()), 0);
    map.SetMaskType(c.type);
    map.SetReverseMask(c.reverse);
    map.SetMaskColor(1.0f, 0.0f, 0.0f); // red
    map.SetMaskSensitivity(c.sensitivity);
    map.SetMaskBlur(c.blur);
    EXPECT_NEAR(map.PixelOpacity(c.x, c.y), c.expected, 1e-3f) << c.name;
    // "Transparent" decides what the renderer shows where the map is masked, not the opacity.
    map.SetTransparentMask(1);
    EXPECT_NEAR(map.PixelOpacity(c.x, c.y), c.expected, 1e-3f) << c.name << " with a transparent mask";
}

// Distances to red: red 0; yellow |(0,1,0)| / sqrt(3) = 0.57735; white sqrt(2/3) = 0.8165.
INSTANTIATE_TEST_SUITE_P(Table, ImageMapMask,
    ::testing::Values(MaskCase {"none", 0, 0, 0.1f, 0.0f, 0, 1, 1.0f},
        MaskCase {"none is never reversed", 0, 1, 0.1f, 0.0f, 0, 1, 1.0f},
        MaskCase {"colour hides the mask colour", 1, 0, 0.1f, 0.0f, 0, 1, 0.0f},
        MaskCase {"colour keeps distant colours", 1, 0, 0.1f, 0.0f, 3, 1, 1.0f},
        MaskCase {"colour reversed", 1, 1, 0.1f, 0.0f, 0, 1, 1.0f},
        MaskCase {"sensitivity reaches yellow", 1, 0, 0.6f, 0.0f, 2, 0, 0.0f},
        MaskCase {"blur ramps the edge", 1, 0, 0.5f, 0.2f, 2, 0, (0.57735f - 0.5f) / 0.2f},
        MaskCase {"beyond the blur", 1, 0, 0.5f, 0.2f, 3, 1, 1.0f},
        MaskCase {"alpha", 2, 0, 0.1f, 0.0f, 1, 1, 80.0f / 255.0f},
        MaskCase {"alpha zero", 2, 0, 0.1f, 0.0f, 0, 0, 0.0f},
        MaskCase {"alpha reversed", 2, 1, 0.1f, 0.0f, 3, 0, 1.0f - 240.0f / 255.0f}));

TEST(ImageMapMask, AlphaMaskOfAPictureWithoutAlphaIsOpaqueAndNoPictureIsClear)
{
    const fs::path folder = zem::test::makeTempFolder("mask");
    ASSERT_TRUE(kytest::writePicture(folder / "rgb.png", 4, 2, 3, sample));
    CKyImageMap map;
    // Chosen before loading, so the checks after Load also show that a load keeps the mask type.
    map.SetMaskType(CKyImageMap::kMaskAlpha);
    // Without a picture the answer is 0, but a loaded picture that lacks alpha gives 1. Callers
    // can't take the two as the same case.
    EXPECT_EQ(map.PixelOpacity(0, 0), 0.0f);
    ASSERT_GT(map.Load(kytest::u16(folder / "rgb.png").c_str()), 0);
    EXPECT_EQ(map.PixelOpacity(0, 0), 1.0f);
    EXPECT_EQ(map.PixelOpacity(-5, 99), 1.0f) << "coordinates are clamped into the picture";
}

TEST(ImageMapStorage, EmbeddedOnlyMapsDrawFromAPrivateCacheCopy)
{
    // Has to come before the map writes its cache copy, since the folder checked further down lies
    // under the test root.
    kytest::isolateCache();
    const fs::path folder = zem::test::makeTempFolder("store");
    const fs::path file = folder / "wood.png";
    ASSERT_TRUE(kytest::writePicture(file, 4, 2, 3, sample));
    // Kept in memory because the file itself is removed halfway through.
    const std::vector<std::uint8_t> original = kytest::fileBytes(file);

    CKyImageMap map;
    map.SetEmbedded(1);
    ASSERT_GT(map.Load(kytest::u16(file).c_str()), 0);
    ASSERT_NE(map.EmbeddedBytes(), nullptr);
    EXPECT_EQ(*map.EmbeddedBytes(), original);
    EXPECT_EQ(map.PictureType(), "png");
    EXPECT_EQ(std::u16string(map.PictureFile()), kytest::u16(file)) << "linked and present: the file itself";

    // Unlinking changes what HasFile reports but not the stored name, so code that needs a usable
    // path has to ask PictureFile.
    map.SetLinked(0);
    EXPECT_EQ(map.HasFile(), 0) << "embedded only shows as \"Embedded\"";
    EXPECT_EQ(std::u16string(map.FileName()), kytest::u16(file)) << "the name is kept for reloading";
    // With the source gone, PictureFile can deliver the picture only from the embedded bytes.
    fs::remove(file);
    const fs::path cached = kytest::pathOf(map.PictureFile());
    ASSERT_FALSE(cached.empty());
    EXPECT_EQ(cached.parent_path(), zem::test::testRoot() / "cache" / "zem" / "pictures");
    EXPECT_EQ(kytest::fileBytes(cached), original);
    // Other users of the machine get no rights at all on the folder that holds the unpacked
    // pictures.
    EXPECT_EQ(fs::status(cached.parent_path()).permissions() & fs::perms::others_all, fs::perms::none);

    CKyImageMap linkedOnly;
    linkedOnly.SetEmbedded(0);
    // Nothing was loaded here, so there is neither a file nor bytes to write out, and the name is
    // empty.
    EXPECT_EQ(std::u16string(linkedOnly.PictureFile()), u"");
}

TEST(ImageMapStorage, EmbeddingCanBeSwitchedOnAfterLoading)
{
    const fs::path folder = zem::test::makeTempFolder("store");
    ASSERT_TRUE(kytest::writePicture(folder / "a.jpg", 4, 2, 3, sample));
    CKyImageMap map;
    EXPECT_EQ(map.Linked(), 1);
    EXPECT_EQ(map.Embedded(), 0);
    ASSERT_GT(map.Load(kytest::u16(folder / "a.jpg").c_str()), 0);
    EXPECT_EQ(map.EmbeddedBytes(), nullptr) << "a linked map embeds nothing";
    EXPECT_EQ(map.PictureType(), "jpg");
    EXPECT_EQ(map.HasFile(), 1);
    // Embedding goes on before the link goes off, so at no moment is the map without both.
    map.SetEmbedded(1);
    map.SetLinked(0);
    ASSERT_NE(map.EmbeddedBytes(), nullptr);
    EXPECT_EQ(*map.EmbeddedBytes(), kytest::fileBytes(folder / "a.jpg"));
    EXPECT_EQ(map.HasFile(), 0);

    // Bytes handed over in memory are kept the same way.
    CKyImageMap fromMemory;
    const auto bytes = kytest::fileBytes(folder / "a.jpg");
    // There is no file to go back to in this case: the bytes that SetEmbedded hands out later must
    // have been kept from this call.
    ASSERT_EQ(fromMemory.LoadFromMemory(bytes.data(), bytes.size(), u"texture.jpg"), CKyImageMap::kLoaded);
    fromMemory.SetEmbedded(1);
    ASSERT_NE(fromMemory.EmbeddedBytes(), nullptr);
    EXPECT_EQ(*fromMemory.EmbeddedBytes(), bytes);
}

} // namespace

namespace {

TEST(ImageMapLoad, GreyJpegGivesGreyPixels)
{
    const fs::path folder = zem::test::makeTempFolder("grey");
    ASSERT_TRUE(kytest::writePicture(folder / "g.jpg", 16, 16, 1, [](int, int, int) { return std::uint8_t(90); }));
    CKyImageMap map;
    ASSERT_EQ(map.Load(kytest::u16(folder / "g.jpg").c_str()), CKyImageMap::kLoaded);
    EXPECT_EQ(map.Pixels()->Channels(), 1);
    unsigned char rgb[3];
    map.PixelColor(5, 5, rgb);
    // JPEG may shift the grey a little, but the three colours come from one channel and must be
    // exactly equal.
    EXPECT_NEAR(rgb[0], 90, 2);
    EXPECT_EQ(rgb[0], rgb[1]);
    EXPECT_EQ(rgb[1], rgb[2]);
}

} // namespace

namespace {

// s and t are the surface point, u and v the expected place in the picture as fractions. Tile
// sizes use the unit of s and t, offsets are fractions of a tile and the rotation is in radians.
struct CoordinateCase {
    const char* name;
    float tileW, tileH, rotation, offX, offY;
    int mirror;
    float s, t, u, v;
};

class ImageMapCoordinates : public ::testing::TestWithParam<CoordinateCase> {};

// The point is turned, divided by the tile size, shifted back by the offset and wrapped into 0 to
// 1. For example 0.1 / 0.5 = 0.2, less an offset of 0.25 is -0.05, which wraps to 0.95. With
// mirroring, 0.6 / 0.5 = 1.2 lies in tile 1, an odd one, so 0.2 becomes 0.8; 1.1 / 0.5 = 2.2 lies
// in tile 2 and stays 0.2.
TEST_P(ImageMapCoordinates, PlaceSurfacePointsInThePicture)
{
    const CoordinateCase& c = GetParam();
    CKyImageMap map;
    map.SetTileWidth(c.tileW);
    map.SetTileHeight(c.tileH);
    map.SetRotation(c.rotation);
    map.SetOffsetX(c.offX);
    map.SetOffsetY(c.offY);
    map.SetMirrorTiles(c.mirror);
    // No case expects -1, so an output that MapCoordinates leaves untouched fails.
    float u = -1.0f, v = -1.0f;
    map.MapCoordinates(c.s, c.t, u, v);
    EXPECT_NEAR(u, c.u, 1e-5f) << c.name;
    EXPECT_NEAR(v, c.v, 1e-5f) << c.name;
}

// The quarter turn takes (0.1, 0.25) to (0.25, -0.1), and -0.1 wraps to 0.9. One tile size of zero
// gives (0, 0) for both coordinates, even though the other size is usable.
INSTANTIATE_TEST_SUITE_P(Table, ImageMapCoordinates,
    ::testing::Values(CoordinateCase {"inside the first tile", 0.5f, 0.25f, 0, 0, 0, 0, 0.1f, 0.05f, 0.2f, 0.2f},
        CoordinateCase {"repeats", 0.5f, 0.25f, 0, 0, 0, 0, 1.1f, 0.30f, 0.2f, 0.2f},
        CoordinateCase {"negative coordinates wrap", 0.5f, 0.25f, 0, 0, 0, 0, -0.1f, -0.05f, 0.8f, 0.8f},
        CoordinateCase {"offset shifts by a fraction of the tile", 0.5f, 0.25f, 0, 0.25f, 0.5f, 0, 0.1f, 0.05f, 0.95f, 0.7f},
        CoordinateCase {"mirrored odd tile", 0.5f, 0.25f, 0, 0, 0, 1, 0.6f, 0.05f, 0.8f, 0.2f},
        CoordinateCase {"mirrored even tile", 0.5f, 0.25f, 0, 0, 0, 1, 1.1f, 0.05f, 0.2f, 0.2f},
        CoordinateCase {"a quarter turn", 1.0f, 1.0f, 1.5707964f, 0, 0, 0, 0.1f, 0.25f, 0.25f, 0.9f},
        CoordinateCase {"no tile size", 0.0f, 0.25f, 0, 0, 0, 0, 0.1f, 0.1f, 0.0f, 0.0f}));

TEST(ImageMapSampling, BilinearLinearValuesWrapAroundTheEdges)
{
    const fs::path folder = zem::test::makeTempFolder("sample");
    // 2 x 1: black on the left, white on the right.
    ASSERT_TRUE(kytest::writePicture(folder / "bw.png", 2, 1, 3, [](int x, int, int) { return std::uint8_t(x ? 255 : 0); }));
    CKyImageMap map;
    float rgba[4];
    // Without a picture the sample is fully transparent; the array is not initialised, so
    // SampleLinear has to write it.
    map.SampleLinear(0.5f, 0.5f, rgba);
    EXPECT_EQ(rgba[3], 0.0f);
    ASSERT_GT(map.Load(kytest::u16(folder / "bw.png").c_str()), 0);
    map.SampleLinear(0.25f, 0.5f, rgba); // centre of the black pixel
    EXPECT_NEAR(rgba[0], 0.0f, 1e-6f);
    map.SampleLinear(0.75f, 0.5f, rgba); // centre of the white pixel
    EXPECT_NEAR(rgba[0], 1.0f, 1e-6f);
    EXPECT_EQ(rgba[3], 1.0f);
    // Both pixels weigh the same. Averaging the sRGB values first and converting afterwards would
    // give about 0.214 and not 0.5.
    map.SampleLinear(0.5f, 0.5f, rgba); // half way, in linear light
    EXPECT_NEAR(rgba[1], 0.5f, 1e-6f);
    // u = 0 lies half a pixel left of the black centre, so the other neighbour is column -1, which
    // wraps to the white column 1. Clamping at the edge would give 0.
    map.SampleLinear(0.0f, 0.5f, rgba); // the left edge blends with the right column
    EXPECT_NEAR(rgba[2], 0.5f, 1e-6f);
}

} // namespace

namespace {

TEST(ImageMapSampling, TheRenderersTextureIsLinearFromTheBottomAndSharedByCopies)
{
    const fs::path folder = zem::test::makeTempFolder("texture");
    ASSERT_TRUE(kytest::writePicture(folder / "m.png", 4, 2, 4, sample));
    CKyImageMap map;
    ASSERT_GT(map.Load(kytest::u16(folder / "m.png").c_str()), 0);
    // Texels are decoded from sRGB: grey 128 becomes about 0.216, while 0 and 255 stay 0 and 1.
    // The texture must not be flipped again by its user, as row 0 is already the bottom.
    const auto texture = map.Pixels()->LinearTexture();
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->width(), 4);
    ASSERT_EQ(texture->height(), 2);
    // Bottom row first: black, grey 128, yellow, cyan; then red, green, blue, white.
    EXPECT_NEAR(texture->texel(1, 0).g, std::pow((128 / 255.0 + 0.055) / 1.055, 2.4), 1e-4);
    EXPECT_NEAR(texture->texel(2, 0).r, 1.0f, 1e-6f);
    EXPECT_NEAR(texture->texel(0, 1).r, 1.0f, 1e-6f);
    EXPECT_NEAR(texture->texel(0, 1).g, 0.0f, 1e-6f);
    // The texture belongs to the shared pixels, so asking through a copy returns the same object
    // and not a second conversion.
    const CKyImageMap copy(map);
    EXPECT_EQ(copy.Pixels()->LinearTexture().get(), texture.get());
}

} // namespace
