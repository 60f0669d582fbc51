// The bars: mouse positions to components at both ends and beyond, markers, and painting.
#include "lighting/KyColorPicker/CColorPickerNative.h"
#include "lighting/KyColorPicker/ColorBar.h"
#include "lighting/KyColorPicker/ColorSwatch.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "CaseName.h"

#include <array>

using KyColorPicker::CColorPickerNative;
using KyColorPicker::ColorBar;
using KyColorPicker::ColorSwatch;

namespace {

// No expected component is negative, so this value can't be mistaken for a result.
constexpr float kUntouched = -42.0f;

struct MouseCase {
    const char* name;
    int type, index, w, h, x, y;
    std::array<float, 3> expected;  // kUntouched: the entry must stay as it was
};

// Positions scale by size minus one: x 75 in a bar 151 wide is 75/150 = 0.5, and x 149 in a width
// of 150 is exactly 1. Coordinates outside the bar are clamped to its ends. The hue strip runs
// upwards, with the largest hue in row 0 and 0 in row 188; the palette maps x to saturation and
// the height above the bottom to value.
const MouseCase kMouseCases[] = {
    {"red bar left of the bar", 0, 0, 150, 23, -20, 5, {0, kUntouched, kUntouched}},
    {"red bar first column", 0, 0, 150, 23, 0, 5, {0, kUntouched, kUntouched}},
    {"green bar last column", 0, 1, 150, 23, 149, 5, {kUntouched, 1, kUntouched}},
    {"blue bar right of the bar", 0, 2, 150, 23, 400, -3, {kUntouched, kUntouched, 1}},
    {"blue bar in the middle", 0, 2, 151, 23, 75, 5, {kUntouched, kUntouched, 0.5f}},
    {"hue bar left", 1, 0, 150, 23, -1, 5, {0, kUntouched, kUntouched}},
    {"hue bar right end", 1, 0, 150, 23, 149, 5, {CColorPickerNative::kMaxHue, kUntouched, kUntouched}},
    {"hue bar beyond the right", 1, 0, 150, 23, 1000, 5, {CColorPickerNative::kMaxHue, kUntouched, kUntouched}},
    {"saturation bar right", 1, 1, 150, 23, 150, 5, {kUntouched, 1, kUntouched}},
    {"value bar left", 1, 2, 150, 23, -5, 5, {kUntouched, kUntouched, 0}},
    {"hue strip top row", 2, 0, 21, 189, 5, 0, {CColorPickerNative::kMaxHue, kUntouched, kUntouched}},
    {"hue strip above the top", 2, 0, 21, 189, 5, -30, {CColorPickerNative::kMaxHue, kUntouched, kUntouched}},
    {"hue strip bottom row", 2, 0, 21, 189, 5, 188, {0, kUntouched, kUntouched}},
    {"hue strip below the bottom", 2, 0, 21, 189, 5, 500, {0, kUntouched, kUntouched}},
    {"palette top left", 3, 0, 196, 189, 0, 0, {kUntouched, 0, 1}},
    {"palette bottom right", 3, 0, 196, 189, 195, 188, {kUntouched, 1, 0}},
    {"palette outside top right", 3, 0, 196, 189, 300, -9, {kUntouched, 1, 1}},
    {"palette outside bottom left", 3, 0, 196, 189, -9, 300, {kUntouched, 0, 0}},
};

class MouseIn : public ::testing::TestWithParam<MouseCase> {};

TEST_P(MouseIn, SelectsTheComponent) {
    const MouseCase& c = GetParam();
    CColorPickerNative model;
    ColorBar bar(c.type, c.index, &model);
    bar.resize(c.w, c.h);
    // All three entries start with the marker value, so a write to a wrong component fails as
    // surely as a wrong number.
    float col[3] = {kUntouched, kUntouched, kUntouched};
    bar.MouseIn(c.x, c.y, col);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(col[i], c.expected[i]) << c.name << " entry " << i;
}

INSTANTIATE_TEST_SUITE_P(Bars, MouseIn, ::testing::ValuesIn(kMouseCases), CaseName());

// Calls PaintBar directly on an image, so no window has to be shown. The magenta ground makes
// pixels the bar left alone recognisable, which NothingIsDrawnWithoutAPicture relies on.
QImage Paint(ColorBar& bar) {
    QImage image(bar.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    bar.PaintBar(painter);
    return image;
}

// The colour is given as RGB for the HSV bars too; V is its largest component, so {0.1, 0.71, 0.3}
// has V 0.71.
struct MarkerCase {
    const char* name;
    int type, index;
    std::array<float, 3> rgb;
    // The component times the width times 0.9999, cut to an integer: 0.71 gives 106.49 and column
    // 106, 0.7 gives 104.99 and column 104, and hue 180 (half the range) gives 74.99 and column
    // 74.
    int markerX;
    QRgb colour;
};

// The line of the one-dimensional bars is black above V = 0.7 and white otherwise.
const MarkerCase kMarkerCases[] = {
    {"red bar, V 0.71", 0, 0, {0.71f, 0.2f, 0.2f}, 106, qRgb(0, 0, 0)},
    {"red bar, V 0.7", 0, 0, {0.7f, 0.2f, 0.2f}, 104, qRgb(255, 255, 255)},
    {"value bar, V 0.71", 1, 2, {0.1f, 0.71f, 0.3f}, 106, qRgb(0, 0, 0)},
    {"value bar, V 0.7", 1, 2, {0.1f, 0.7f, 0.3f}, 104, qRgb(255, 255, 255)},
    {"hue bar at 180", 1, 0, {0, 0.9f, 0.9f}, 74, qRgb(0, 0, 0)},
};

class Marker : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(Marker, IsAShortVerticalLine) {
    const MarkerCase& c = GetParam();
    CColorPickerNative model;
    // The colour must be in the model before the bar is painted, as both the picture and the
    // marker come from it.
    model.SetRGB(c.rgb.data());
    ColorBar bar(c.type, c.index, &model);
    bar.resize(150, 23);
    const QImage image = Paint(bar);
    for (int y = 0; y <= 10; ++y) EXPECT_EQ(image.pixel(c.markerX, y), c.colour) << c.name << " row " << y;
    EXPECT_NE(image.pixel(c.markerX, 15), c.colour) << c.name << " the line stops at row 10";
}

INSTANTIATE_TEST_SUITE_P(Bars, Marker, ::testing::ValuesIn(kMarkerCases), CaseName());

TEST(ColorBarPaint, ShowsThePictureInItsByteOrder) {
    CColorPickerNative model;
    // Three different components, so swapped channels can't pass: 0.4 and 0.6 of 255 are 102 and
    // 153, and red is replaced by the position along the bar.
    const float rgb[3] = {0.2f, 0.4f, 0.6f};
    model.SetRGB(rgb);
    ColorBar bar(0, 0, &model);
    bar.resize(150, 23);
    const QImage image = Paint(bar);
    // Row 20 lies below the marker, which ends at row 10. The last column shows red 253, which is
    // 149/150 of 255 cut to an integer, although a click there selects 1.
    EXPECT_EQ(image.pixel(0, 20), qRgb(0, 102, 153));
    EXPECT_EQ(image.pixel(149, 20), qRgb(253, 102, 153));
}

TEST(ColorBarPaint, HueStripMarkerAndPaletteCircles) {
    CColorPickerNative model;
    const float hsv[3] = {90, 0.5f, 0.5f};
    model.SetHSV(hsv);
    ColorBar strip(2, 0, &model);
    strip.resize(21, 189);
    const QImage stripImage = Paint(strip);
    // 0.25 * 189 * 0.9999 is 47.2, so the line is in row 188 - 47 = 141. It is black although V is
    // only 0.5: the switch to white belongs to the one-dimensional bars.
    const int y = 188 - static_cast<int>(90.0f / 360.0f * 189.0f * 0.9999f);
    for (int x = 0; x <= 10; ++x) EXPECT_EQ(stripImage.pixel(x, y), qRgb(0, 0, 0)) << x;
    EXPECT_NE(stripImage.pixel(15, y), qRgb(0, 0, 0));

    ColorBar palette(3, 0, &model);
    palette.resize(196, 189);
    const QImage paletteImage = Paint(palette);
    // Works out to column 98 and row 94, the added 0.5 rounding to the nearest pixel. The black
    // circle has radius 3 and the white one radius 4, so rows 91 and 90 are sampled straight above
    // the centre.
    const int cx = static_cast<int>(0.5f * 196.0f * 0.9999f + 0.5f);
    const int cy = 188 - static_cast<int>(0.5f * 189.0f * 0.9999f + 0.5f);
    EXPECT_EQ(paletteImage.pixel(cx, cy - 3), qRgb(0, 0, 0)) << "black circle";
    EXPECT_EQ(paletteImage.pixel(cx, cy - 4), qRgb(255, 255, 255)) << "white circle";
    EXPECT_NE(paletteImage.pixel(cx, cy), qRgb(0, 0, 0)) << "the centre shows the colour";
}

TEST(ColorBarPaint, NothingIsDrawnWithoutAPicture) {
    // With a null model there is no picture, and the magenta ground has to show through.
    ColorBar bar(0, 0, nullptr);
    bar.resize(150, 23);
    const QImage image = Paint(bar);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 255));
    EXPECT_EQ(image.pixel(0, 5), qRgb(255, 0, 255));
}

TEST(ColorSwatchPaint, FillsTheButtonInsideAFrameThatShowsAlsoOnWhite) {
    ColorSwatch swatch;
    swatch.resize(40, 17);
    const float rgb[3] = {1, 0.5f, 0};
    swatch.SetRGB(rgb);
    // 0.5 * 255 is 127.5, which is rounded up to 128.
    EXPECT_EQ(swatch.m_Col, QColor(255, 128, 0, 255));
    QImage image = swatch.grab().toImage();
    // The first two points are the corners just inside a frame one pixel wide on a 40 by 17
    // button.
    for (QPoint p : {QPoint(1, 1), QPoint(38, 15), QPoint(20, 8)})
        EXPECT_EQ(image.pixel(p), qRgb(255, 128, 0)) << p.x() << "," << p.y();
    const float white[3] = {1, 1, 1};
    swatch.SetRGB(white);
    image = swatch.grab().toImage();
    const QRgb frame = swatch.palette().color(QPalette::Mid).rgb();
    // The frame can only be told from a white fill if the palette's Mid colour isn't white itself,
    // so that is checked first.
    EXPECT_NE(frame, qRgb(255, 255, 255));
    for (QPoint p : {QPoint(0, 0), QPoint(39, 16), QPoint(20, 0), QPoint(0, 8)})
        EXPECT_EQ(image.pixel(p), frame) << p.x() << "," << p.y();
    EXPECT_EQ(image.pixel(20, 8), qRgb(255, 255, 255));
}

}  // namespace
