/*
 * Maps each drawing unit to metres and to its names, and finds units again by searching kAll. A
 * new unit needs a case in all three switches and an entry in kAll; without them it counts as
 * metres and the reverse lookups miss it.
 */
#include "DrawingUnits.h"

#include "shell/StringCatalog.h"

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
    case DrawingUnit::Millimeters: return zem::localString(u"Millimetres", 468);
    case DrawingUnit::Centimeters: return zem::localString(u"Centimetres", 469);
    case DrawingUnit::Meters: return zem::localString(u"Metres", 470);
    case DrawingUnit::Inches: return zem::localString(u"Inches", 471);
    case DrawingUnit::Feet: return zem::localString(u"Feet", 472);
    }
    return zem::localString(u"Metres", 470);
}

std::optional<DrawingUnit> fromShortName(const QString& name) {
    for (DrawingUnit unit : kAll) {
        // Surrounding blanks and case are ignored, so " MM " gives Millimeters.
        if (shortName(unit).compare(name.trimmed(), Qt::CaseInsensitive) == 0) return unit;
    }
    return std::nullopt;
}

std::optional<DrawingUnit> fromMetersPerUnit(double meters) {
    for (DrawingUnit unit : kAll) {
        const double m = metersPerUnit(unit);
        // The tolerance is relative: 0.305 is within 0.003048 of a foot and matches, 0.3 is not.
        // The units lie so far apart that the first match is the only one.
        if (std::abs(meters - m) <= 0.01 * m) return unit;
    }
    return std::nullopt;
}

}  // namespace drawing_units
