/*
 * Maps each drawing unit to its length in metres and its names, and finds a unit again from a name
 * or a length. Both searches walk kAll and ask the forward functions, so the tables stand in one
 * place.
 */
#include "DrawingUnits.h"

#include <cmath>

namespace drawing_units {

double metersPerUnit(DrawingUnit unit) {
    switch (unit) {
    case DrawingUnit::Millimeters: return 0.001;
    case DrawingUnit::Centimeters: return 0.01;
    case DrawingUnit::Meters: return 1.0;
    case DrawingUnit::Inches: return 0.0254;
    case DrawingUnit::Feet: return 0.3048;
    }
    // Reached only by a value outside the enum, which then counts as metres, as in the two name
    // functions below.
    return 1.0;
}

QString shortName(DrawingUnit unit) {
    switch (unit) {
    case DrawingUnit::Millimeters: return QStringLiteral("mm");
    case DrawingUnit::Centimeters: return QStringLiteral("cm");
    case DrawingUnit::Meters: return QStringLiteral("m");
    case DrawingUnit::Inches: return QStringLiteral("in");
    case DrawingUnit::Feet: return QStringLiteral("ft");
    }
    return QStringLiteral("m");
}

QString displayName(DrawingUnit unit) {
    switch (unit) {
    case DrawingUnit::Millimeters: return QStringLiteral("Millimetres");
    case DrawingUnit::Centimeters: return QStringLiteral("Centimetres");
    case DrawingUnit::Meters: return QStringLiteral("Metres");
    case DrawingUnit::Inches: return QStringLiteral("Inches");
    case DrawingUnit::Feet: return QStringLiteral("Feet");
    }
    return QStringLiteral("Metres");
}

std::optional<DrawingUnit> fromShortName(const QString& name) {
    for (DrawingUnit unit : kAll) {
        if (shortName(unit).compare(name.trimmed(), Qt::CaseInsensitive) == 0) return unit;
    }
    return std::nullopt;
}

std::optional<DrawingUnit> fromMetersPerUnit(double meters) {
    for (DrawingUnit unit : kAll) {
        const double m = metersPerUnit(unit);
        // The 1% bands do not overlap, so the first match is the only one: 0.0255 gives inches
        // (off by 0.0001, allowed 0.000254), while 0.3 gives nothing.
        if (std::abs(meters - m) <= 0.01 * m) return unit;
    }
    return std::nullopt;
}

}  // namespace drawing_units
