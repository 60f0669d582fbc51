/*
 * Exercises the scale controls, which take and return metres but show the numbers in a chosen
 * unit. Values set by the program must stay silent and keep full precision, while an edit by the
 * user raises ScaleChanged once. When locked, an edit to one axis multiplies the others by the
 * same ratio. The unit is set before the scale, so that the shown text can be compared directly.
 */
#include "materials/editors/_MEScaleControl.h"
#include "materials/editors/_MEScaleControl2d.h"
#include "shell/NumberBox.h"
#include "support/QtPrint.h"
#include "support/Screenshot.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Types a value into a box and presses Enter, as a user does.
void type(zem::NumberBox* box, const QString& text) {
    // Replaces the whole text, so the result does not depend on what the box showed before; the
    // Return key then commits it.
    box->editor()->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
}

}  // namespace

// Decimals and arrow step depend on the unit: 0.5 m in millimetres is "500.0" with a step of 1,
// and 1 m in inches is "39.370" with a step of 0.1.
TEST(ScaleControl, CountingPrecisionFollowsTheUnit) {
    struct Case {
        float toMeters;
        float metres;
        const char* shown;
        double step;
    } cases[] = {
        {0.001f, 0.5f, "500.0", 1.0},
        {0.0254f, 1.0f, "39.370", 0.1},
        {1.0f, 1.0f, "1.0000", 0.01},
        {0.3048f, 0.0f, "0.000", 0.1},     // 0 shown as 1e-7 m
        {0.001f, -2.0f, "0.0", 1.0},       // negative too
    };
    for (const Case& c : cases) {
        _MEScaleControl control;
        control.SetToMeters(c.toMeters);
        const float in[3] = {c.metres, c.metres, c.metres};
        control.SetScale(in);
        EXPECT_EQ(control.scaleX->displayText(), QString::fromLatin1(c.shown)) << c.toMeters;
        EXPECT_NEAR(control.scaleX->singleStep().toDouble(), c.step, 1e-7) << c.toMeters;
        float out[3];
        control.GetScale(out);
        // Zero and negative sizes come back as the floor of 1e-7 m, even where the box shows only
        // zeros.
        EXPECT_NEAR(out[0], std::max(c.metres, 1e-7f), 1e-6f * std::max(1.0f, c.metres)) << c.toMeters;
    }
}

TEST(ScaleControl, SetScaleNeverRaisesScaleChangedAndGetScaleKeepsFullValue) {
    _MEScaleControl control;
    QSignalSpy spy(&control, &_MEScaleControl::ScaleChanged);
    control.SetToMeters(0.0254f);
    const float first[3] = {1.0f, 2.0f, 3.0f};
    control.SetScale(first);
    // 0.123456 m is 4.860 inches at three decimals, which would convert back to 0.123444. GetScale
    // must therefore not work from the shown text. The 1e-9 is raised to the floor of 1e-7.
    const float second[3] = {0.123456f, 7.5f, 1e-9f};
    control.SetScale(second);
    EXPECT_EQ(spy.count(), 0);
    float out[3];
    control.GetScale(out);
    EXPECT_FLOAT_EQ(out[0], 0.123456f);
    EXPECT_FLOAT_EQ(out[1], 7.5f);
    EXPECT_FLOAT_EQ(out[2], 1e-7f);
}

// Typing 3 over 2 gives a ratio of 1.5, so 1 becomes 1.5 and 4 becomes 6. In the last row the
// ratio of 2 would take y to 2e9, and it stays at the limit of 1e9.
TEST(ScaleControl, LockKeepsProportions) {
    struct Case {
        bool locked;
        float start[3];
        const char* typed;
        double expected[3];
    } cases[] = {
        {true, {2, 1, 4}, "3", {3, 1.5, 6}},
        {false, {2, 1, 4}, "3", {3, 1, 4}},
        {true, {5, 5, 5}, "7", {7, 7, 7}},
        {true, {0, 0, 0}, "2", {2, 2, 2}},  // remembered 1e-7 each: ratio 1
        {true, {1, 1e9, 1}, "2", {2, 1e9, 2}},  // clamped at the top
    };
    for (const Case& c : cases) {
        _MEScaleControl control;
        control.SetToMeters(1.0f);
        control.SetLocked(c.locked);
        control.SetScale(c.start);
        // Created after SetScale, so it counts the typed edit alone. One signal is expected even
        // when the lock changes all three boxes.
        QSignalSpy spy(&control, &_MEScaleControl::ScaleChanged);
        type(control.scaleX, QString::fromLatin1(c.typed));
        ASSERT_EQ(spy.count(), 1) << c.typed;
        EXPECT_EQ(spy.at(0).at(0).value<QObject*>(), &control);
        EXPECT_NEAR(control.scaleX->valueDouble(), c.expected[0], 1e-9);
        EXPECT_NEAR(control.scaleY->valueDouble(), c.expected[1], 1e-9);
        EXPECT_NEAR(control.scaleZ->valueDouble(), c.expected[2], 1e-9);
    }
}

TEST(ScaleControl, LockedWithAllRememberedZeroUsesRatioOne) {
    _MEScaleControl control;
    control.SetToMeters(1.0f);
    control.SetLocked(true);
    // The user types zeros unlocked, then locks and changes Y.
    control.SetLocked(false);
    // Typed zeros get past the floor that SetScale applies, which is the one way here to reach a
    // remembered size of exactly 0.
    type(control.scaleX, QStringLiteral("0"));
    type(control.scaleY, QStringLiteral("0"));
    type(control.scaleZ, QStringLiteral("0"));
    float out[3];
    control.GetScale(out);
    EXPECT_EQ(out[0], 0.0f);  // a typed 0 is passed on as 0
    control.SetLocked(true);
    // The old value is 0, so no ratio can be formed. A ratio of one between the axes is used
    // instead, and all three become 4.
    type(control.scaleY, QStringLiteral("4"));
    EXPECT_EQ(control.scaleX->valueDouble(), 4.0);
    EXPECT_EQ(control.scaleZ->valueDouble(), 4.0);
}

TEST(ScaleControl, LockButtonTogglesAndShowsTheStateImage) {
    _MEScaleControl control;
    EXPECT_FALSE(control.Locked());
    control.lockButton->click();
    EXPECT_TRUE(control.Locked());
    // Icons are compared through their rendered pixels; entry 1 of the image list is the locked
    // state.
    EXPECT_EQ(control.lockButton->icon().pixmap(20, 20).toImage(),
              QIcon(control.imageList1.at(1)).pixmap(20, 20).toImage());
    control.lockButton->click();
    EXPECT_FALSE(control.Locked());
}

TEST(ScaleControl, VisibleZTitleAndTwoAxisForm) {
    _MEScaleControl control;
    EXPECT_EQ(control.Title(), QStringLiteral("Scale"));
    control.SetTitle(QStringLiteral("Joint"));
    EXPECT_EQ(control.groupBox1->title(), QStringLiteral("Joint"));
    EXPECT_TRUE(control.VisibleZ());
    control.SetVisibleZ(false);
    EXPECT_FALSE(control.VisibleZ());
    // The control has not been shown, so isVisible() would be false either way; isHidden() tells
    // whether the box itself was hidden.
    EXPECT_TRUE(control.scaleZ->isHidden());
    const float in[3] = {1, 2, 3};
    control.SetScale(in);
    float out[3] = {};
    control.GetScale(out);
    // Hiding z affects the display alone: its value is still taken in and handed back.
    EXPECT_FLOAT_EQ(out[2], 3.0f);

    _MEScaleControl2d flat;
    // The two-axis form has no z widgets at all, so code shared by both forms must allow for null
    // here.
    EXPECT_EQ(flat.scaleZ, nullptr);
    EXPECT_EQ(flat.zLabel, nullptr);
    flat.SetToMeters(0.001f);
    flat.SetLocked(true);
    const float tile[2] = {0.2f, 0.1f};
    flat.SetScale(tile);
    QSignalSpy spy(&flat, &_MEScaleControl2d::ScaleChanged);
    // 300 mm over the old 100 mm is a ratio of 3, which takes x from 0.2 m to 0.6 m.
    type(flat.scaleY, QStringLiteral("300"));
    EXPECT_EQ(spy.count(), 1);
    float got[2];
    flat.GetScale(got);
    EXPECT_NEAR(got[0], 0.6f, 1e-6f);
    EXPECT_NEAR(got[1], 0.3f, 1e-6f);
}

TEST(ScaleControl, ArrowsStepOnceWithOneScaleChanged) {
    _MEScaleControl control;
    control.SetToMeters(0.001f);
    const float in[3] = {0.5f, 0.5f, 0.5f};
    control.SetScale(in);
    QSignalSpy spy(&control, &_MEScaleControl::ScaleChanged);
    // One arrow step in millimetres adds 1.0, from 500.0 to 501.0, and must not raise a second
    // signal.
    control.scaleX->stepBy(1);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(control.scaleX->displayText(), QStringLiteral("501.0"));
    control.SetLocked(true);
    control.show();
    zem::test::saveScreenshot(&control, QStringLiteral("scale_control"));
}
