// Units of a drawing and their conversions.
#include "DrawingUnits.h"

#include <gtest/gtest.h>

TEST(DrawingUnits, EachUnitConvertsAndNames) {
    const struct {
        DrawingUnit unit;
        double meters;
        const char* shortName;
    } cases[] = {{DrawingUnit::Millimeters, 0.001, "mm"}, {DrawingUnit::Centimeters, 0.01, "cm"},
                 {DrawingUnit::Meters, 1.0, "m"}, {DrawingUnit::Inches, 0.0254, "in"}, {DrawingUnit::Feet, 0.3048, "ft"}};
    // Each row is checked in both directions. The upper-case lookup shows that case is ignored,
    // and the factor 1.005 that a slightly rounded scale is still recognised: 0.025527 reads as
    // inches.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(drawing_units::metersPerUnit(c.unit), c.meters) << c.shortName;
        EXPECT_EQ(drawing_units::shortName(c.unit), QString::fromLatin1(c.shortName));
        EXPECT_EQ(drawing_units::fromShortName(QString::fromLatin1(c.shortName).toUpper()), c.unit);
        EXPECT_EQ(drawing_units::fromMetersPerUnit(c.meters * 1.005), c.unit);
    }
    EXPECT_FALSE(drawing_units::fromShortName(QStringLiteral("yd")));
    // 0.5 lies between a foot and a metre and is too far from both, so no unit is returned instead
    // of the nearest one.
    EXPECT_FALSE(drawing_units::fromMetersPerUnit(0.5));
}
