// The azimuth and altitude dials: where a press points, and which way and in which ink the hand
// is drawn.
#include "lighting/sun/AltDisplay.h"
#include "lighting/sun/AzDisplay.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using KyAzDisplay::AltDisplay;
using KyAzDisplay::AzDisplay;

namespace {

// Whether a pixel is part of the dark hand rather than the grey dial or the white ground.
bool isInk(QRgb pixel) { return qRed(pixel) < 60 && qGreen(pixel) < 60 && qBlue(pixel) < 60; }
bool isRed(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60; }

// Whether some pixel of the 3 x 3 block around `at` passes `test` (an anti-aliased slanted hand
// covers at least one of them fully).
template <typename Test>
bool near(const QImage& image, QPoint at, Test test) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (test(image.pixel(at + QPoint(dx, dy)))) return true;
    return false;
}

}  // namespace

TEST(AzDisplay, PressPointsClockwiseFromUp) {
    const QSize size(116, 110);  // the centre is taken in the square of the width: (58, 58)
    struct Case {
        QPoint at;
        double degrees;
    } cases[] = {{{58, 10}, 0.0}, {{100, 58}, 90.0}, {{58, 100}, 180.0}, {{10, 58}, -90.0}, {{100, 16}, 45.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(AzDisplay::AngleAt(c.at, size), c.degrees, 1e-3) << c.at.x() << "," << c.at.y();
}

TEST(AltDisplay, PressGivesAltitudeClampedToTheHalfDial) {
    const QSize size(106, 110);  // centre (53, 55)
    struct Case {
        QPoint at;
        double degrees;
    } cases[] = {{{53, 5}, 90.0},    {{10, 20}, 90.0}, {{100, 55}, 0.0},
                 {{53, 105}, -90.0}, {{10, 90}, -90.0}, {{98, 10}, 45.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(AltDisplay::AngleAt(c.at, size), c.degrees, 1e-3) << c.at.x() << "," << c.at.y();
}

TEST(AzDisplay, LeftButtonPressesAndDragsChooseAnAngleOtherButtonsDoNot) {
    AzDisplay dial;
    dial.resize(116, 110);
    dial.show();
    QSignalSpy chosen(&dial, &AzDisplay::AngleChosen);
    QTest::mousePress(&dial, Qt::RightButton, {}, QPoint(100, 58));
    QTest::mouseRelease(&dial, Qt::RightButton, {}, QPoint(100, 58));
    EXPECT_EQ(chosen.count(), 0);
    QTest::mousePress(&dial, Qt::LeftButton, {}, QPoint(100, 58));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_NEAR(chosen.at(0).at(0).toDouble(), 90.0, 1e-3);
    QMouseEvent drag(QEvent::MouseMove, QPointF(58, 100), QPointF(58, 100), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&dial, &drag);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_NEAR(chosen.at(1).at(0).toDouble(), 180.0, 1e-3);
}

TEST(AzDisplay, HandPointsAlongTheAzimuth) {
    // Dial 116 wide: circle box (20, 20, 76, 76), radius 38, centre (58, 58); the hand is probed
    // half way out.
    const float pi = 3.1415927f;
    struct Case {
        float azimuth;
        QPoint hand;
        QPoint elsewhere;
    } cases[] = {{0.0f, {58, 39}, {77, 58}}, {pi / 2, {77, 58}, {58, 39}},
                 {pi, {58, 77}, {39, 58}},   {-pi / 2, {39, 58}, {58, 77}}};
    for (const Case& c : cases) {
        AzDisplay dial;
        dial.resize(116, 110);
        dial.m_Azimuth = c.azimuth;
        const QImage image = dial.grab().toImage();
        EXPECT_TRUE(isInk(image.pixel(c.hand))) << c.azimuth;
        EXPECT_EQ(image.pixel(c.elsewhere), qRgb(128, 128, 128)) << c.azimuth;
        EXPECT_EQ(image.pixel(3, 3), qRgb(255, 255, 255)) << c.azimuth;
    }
}

TEST(AltDisplay, HandIsRedAtOrBelowTheHorizon) {
    // Dial 106 x 110: box (20, 20, 66, 70), radius 33, hand from (53, 53).
    struct Case {
        float altitude;
        bool red;
    } cases[] = {{0.5f, false}, {0.0f, true}, {-0.4f, true}, {1.2f, false}};
    for (const Case& c : cases) {
        AltDisplay dial;
        dial.resize(106, 110);
        dial.m_Altitude = c.altitude;
        const QImage image = dial.grab().toImage();
        const double half = 33.0 / 2.0;
        const QPoint probe(static_cast<int>(53.0 + std::cos(c.altitude) * half),
                           static_cast<int>(53.0 - std::sin(c.altitude) * half));
        EXPECT_EQ(near(image, probe, isRed), c.red) << c.altitude;
        EXPECT_EQ(near(image, probe, isInk), !c.red) << c.altitude;
    }
}
