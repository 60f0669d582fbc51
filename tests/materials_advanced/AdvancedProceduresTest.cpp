// The advanced editor's procedure pages: "Node", "Angular Blend", "Tile" and "Blend".
#include "AdvancedEditorFixture.h"

#include "materials/advanced/AdvancedAngularBlendPage.h"
#include "materials/advanced/AdvancedBlendPage.h"
#include "materials/advanced/AdvancedNodePage.h"
#include "materials/advanced/AdvancedTilePage.h"
#include "materials/editors/_MEScaleControl.h"
#include "materials/editors/_MEScaleControl2d.h"
#include "shell/NumberBox.h"
#include "support/QtPrint.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"

#include <kyobjects/CKyMaterialImage.h>

#include <QCheckBox>
#include <QImage>
#include <QSlider>
#include <QToolButton>
#include <gtest/gtest.h>

using advanced_test::ShownEditor;

namespace {

// A material whose root is a procedure of `type`, its two children leaves.
void procedure(CKyMaterial& material, int type) {
    // A failed assertion returns from this helper alone; the calling test records the failure and
    // runs on.
    ASSERT_EQ(material.CreateNode(type, 0), 1);
    // Makes the root the current node, so that the setters called next and the editor work on the
    // procedure and not on one of its leaves.
    material.SetMaterialTreePtr(CKyMaterial::kRoot);
}

}  // namespace

// The page is shared by several procedure types, and controls that a type does not use are
// disabled. Bump, veneer and the scale stay enabled for all five rows, including type 9, which
// uses none of the three groups.
TEST(AdvancedNode, EachPatternEnablesTheValuesItUses) {
    // The feature flag covers the proportion box and the blend bar, the turbulence flag its box
    // and bar, and the fractal flag the octaves and the absolute value.
    struct Case {
        int type;
        bool feature;
        bool turbulence;
        bool fractal;
    } cases[] = {
        {CKyMaterial::kMarble, true, true, false},  {CKyMaterial::kGranite, true, false, false},
        {CKyMaterial::kWood, true, true, false},    {CKyMaterial::kFractal, false, false, true},
        {9, false, false, false},
    };
    for (const Case& c : cases) {
        // A new material and editor for each row, since the type is chosen when the node is
        // created and the editor picks its page from it.
        CKyMaterial material;
        procedure(material, c.type);
        ShownEditor shown(material);
        zem::AdvancedNodePage* p = shown.editor->nodePage;
        // The page must be the one in front, otherwise the enabled states below would describe a
        // page the user does not see.
        ASSERT_EQ(shown.editor->tabControl1->currentWidget(), p) << c.type;
        EXPECT_EQ(p->proportion->isEnabled(), c.feature) << c.type;
        EXPECT_EQ(p->blendSlider->isEnabled(), c.feature) << c.type;
        EXPECT_EQ(p->turbulence->isEnabled(), c.turbulence) << c.type;
        EXPECT_EQ(p->turbSlider->isEnabled(), c.turbulence) << c.type;
        EXPECT_EQ(p->octaves->isEnabled(), c.fractal) << c.type;
        EXPECT_EQ(p->absCheck->isEnabled(), c.fractal) << c.type;
        EXPECT_TRUE(p->Bump->isEnabled());
        EXPECT_TRUE(p->veneer->isEnabled());
        EXPECT_TRUE(shown.editor->scaleControl->isEnabled());
    }
}

// Follows each value in both directions. The proportion is shown as its complement, the turbulence
// bar has 200 steps per unit, and the bump bar is centred on 100 so that it can express negative
// values.
TEST(AdvancedNode, ValuesFollowTheirRules) {
    CKyMaterial material;
    procedure(material, CKyMaterial::kMarble);
    material.SetProportion(0.25f);
    material.SetTurbulence(1.5f);
    material.SetNodeBump(0.5f);
    ShownEditor shown(material);
    zem::AdvancedNodePage* p = shown.editor->nodePage;
    // The stored 0.25 is shown as 1 - 0.25 = 0.750, with the bar at 75.
    EXPECT_EQ(p->proportion->displayText(), QStringLiteral("0.750"));
    EXPECT_EQ(p->proportionSlider->value(), 75);
    // The stored 1.5 lies above the box's limit, so the box shows 1.000 and the bar stands at 1.0
    // * 200 = 200. The material must still hold 1.5 afterwards.
    EXPECT_EQ(p->turbulence->displayText(), QStringLiteral("1.000"));
    EXPECT_EQ(p->turbSlider->value(), 200);
    // A bump of 0.5 sits at (0.5 + 1) * 100 = 150.
    EXPECT_EQ(p->bumpSlider->value(), 150);
    EXPECT_FLOAT_EQ(material.Turbulence(), 1.5f) << "filling stores nothing";

    // Typing 0.6 stores 1 - 0.6 = 0.4, while the bar follows the shown number and not the stored
    // one.
    p->proportion->setValue(0.6);
    EXPECT_NEAR(material.Proportion(), 0.4f, 1e-6f);
    EXPECT_EQ(p->proportionSlider->value(), 60);
    // 100 / 200 = 0.5, now within the range, so this time the value is stored.
    p->turbSlider->setValue(100);
    EXPECT_EQ(p->turbulence->displayText(), QStringLiteral("0.500"));
    EXPECT_FLOAT_EQ(material.Turbulence(), 0.5f);
    // 50 / 100 - 1 = -0.5, the inverse of the rule used for filling.
    p->bumpSlider->setValue(50);
    EXPECT_FLOAT_EQ(material.NodeBump(), -0.5f);
    p->blendSlider->setValue(30);
    EXPECT_NEAR(material.Blend(), 0.3f, 1e-6f);
    p->veneer->setChecked(true);
    EXPECT_EQ(material.Veneer(), 1);
    // A single axis is set, yet all three change to 0.25: the control keeps the axes in proportion
    // here, and they were equal before.
    shown.editor->scaleControl->scaleY->setValue(0.25);
    float scale[3];
    material.NodeScale(scale);
    EXPECT_FLOAT_EQ(scale[0], 0.25f);
    EXPECT_FLOAT_EQ(scale[1], 0.25f);
    EXPECT_FLOAT_EQ(scale[2], 0.25f);
    zem::test::saveScreenshotAfter(shown.editor.get(), QStringLiteral("advanced_marble"), 1500);
}

// Octaves are a count, so the box shows "5" without decimals and the 12.0 set below arrives in the
// material as the integer 12. The first tab carries the name of the procedure.
TEST(AdvancedNode, FractalOctavesAndAbsoluteValue) {
    CKyMaterial material;
    procedure(material, CKyMaterial::kFractal);
    material.SetOctaves(5);
    ShownEditor shown(material);
    zem::AdvancedNodePage* p = shown.editor->nodePage;
    EXPECT_EQ(shown.editor->tabControl1->tabText(0), QStringLiteral("Fractal"));
    EXPECT_EQ(p->octaves->displayText(), QStringLiteral("5"));
    p->octaves->setValue(12.0);
    p->absCheck->setChecked(true);
    EXPECT_EQ(material.Octaves(), 12);
    EXPECT_EQ(material.AbsoluteValue(), 1);
}

// The material keeps both angles in radians, with index 0 for the start and 1 for the stop, while
// the boxes show degrees. Each box's range ends at the other box's value, which keeps the start
// from passing the stop.
TEST(AdvancedAngularBlend, AnglesAreDegreesAndKeepStartBelowStop) {
    CKyMaterial material;
    procedure(material, CKyMaterial::kAngularBlend);
    material.SetAngleLimit(3.1415927f / 6.0f, 0);  // 30 degrees
    material.SetAngleLimit(3.1415927f / 3.0f, 1);  // 60 degrees
    ShownEditor shown(material);
    zem::AdvancedAngularBlendPage* p = shown.editor->angularBlendPage;
    EXPECT_EQ(shown.editor->tabControl1->tabText(0), QStringLiteral("Angular Blend"));
    EXPECT_EQ(p->startAngle->displayText(), QStringLiteral("30.00"));
    EXPECT_EQ(p->stopAngle->displayText(), QStringLiteral("60.00"));
    // Filling has to set these cross limits as well: the stop may not go below 30 and the start
    // may not go above 60.
    EXPECT_EQ(p->stopAngle->minimum().toDouble(), 30.0);
    EXPECT_EQ(p->startAngle->maximum().toDouble(), 60.0);

    // 45 degrees is stored as pi / 4, and the start's upper limit must come down from 60 with it.
    p->stopAngle->setValue(45.0);
    EXPECT_NEAR(material.AngleLimit(1), 3.1415927f / 4.0f, 1e-6f);
    EXPECT_EQ(p->startAngle->maximum().toDouble(), 45.0);
    // The request of 50 ends at the limit of 45, and it is the clamped angle that is stored. Start
    // and stop may therefore be equal.
    p->startAngle->setValue(50.0);  // clamped to the stop angle
    EXPECT_EQ(p->startAngle->displayText(), QStringLiteral("45.00"));
    EXPECT_NEAR(material.AngleLimit(0), 3.1415927f / 4.0f, 1e-6f);
    EXPECT_EQ(p->stopAngle->minimum().toDouble(), 45.0);
    p->exponent->setValue(2.5);
    EXPECT_FLOAT_EQ(material.Exponent(), 2.5f);
}

// The user edits the width of the joint, but the material stores the share of the tile left over:
// proportion = 1 - joint / tile. Either size can change, so the proportions have to be worked out
// again from both.
TEST(AdvancedTile, JointSizesAreStoredAsProportionsOfTheTile) {
    CKyMaterial material;
    procedure(material, CKyMaterial::kTile);
    const float node[3] = {0.2f, 0.2f, 0.0f};
    material.SetNodeScale(node);
    material.SetProportion(0.5f);
    material.SetProportionY(0.75f);
    ShownEditor shown(material);
    _MEAdvanced* e = shown.editor.get();
    float joint[2];
    e->jointScale->GetScale(joint);
    // 0.2 * (1 - 0.5) = 0.1 across and 0.2 * (1 - 0.75) = 0.05 down.
    EXPECT_NEAR(joint[0], 0.1f, 1e-6f);
    EXPECT_NEAR(joint[1], 0.05f, 1e-6f);

    // 0.02 in a tile of 0.2 leaves 1 - 0.1 = 0.9. A joint of 0.2 fills the tile and gives 0; one
    // of 0.5 would give -1.5 and is held at 0. The last row leaves a joint of 0.05, which the step
    // after the loop relies on.
    struct Case {
        double jointX;
        float proportion;
    } cases[] = {{0.02, 0.9f}, {0.5, 0.0f}, {0.2, 0.0f}, {0.05, 0.75f}};
    // Unlocked, so that changing the x joint does not scale the y joint along with it.
    e->jointScale->SetLocked(false);
    for (const Case& c : cases) {
        e->jointScale->scaleX->setValue(c.jointX);
        EXPECT_NEAR(material.Proportion(), c.proportion, 1e-6f) << c.jointX;
        EXPECT_NEAR(material.ProportionY(), 0.75f, 1e-6f) << "the y joint stays";
    }
    // A bigger tile keeps the joint: the proportions follow.
    e->tileScale->scaleX->setValue(0.4);  // locked: 0.4 x 0.4
    float scale[3];
    // The tile control has two axes but the node's scale has three, and the unused third must keep
    // its 0.
    material.NodeScale(scale);
    EXPECT_FLOAT_EQ(scale[0], 0.4f);
    EXPECT_FLOAT_EQ(scale[1], 0.4f);
    EXPECT_FLOAT_EQ(scale[2], 0.0f);
    // The joint is still 0.05 on both axes while the tile has grown to 0.4, so both proportions
    // become 1 - 0.125 = 0.875.
    EXPECT_NEAR(material.Proportion(), 1.0f - 0.05f / 0.4f, 1e-6f);
    EXPECT_NEAR(material.ProportionY(), 1.0f - 0.05f / 0.4f, 1e-6f);
}

// A box edits one component, but the material takes the triple as a whole. The handler has to put
// the other two components back unchanged, or editing green would disturb red and blue.
TEST(AdvancedTile, VariationComponentsReplaceOnePartOfTheirTriple) {
    CKyMaterial material;
    procedure(material, CKyMaterial::kTile);
    const float colour[3] = {0.1f, 0.2f, 0.3f};
    material.SetColorVariation(colour);
    ShownEditor shown(material);
    zem::AdvancedTilePage* p = shown.editor->tilePage;
    EXPECT_EQ(p->varG->displayText(), QStringLiteral("0.200"));
    p->varG->setValue(0.6);
    p->varZ->setValue(-0.05);
    p->tileOffset->setValue(0.5);
    // The tile's bump is kept in the same node property that the Node and Blend pages edit.
    p->tileBump->setValue(-1.0);
    float c[3];
    float pos[3];
    material.ColorVariation(c);
    material.PositionVariation(pos);
    // Red and blue keep their starting values around the new green; likewise the x position
    // variation stays 0 when z is set.
    EXPECT_FLOAT_EQ(c[0], 0.1f);
    EXPECT_FLOAT_EQ(c[1], 0.6f);
    EXPECT_FLOAT_EQ(c[2], 0.3f);
    EXPECT_FLOAT_EQ(pos[2], -0.05f);
    EXPECT_FLOAT_EQ(pos[0], 0.0f);
    EXPECT_FLOAT_EQ(material.TileOffset(), 0.5f);
    EXPECT_FLOAT_EQ(material.NodeBump(), -1.0f);
    zem::test::saveScreenshotAfter(shown.editor.get(), QStringLiteral("advanced_tile"), 1500);
}

// Ticking the box opens a file dialog straight away. With no picture chosen the tick is withdrawn;
// with one, the picture replaces the fixed proportion and the enabled controls change over.
TEST(AdvancedBlend, UseImageAsksForAPictureAndIsTakenBackWhenNoneLoads) {
    const QString dir = QString::fromStdString(zem::test::makeTempFolder("blend").string());
    // Twice as wide as high, so a height derived from the picture can be told apart from a square
    // default.
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::gray);
    const QString path = dir + QStringLiteral("/mask.png");
    ASSERT_TRUE(image.save(path));

    CKyMaterial material;
    procedure(material, CKyMaterial::kBlend);
    material.SetProportion(0.3f);
    ShownEditor shown(material);
    zem::AdvancedBlendPage* p = shown.editor->blendPage;
    // On this page the proportion is shown as stored, unlike on the Node page, where its
    // complement is shown.
    EXPECT_EQ(p->blendBlend->displayText(), QStringLiteral("0.300"));
    EXPECT_EQ(p->blendBlendSlider->value(), 30);
    EXPECT_TRUE(p->blendBlend->isEnabled());
    EXPECT_FALSE(p->blendImage->isEnabled());
    p->blendBlendSlider->setValue(40);
    EXPECT_FLOAT_EQ(material.Proportion(), 0.4f);
    EXPECT_EQ(p->blendBlend->displayText(), QStringLiteral("0.400"));

    zem::test::ScriptedDialogs script;
    // The answers are used in order: the empty path stands for a cancelled dialog, the second one
    // loads the picture.
    script.paths = {QString(), path};
    p->useImage->setChecked(true);  // cancelled
    // The tick has to go back off, so that the box and the stored flag agree that no picture is in
    // use.
    EXPECT_FALSE(p->useImage->isChecked());
    EXPECT_EQ(material.UseImage(), 0);
    p->useImage->setChecked(true);
    // Exactly two questions: withdrawing the tick after the cancel must not ask again. It is an
    // assertion because asked[1] is read next.
    ASSERT_EQ(script.count("openFile"), 2);
    EXPECT_EQ(script.asked[1].title, QStringLiteral("Select Texture Map"));
    EXPECT_EQ(material.UseImage(), 1);
    CKyMaterialImage blendImage;
    ASSERT_EQ(material.BlendImage(blendImage), 1);
    EXPECT_EQ(blendImage.Width(), 200);
    // The tile takes the picture's shape, 100 / 200 = 0.5, so the mask is not distorted.
    EXPECT_FLOAT_EQ(material.BlendTileHeight(), material.BlendTileWidth() * 0.5f);
    EXPECT_TRUE(p->blendImage->isEnabled());
    EXPECT_TRUE(shown.editor->blendTileSize->isEnabled());
    EXPECT_FALSE(p->blendBlend->isEnabled());
    EXPECT_FALSE(p->blendImage->icon().isNull());

    p->blendUseAlpha->setChecked(true);
    p->blendBump->setValue(0.5);
    // The width of 0.6 brings the height to 0.3, keeping the 2:1 shape taken from the picture.
    shown.editor->blendTileSize->scaleX->setValue(0.6);
    EXPECT_EQ(material.BlendUseAlpha(), 1);
    EXPECT_FLOAT_EQ(material.NodeBump(), 0.5f);
    EXPECT_FLOAT_EQ(material.BlendTileWidth(), 0.6f);
    EXPECT_FLOAT_EQ(material.BlendTileHeight(), 0.3f) << "locked: the proportions stay";

    p->embeddedItem->trigger();
    // Fetched again after the menu entry was triggered; embedding and linking exclude each other,
    // so one flag must fall as the other rises.
    material.BlendImage(blendImage);
    EXPECT_EQ(blendImage.Linked(), 0);
    EXPECT_EQ(blendImage.Embedded(), 1);

    // Switching the picture off again keeps it for later and re-enables the proportion.
    p->useImage->setChecked(false);
    // The flag alone is cleared; the picture can still be fetched, and the dialog count stays at 2
    // because switching off asks nothing.
    EXPECT_EQ(material.UseImage(), 0);
    EXPECT_EQ(material.BlendImage(blendImage), 1);
    EXPECT_TRUE(p->blendBlend->isEnabled());
    EXPECT_EQ(script.count("openFile"), 2);
    zem::test::saveScreenshotAfter(shown.editor.get(), QStringLiteral("advanced_blend"), 1500);
}
