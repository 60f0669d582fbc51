/*
 * Checks the way from an ordinary picture to a Radiance file and back. The parameterised test
 * writes a PNG, loads it into a CKyImageMap, has WriteHdrFile scale it to a wanted average and
 * maximum luminance, then reads the file through CKyHdrImage and measures it with luminanceOf. The
 * plain tests cover refused conversions, and how CKyHdrImage reports its kind, its colours and a
 * failed load.
 */
#include "MaterialFixtures.h"

#include "kyobjects/CKyHdrImage.h"
#include "kyobjects/CKyImageMap.h"
#include "kycore/HdrFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

namespace fs = std::filesystem;

struct Luminance {
    double average = 0.0;
    double maximum = 0.0;
};

// Needs a loaded image, since the pixels are dereferenced and the sum is divided by their number.
// The weights add up to 1, so a grey pixel of value 1 gives the file's white luminance. Every
// pixel counts the same; rows near the poles of a panorama get no smaller weight.
Luminance luminanceOf(const CKyHdrImage& image)
{
    Luminance l;
    const auto& px = *image.Pixels();
    for (int y = 0; y < px.Height(); ++y)
        for (int x = 0; x < px.Width(); ++x) {
            float rgba[4];
            px.Sample(x, y, rgba);
            // A stored 1 is 179 cd/m^2.
            const double v = kycore::kFileWhiteLuminance * (0.2126 * rgba[0] + 0.7152 * rgba[1] + 0.0722 * rgba[2]);
            l.average += v;
            l.maximum = std::max(l.maximum, v);
        }
    // The width becomes a double before the product, so the pixel count cannot overflow an int.
    l.average /= double(px.Width()) * px.Height();
    return l;
}

enum class Picture { Gradient, Lamps, Flat, BrightSky };

struct ConversionCase {
    const char* name;
    float avgLum;
    float maxLum;
    Picture picture;
    // False turns the check round: the maximum must then miss maxLum by more than 5 %.
    bool reachesMaximum;
};

class HdrConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(HdrConversion, WrittenFileHasTheAskedAverageLuminance)
{
    const ConversionCase& c = GetParam();
    const fs::path folder = zem::test::makeTempFolder("hdr");
    const fs::path source = folder / "day.png";
    ASSERT_TRUE(kytest::writePicture(source, 64, 32, 3, [&](int x, int y, int ch) {
        switch (c.picture) {
        case Picture::Flat:
            return std::uint8_t(100);
        case Picture::Lamps: // a dark street with two lamps
            // Just 2 of the 2048 pixels are bright, so the lamps hardly raise the average.
            return std::uint8_t(((x == 10 || x == 40) && y == 5) ? 250 : 20 + ch);
        case Picture::BrightSky: // a photo's sky near white over a darker street
            // The sky stays within 235 to 254 and fills 10 of the 32 rows; the street ends at 40 +
            // 63 + 31 + 10 = 144.
            return std::uint8_t(y < 10 ? 235 + (x % 20) : 40 + x + y + ch * 5);
        case Picture::Gradient:
            break;
        }
        // The largest value is 63 * 3 + 31 * 2 + 2 = 253, so the ramp does not wrap round in a
        // byte.
        return std::uint8_t(x * 3 + y * 2 + ch);
    }));
    CKyImageMap map;
    ASSERT_EQ(map.LoadImageFile(kytest::u16(source).c_str()), 1);
    const fs::path target = folder / "day.hdr";
    float reached = 0.0f;
    ASSERT_EQ(map.WriteHdrFile(kytest::u16(target).c_str(), c.avgLum, c.maxLum, &reached), 1);

    CKyHdrImage hdr;
    ASSERT_NE(hdr.Init(kytest::u16(target).c_str()), 0);
    EXPECT_EQ(hdr.Width(), 64);
    EXPECT_EQ(hdr.Height(), 32);
    EXPECT_EQ(hdr.Kind(), CKyHdrImage::kLatLong) << "a 2:1 picture is a panorama";
    const Luminance l = luminanceOf(hdr);
    // Radiance files keep about 1 % precision per pixel.
    EXPECT_NEAR(l.average, c.avgLum, 0.01 * c.avgLum) << c.name;
    EXPECT_NEAR(l.maximum, reached, 0.01 * reached) << c.name;
    // With an average of 5000 the flat picture's brightest pixel is also near 5000, far from the
    // 20000 asked.
    if (c.reachesMaximum)
        EXPECT_NEAR(l.maximum, c.maxLum, 0.01 * c.maxLum) << c.name;
    else
        EXPECT_GT(std::abs(l.maximum - c.maxLum), 0.05 * c.maxLum) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, HdrConversion,
    ::testing::Values(ConversionCase {"day", 5000.0f, 20000.0f, Picture::Gradient, true},
        ConversionCase {"night", 1.0f, 500.0f, Picture::Lamps, true},
        // Already more contrast than asked: compressed down to it.
        ConversionCase {"contrasty", 5000.0f, 20000.0f, Picture::Lamps, true},
        // A third of the picture near its brightest: the Day defaults are still met.
        ConversionCase {"bright sky", 5000.0f, 20000.0f, Picture::BrightSky, true},
        // A flat picture has no bright parts to expand: only the average can be met.
        ConversionCase {"flat", 5000.0f, 20000.0f, Picture::Flat, false}));

TEST(HdrConversion, RefusesWhatItCannotWriteAndLeavesTheTarget)
{
    const fs::path folder = zem::test::makeTempFolder("hdr");
    CKyImageMap empty;
    EXPECT_EQ(empty.WriteHdrFile(kytest::u16(folder / "a.hdr").c_str(), 5000.0f, 20000.0f), 0);
    EXPECT_FALSE(fs::exists(folder / "a.hdr"));

    ASSERT_TRUE(kytest::writePicture(folder / "p.png", 8, 4, 3, [](int x, int, int) { return std::uint8_t(x * 30); }));
    CKyImageMap map;
    ASSERT_EQ(map.LoadImageFile(kytest::u16(folder / "p.png").c_str()), 1);
    EXPECT_EQ(map.WriteHdrFile(kytest::u16(folder / "a.hdr").c_str(), 0.0f, 20000.0f), 0);
    EXPECT_EQ(map.WriteHdrFile(kytest::u16(folder / "a.hdr").c_str(), 20001.0f, 20000.0f), 0);
    // Ordered comparisons with NaN are false, so a range check of the form "value < limit" would
    // let it pass.
    EXPECT_EQ(map.WriteHdrFile(kytest::u16(folder / "a.hdr").c_str(), 5000.0f, std::nanf("")), 0);
    EXPECT_EQ(map.WriteHdrFile(kytest::u16(folder / "none" / "a.hdr").c_str(), 5000.0f, 20000.0f), 0);
    EXPECT_EQ(map.LoadImageFile(kytest::u16(folder / "missing.png").c_str()), 0);
    // A refused write must not leave a temporary file behind either.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST(HdrImage, ColorGivesDisplayValuesWithRowZeroAtTheBottom)
{
    const fs::path folder = zem::test::makeTempFolder("hdr");
    const fs::path file = folder / "sky.exr";
    // Top rows very bright, bottom rows dark; 3 x 4 pixels: not a panorama.
    ASSERT_TRUE(kytest::writeFloatPicture(file, 3, 4, [](int, int yFromTop, int) { return yFromTop < 2 ? 5000.0f : 0.5f; }));
    CKyHdrImage hdr;
    ASSERT_NE(hdr.Init(kytest::u16(file).c_str()), 0);
    EXPECT_EQ(hdr.Kind(), CKyHdrImage::kPlanar);
    float bottom[3], top[3];
    hdr.Color(1, 0, bottom);
    hdr.Color(1, 3, top);
    for (int c = 0; c < 3; ++c) {
        // Together the three checks hold both colours within 0 to 1, as bottom < top <= 1 and top
        // > bottom >= 0.
        EXPECT_GE(bottom[c], 0.0f);
        EXPECT_LE(top[c], 1.0f);
        EXPECT_GT(top[c], bottom[c]) << "row 0 is the bottom of the picture";
    }
    EXPECT_GT(top[0], 0.9f);
    hdr.Color(-10, 99, top); // clamped into the picture
    EXPECT_GT(top[0], 0.9f);

    // A failed Init keeps what was loaded.
    kytest::writeText(folder / "bad.hdr", "#?RADIANCE\nbroken");
    EXPECT_EQ(hdr.Init(kytest::u16(folder / "bad.hdr").c_str()), 0);
    EXPECT_EQ(hdr.Width(), 3);
    CKyHdrImage none;
    EXPECT_EQ(none.Kind(), CKyHdrImage::kNone);
    // top still holds more than 0.9 from above, so the 0 shows that Color writes black when
    // nothing is loaded.
    none.Color(0, 0, top);
    EXPECT_EQ(top[0], 0.0f);
}

} // namespace
