// The colour model: both conversions, the grey rule, and the four pictures byte by byte.
#include "lighting/KyColorPicker/CColorPickerNative.h"

#include <gtest/gtest.h>

#include "CaseName.h"

#include <array>
#include <cmath>

using KyColorPicker::CColorPickerNative;

namespace {

using Triple = std::array<float, 3>;

// A colour in both notations, with hue in degrees and the other components from 0 to 1. Rose has
// the raw hue 60 * (0 - 0.5) / 1 = -30, which wraps to 330. Dark teal has hue 120 + 60 * 0.25 /
// 0.5 = 150, and its value 0.5 is its largest component.
struct ConversionCase {
    const char* name;
    Triple rgb;
    Triple hsv;
};

// Exact pairs: RGB -> HSV gives hsv, and HSV -> RGB gives rgb back.
const ConversionCase kConversions[] = {
    {"red", {1, 0, 0}, {0, 1, 1}},
    {"yellow", {1, 1, 0}, {60, 1, 1}},
    {"green", {0, 1, 0}, {120, 1, 1}},
    {"cyan", {0, 1, 1}, {180, 1, 1}},
    {"blue", {0, 0, 1}, {240, 1, 1}},
    {"magenta", {1, 0, 1}, {300, 1, 1}},
    {"rose (negative hue wraps)", {1, 0, 0.5f}, {330, 1, 1}},
    {"dark teal", {0, 0.5f, 0.25f}, {150, 1, 0.5f}},
    {"pale blue", {0.5f, 0.5f, 1}, {240, 0.5f, 1}},
};

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, RgbToHsv) {
    const ConversionCase& c = GetParam();
    // Starts at -1, outside each component's range, so a component left unwritten is caught.
    Triple hsv = {-1, -1, -1};
    CColorPickerNative::RGBtoHSV(c.rgb.data(), hsv.data());
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(hsv[i], c.hsv[i], 1e-4f) << c.name << " component " << i;
}

TEST_P(Conversion, HsvToRgb) {
    const ConversionCase& c = GetParam();
    Triple rgb = {-1, -1, -1};
    CColorPickerNative::HSVtoRGB(c.hsv.data(), rgb.data());
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], c.rgb[i], 1e-6f) << c.name << " component " << i;
}

INSTANTIATE_TEST_SUITE_P(Colours, Conversion, ::testing::ValuesIn(kConversions), CaseName());

TEST(ColorModel, StartsBlackWithHueZero) {
    CColorPickerNative model;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(model.GetRGB()[i], 0.0f);
        EXPECT_EQ(model.GetHSV()[i], 0.0f);
    }
}

// A grey has no hue of its own, so the model keeps the last one, for black and white too. The
// expected hues come from the first colour: {0, 0.2, 1} gives 240 - 60 * 0.2 = 228, and {0.3, 0.1,
// 0.5} gives 240 + 60 * 0.2 / 0.4 = 270.
TEST(ColorModel, GreyKeepsThePreviousHue) {
    struct Case { Triple before; float expectedHue; };
    const Case cases[] = {{{1, 0, 0}, 0.0f}, {{0, 0.2f, 1}, 228.0f}, {{0.3f, 0.1f, 0.5f}, 270.0f}};
    const Triple greys[] = {{0.5f, 0.5f, 0.5f}, {0, 0, 0}, {1, 1, 1}};
    for (const Case& c : cases) {
        for (const Triple& grey : greys) {
            CColorPickerNative model;
            model.SetRGB(c.before.data());
            model.SetRGB(grey.data());
            EXPECT_NEAR(model.GetHSV()[0], c.expectedHue, 1e-3f);
            EXPECT_EQ(model.GetHSV()[1], 0.0f);
            EXPECT_EQ(model.GetHSV()[2], grey[0]);
        }
    }
}

TEST(ColorModel, HueIsClampedBelow360) {
    // Red with a trace of blue lands just below 360 and never reaches it.
    const Triple rgb = {1, 0, 1e-7f};
    // The raw hue is about -6e-6 degrees. Adding 360 rounds to exactly 360 in single precision,
    // where neighbouring floats are about 3e-5 apart, so the clamp is needed: HSVtoRGB writes no
    // colour for hue 360.
    Triple hsv = {};
    CColorPickerNative::RGBtoHSV(rgb.data(), hsv.data());
    EXPECT_LE(hsv[0], CColorPickerNative::kMaxHue);
    EXPECT_GT(hsv[0], 359.9f);
}

// The conversion writes nothing for these hues and doesn't wrap them, so a caller must pass a hue
// from 0 to kMaxHue or its output array keeps the old content.
TEST(ColorModel, HueOutsideTheSectorsLeavesRgbAsItIs) {
    for (float hue : {360.0f, 400.0f, -1.0f}) {
        const Triple hsv = {hue, 1, 1};
        Triple rgb = {0.25f, 0.5f, 0.75f};
        CColorPickerNative::HSVtoRGB(hsv.data(), rgb.data());
        EXPECT_EQ(rgb, (Triple{0.25f, 0.5f, 0.75f})) << hue;
    }
}

TEST(ColorModel, SetHsvDerivesRgbAndKeepsHsv) {
    CColorPickerNative model;
    // The HSV given is kept exactly and not recomputed from the RGB, which could drift. Hue 200 is
    // a third of the way from 180 to 240: red is 0.8 * 0.5 = 0.4, green is 0.8 * (1 - 0.5 / 3) =
    // 0.667, and blue is the value itself.
    const Triple hsv = {200, 0.5f, 0.8f};
    model.SetHSV(hsv.data());
    Triple out = {};
    model.GetHSV(out.data());
    EXPECT_EQ(out, hsv);
    model.GetRGB(out.data());
    EXPECT_NEAR(out[0], 0.4f, 1e-6f);
    EXPECT_NEAR(out[1], 0.6666667f, 1e-6f);
    EXPECT_NEAR(out[2], 0.8f, 1e-6f);
}

TEST(ColorModel, ByteRule) {
    struct Case { float c; int byte; };
    const Case cases[] = {{0, 0}, {1, 255}, {0.5f, 128}, {128.0f / 255.0f, 128}, {0.498f, 127},
                          {1.5f, 255}, {-0.25f, 0}, {1.0f / 510.0f, 1}};
    for (const Case& c : cases) EXPECT_EQ(CColorPickerNative::ToByte(c.c), c.byte) << c.c;
}

// Pictures: pixels are blue, green, red; the first row is the top row.
struct Pixel { int b, g, r; };
// Rows are linelen bytes apart, which can be more than 3 * width because of padding.
Pixel At(const std::uint8_t* bits, int linelen, int x, int y) {
    const std::uint8_t* p = bits + y * linelen + x * 3;
    return {p[0], p[1], p[2]};
}
void ExpectPixel(Pixel actual, Pixel expected, int tolerance, const char* what) {
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what << " blue";
    EXPECT_NEAR(actual.g, expected.g, tolerance) << what << " green";
    EXPECT_NEAR(actual.r, expected.r, tolerance) << what << " red";
}

TEST(ColorPictures, RgbBarGrowsTheShownComponentAndCopiesTheFirstRow) {
    CColorPickerNative model;
    // Green stays at 0.4 * 255 = 102 and blue at 0.6 * 255 = 153 while red grows by 1 / 150 per
    // column. The last column therefore shows 149 / 150, byte 253, and not 255.
    const Triple rgb = {0.2f, 0.4f, 0.6f};
    model.SetRGB(rgb.data());
    const int w = 150, h = 23;
    int linelen = 0;
    const std::uint8_t* bits = model.DrawRGBColorBar(0, w, h, &linelen);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(linelen, 452);  // 450 bytes padded to a multiple of four
    ExpectPixel(At(bits, linelen, 0, 0), {153, 102, 0}, 0, "column 0");
    // 75 accumulated steps of 1/150 in single precision end just below 0.5.
    ExpectPixel(At(bits, linelen, 75, 0), {153, 102, 127}, 0, "middle column");
    ExpectPixel(At(bits, linelen, w - 1, 0), {153, 102, 253}, 0, "last column");
    // Compares the pixel bytes and leaves out the padding at the end of each row.
    for (int y = 1; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) ASSERT_EQ(bits[y * linelen + x], bits[x]) << "row " << y;
}

TEST(ColorPictures, HsvBarsVaryOneComponent) {
    CColorPickerNative model;
    const Triple hsv = {120, 1, 1};
    model.SetHSV(hsv.data());
    int linelen = 0;
    // With 360 columns each column is one degree, so column 240 shows hue 240. The checks below
    // probe different rows, since each row should hold the same picture.
    const std::uint8_t* hue = model.DrawHSVColorBar(0, 360, 4, &linelen);
    ASSERT_NE(hue, nullptr);
    ExpectPixel(At(hue, linelen, 0, 0), {0, 0, 255}, 0, "hue 0 is red");
    ExpectPixel(At(hue, linelen, 240, 3), {255, 0, 0}, 1, "hue 240 is blue in the last row");
    const std::uint8_t* saturation = model.DrawHSVColorBar(1, 100, 4, &linelen);
    ASSERT_NE(saturation, nullptr);
    ExpectPixel(At(saturation, linelen, 0, 0), {255, 255, 255}, 0, "saturation 0 is white");
    ExpectPixel(At(saturation, linelen, 50, 2), {128, 255, 128}, 0, "saturation 0.5");
    const std::uint8_t* value = model.DrawHSVColorBar(2, 100, 4, &linelen);
    ASSERT_NE(value, nullptr);
    ExpectPixel(At(value, linelen, 0, 0), {0, 0, 0}, 0, "value 0 is black");
    // 99 / 100 * 255 = 252.45, so 252.
    ExpectPixel(At(value, linelen, 99, 1), {0, 252, 0}, 0, "value 0.99");
}

TEST(ColorPictures, HueStripRunsFromRedAtTheTopThroughBlueToRed) {
    CColorPickerNative model;
    const int w = 21, h = 360;
    int linelen = 0;
    const std::uint8_t* bits = model.DrawVerticalHueBar(w, h, &linelen);
    ASSERT_NE(bits, nullptr);
    // 21 * 3 = 63 bytes are padded to 64. With 360 rows the hue falls one degree per row, so row
    // 120 is near 240, and the bottom row is near 1, where green is 255 / 60 = 4.25 and so 4.
    EXPECT_EQ(linelen, 64);
    ExpectPixel(At(bits, linelen, 0, 0), {0, 0, 255}, 0, "top row (hue 359.9999)");
    ExpectPixel(At(bits, linelen, 10, 120), {255, 0, 0}, 1, "a third down (hue 240)");
    ExpectPixel(At(bits, linelen, 20, 180), {255, 255, 0}, 1, "half way (hue 180)");
    ExpectPixel(At(bits, linelen, 0, h - 1), {0, 4, 255}, 1, "bottom row (hue near 0)");
    for (int x = 1; x < w; ++x)
        ExpectPixel(At(bits, linelen, x, 77), At(bits, linelen, 0, 77), 0, "one colour per row");
}

TEST(ColorPictures, PaletteHasWhiteTopLeftAndBlackBottom) {
    CColorPickerNative model;
    // Just the hue shows in the palette, not the model's own saturation and value. The right
    // column stops at saturation 195 / 196, which leaves 255 / 196 = 1.3, so 1, in red and green.
    // The bottom row has value 1 / 189, not 0, hence the tolerance of 2.
    const Triple hsv = {240, 0.3f, 0.6f};
    model.SetHSV(hsv.data());
    const int w = 196, h = 189;
    int linelen = 0;
    const std::uint8_t* bits = model.DrawSVPalette(5, w, h, &linelen);
    ASSERT_NE(bits, nullptr);
    ExpectPixel(At(bits, linelen, 0, 0), {255, 255, 255}, 0, "top left");
    ExpectPixel(At(bits, linelen, w - 1, 0), {255, 1, 1}, 0, "top right is the pure hue");
    for (int x = 0; x < w; x += 13) {
        const Pixel p = At(bits, linelen, x, h - 1);
        EXPECT_LE(std::max({p.b, p.g, p.r}), 2) << "bottom row column " << x;
    }
}

TEST(ColorPictures, EveryPalettePixelIsItsSaturationAndValueConverted) {
    // 59.99 and 60 lie on either side of a sector border, and kMaxHue is the top of the last
    // sector.
    for (float hue : {0.0f, 59.99f, 60.0f, 137.5f, 299.0f, CColorPickerNative::kMaxHue}) {
        CColorPickerNative model;
        const Triple hsv = {hue, 1, 1};
        model.SetHSV(hsv.data());
        const int w = 37, h = 29;
        int linelen = 0;
        const std::uint8_t* bits = model.DrawSVPalette(0, w, h, &linelen);
        ASSERT_NE(bits, nullptr);
        // Adds up steps as the picture does instead of using y / h: 1 / 29 and 1 / 37 aren't exact
        // in binary, so the two ways could round to different bytes, and an exact match is
        // required.
        float value = 1.0f;
        for (int y = 0; y < h; ++y, value -= 1.0f / h) {
            float saturation = 0.0f;
            for (int x = 0; x < w; ++x, saturation += 1.0f / w) {
                const Triple pixelHsv = {hue, saturation, value};
                Triple rgb = {};
                CColorPickerNative::HSVtoRGB(pixelHsv.data(), rgb.data());
                const Pixel expected = {CColorPickerNative::ToByte(rgb[2]), CColorPickerNative::ToByte(rgb[1]),
                                        CColorPickerNative::ToByte(rgb[0])};
                const Pixel actual = At(bits, linelen, x, y);
                ASSERT_TRUE(actual.b == expected.b && actual.g == expected.g && actual.r == expected.r)
                    << "hue " << hue << " pixel " << x << "," << y;
            }
        }
    }
}

// A picture's address stays the same across colour changes while its size stays. A new size may
// move the buffer, so an old pointer must not be read after it. Addresses aren't compared there,
// since an allocator may return the same one.
TEST(ColorPictures, BuffersAreReusedWhileTheSizeStays) {
    CColorPickerNative model;
    int linelen = 0;
    const std::uint8_t* first = model.DrawSVPalette(0, 50, 40, &linelen);
    const Triple rgb = {0.1f, 0.9f, 0.3f};
    model.SetRGB(rgb.data());
    EXPECT_EQ(model.DrawSVPalette(0, 50, 40, &linelen), first);
    const std::uint8_t* bar = model.DrawRGBColorBar(1, 150, 23, &linelen);
    EXPECT_EQ(model.DrawRGBColorBar(1, 150, 23, &linelen), bar);
    EXPECT_NE(model.DrawRGBColorBar(2, 150, 23, &linelen), bar) << "each bar has its own buffer";
    const std::uint8_t* resized = model.DrawSVPalette(0, 60, 40, &linelen);
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(linelen, 180);
}

// A width or height below 1 gives null and leaves linelen as it was, here -7. The failure isn't
// remembered: bar 0 gets its picture once the size is usable.
TEST(ColorPictures, NoBufferGivesNullAndTheNextRequestTriesAgain) {
    CColorPickerNative model;
    int linelen = -7;
    EXPECT_EQ(model.DrawRGBColorBar(0, 0, 23, &linelen), nullptr);
    EXPECT_EQ(model.DrawHSVColorBar(1, 150, -1, &linelen), nullptr);
    EXPECT_EQ(model.DrawVerticalHueBar(0, 0, &linelen), nullptr);
    EXPECT_EQ(model.DrawSVPalette(0, -3, 10, &linelen), nullptr);
    EXPECT_EQ(linelen, -7);
    EXPECT_NE(model.DrawRGBColorBar(0, 150, 23, &linelen), nullptr);
    EXPECT_EQ(linelen, 452);
}

}  // namespace
