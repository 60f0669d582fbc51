// The length units a drawing can be drawn in, and the conversions between them and metres.
// Plain functions, any thread.
#pragma once

#include <QString>
#include <optional>

enum class DrawingUnit { Millimeters, Centimeters, Meters, Inches, Feet };

namespace drawing_units {

// Metres in one drawing unit (0.0254 for inches).
double metersPerUnit(DrawingUnit unit);
// The short name stored in drawing files and shown in the status bar: "mm", "cm", "m", "in", "ft".
QString shortName(DrawingUnit unit);
// The name shown in menus and dialogs ("Millimetres", ...).
QString displayName(DrawingUnit unit);
// The unit of a short name (case-insensitive); nothing for an unknown name.
std::optional<DrawingUnit> fromShortName(const QString& name);
// The unit whose length in metres is closest to the given one within 1%, if any.
std::optional<DrawingUnit> fromMetersPerUnit(double meters);

inline constexpr DrawingUnit kAll[] = {DrawingUnit::Millimeters, DrawingUnit::Centimeters,
                                       DrawingUnit::Meters, DrawingUnit::Inches, DrawingUnit::Feet};

}  // namespace drawing_units
