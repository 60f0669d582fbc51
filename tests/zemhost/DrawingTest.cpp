// The drawing's own rules: unique material names, layer materials, light Ids, layer schemes.
#include "Drawing.h"
#include "Fixtures.h"
#include "ViewSetup.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyView.h>

#include <cmath>

#include <gtest/gtest.h>

using namespace zemhost_test;

namespace {

// Only the name is set and the other fields keep their defaults, as the tests here compare
// materials by name alone.
DrawingMaterial material(const QString& name) {
    DrawingMaterial m;
    m.name = name;
    return m;
}

}  // namespace

TEST(Drawing, UniqueMaterialNames) {
    Drawing d;
    ASSERT_TRUE(d.addMaterial(material(QStringLiteral("Glass"))));
    ASSERT_TRUE(d.addMaterial(material(QStringLiteral("Glass 1"))));
    // With "Glass" and "Glass 1" taken, a proposed "Glass" counts up to the first free number and
    // gives "Glass 2". "Glass 1" is treated as a whole name rather than as "Glass" plus a number,
    // so it becomes "Glass 1 1". Outer blanks are trimmed before the comparison.
    const struct {
        const char* proposed;
        const char* expected;
    } cases[] = {{"Oak", "Oak"}, {"Glass", "Glass 2"}, {"Glass 1", "Glass 1 1"}, {"  Glass ", "Glass 2"}, {"", "Material"}};
    // The call only proposes a name and doesn't reserve it: "Glass" and "  Glass " both get "Glass
    // 2" in the same run.
    for (const auto& c : cases)
        EXPECT_EQ(d.uniqueMaterialName(QString::fromLatin1(c.proposed)), QString::fromLatin1(c.expected)) << c.proposed;
    EXPECT_FALSE(d.addMaterial(material(QStringLiteral("Glass")))) << "a used name is refused";
    // An empty name is refused here, although uniqueMaterialName turns the same input into
    // "Material"; a caller has to ask for the free name first.
    EXPECT_FALSE(d.addMaterial(material(QString())));
}

TEST(Drawing, LayerMaterialAndEffectiveMaterial) {
    Drawing d;
    d.addMaterial(material(QStringLiteral("Brick")));
    d.addMaterial(material(QStringLiteral("Steel")));
    DrawingObject o;
    o.name = QStringLiteral("Wall");
    o.layer = QStringLiteral("Walls");
    o.mesh = boxMesh({0, 0, 0}, {1, 1, 1});
    const int id = d.addObject(o);
    ASSERT_TRUE(d.layer(QStringLiteral("Walls"))) << "the object's layer is created";
    // Neither the object nor its new layer has a material yet, so the lookup ends in null and
    // callers must test for it.
    EXPECT_EQ(d.effectiveMaterial(*d.object(id)), nullptr);
    EXPECT_TRUE(d.setLayerMaterial(QStringLiteral("Walls"), QStringLiteral("Brick")));
    EXPECT_EQ(d.effectiveMaterial(*d.object(id))->name, QStringLiteral("Brick"));
    EXPECT_TRUE(d.setObjectMaterial(id, QStringLiteral("Steel")));
    EXPECT_EQ(d.effectiveMaterial(*d.object(id))->name, QStringLiteral("Steel")) << "the object's own attachment wins";
    // A name that isn't in the drawing is refused, unlike the empty name below, which is a valid
    // request to detach. An unknown layer is refused too and not created on the way.
    EXPECT_FALSE(d.setLayerMaterial(QStringLiteral("Walls"), QStringLiteral("Missing")));
    EXPECT_FALSE(d.setLayerMaterial(QStringLiteral("No Such Layer"), QStringLiteral("Brick")));
    EXPECT_TRUE(d.setLayerMaterial(QStringLiteral("Walls"), QString())) << "an empty name detaches";
    EXPECT_TRUE(d.layer(QStringLiteral("Walls"))->material.isEmpty());
}

TEST(Drawing, RenamedMaterialFollowsItsUsers) {
    Drawing d;
    d.addMaterial(material(QStringLiteral("Old")));
    // A layer refers to its material by name, so replacing "Old" by "New" has to rewrite that name
    // in the layer or the reference would dangle.
    d.addLayer(DrawingLayer{QStringLiteral("L"), QStringLiteral("Old")});
    EXPECT_TRUE(d.replaceMaterial(QStringLiteral("Old"), material(QStringLiteral("New"))));
    EXPECT_EQ(d.layer(QStringLiteral("L"))->material, QStringLiteral("New"));
}

TEST(Drawing, LightIdsAreUniqueAndNeverReused) {
    Drawing d;
    const int a = d.addLight({});
    const int b = d.addLight({});
    EXPECT_NE(a, b);
    EXPECT_TRUE(d.removeLight(b));
    EXPECT_FALSE(d.removeLight(b));
    // The Id freed by removing b must not come back, otherwise someone still holding b would
    // silently reach the new light.
    const int c = d.addLight({});
    EXPECT_NE(c, b);
    EXPECT_NE(c, a);
    EXPECT_EQ(d.lights().size(), 2u);
    EXPECT_TRUE(d.light(a));
    EXPECT_FALSE(d.light(b));
}

TEST(Drawing, EveryChangeAdvancesTheRevision) {
    Drawing d;
    auto last = d.revision();
    // Compares with the last revision seen and then moves that mark, so each call covers just the
    // steps since the previous call. Calling it twice after one change would give false the second
    // time.
    const auto changedSince = [&] {
        const bool changed = d.revision() != last;
        last = d.revision();
        return changed;
    };
    d.setUnit(DrawingUnit::Inches);
    EXPECT_TRUE(changedSince());
    d.setUnit(DrawingUnit::Inches);
    EXPECT_FALSE(changedSince()) << "setting the same value is no change";
    d.setFog(true);
    EXPECT_TRUE(changedSince());
    d.addClippingPlane({{0, 0, 1}, {0, 0, 2}});
    EXPECT_TRUE(changedSince());
    EXPECT_FLOAT_EQ(d.clippingPlanes().front().normal.z, 1.0f) << "normals are stored normalised";
}

TEST(Drawing, LayerSchemesSaveAndApply) {
    Drawing d;
    d.addMaterial(material(QStringLiteral("A")));
    d.addMaterial(material(QStringLiteral("B")));
    d.addLayer(DrawingLayer{QStringLiteral("L"), QStringLiteral("A")});
    d.saveLayerScheme(QStringLiteral("Day"));
    // The scheme was saved while the layer had "A"; switching to "B" afterwards must leave the
    // saved scheme alone, so applying it brings "A" back.
    d.setLayerMaterial(QStringLiteral("L"), QStringLiteral("B"));
    EXPECT_TRUE(d.applyLayerScheme(QStringLiteral("Day")));
    EXPECT_EQ(d.layer(QStringLiteral("L"))->material, QStringLiteral("A"));
    EXPECT_FALSE(d.applyLayerScheme(QStringLiteral("Night")));
    EXPECT_TRUE(d.deleteLayerScheme(QStringLiteral("Day")));
    EXPECT_TRUE(d.layerSchemes().isEmpty());
}

TEST(ViewSetup, CameraInMetresWithTheHorizontalAngle) {
    CKyDoc doc;
    CKyView view(&doc);
    Camera camera;
    camera.eye = {0, -500, 150};
    camera.target = {0, 0, 150};
    camera.fovDeg = 60.0f;
    // At 0.01 m per unit the eye's y of -500 becomes -5 m and its height of 150 becomes 1.5 m,
    // while the view direction stays a unit vector. The 200 x 100 image has an aspect of 2, so the
    // vertical 60 degrees widen to about 98.2 degrees across.
    view_setup::applyCamera(view, camera, 0.01, 200, 100);
    float eye[3], dir[3];
    view.EyePoint(eye);
    view.ViewDirection(dir);
    EXPECT_NEAR(eye[1], -5.0f, 1e-5f);
    EXPECT_NEAR(eye[2], 1.5f, 1e-5f);
    EXPECT_NEAR(dir[1], 1.0f, 1e-5f);
    // tan(h/2) = tan(30 degrees) x 2.
    EXPECT_NEAR(std::tan(view.FieldOfView() / 2.0f), std::tan(3.1415927f / 6.0f) * 2.0f, 1e-4f);
    int w = 0, h = 0;
    view.Resolution(w, h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
}
