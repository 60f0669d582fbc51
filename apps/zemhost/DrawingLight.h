// A light of the drawing: an object with a host Id, a position, an aim point and a size, and its
// lighting information (kind, colour, output) while it has any. Plain value type owned by the
// Drawing; positions are drawing coordinates.
#pragma once

#include "Vec3.h"

#include <QString>

struct DrawingLight {
    enum class Kind { Point, Spot, Rectangular, Linear, Goniometric, Daylight };

    int id = 0;
    QString name;
    QString layer;
    Vec3 position;
    Vec3 aim;
    // Diameter of a point or spot light, width of an area or linear light, in drawing units.
    float size = 0.0f;
    float height = 0.0f;
    // False once the lighting information has been removed: the object stays, it no longer lights.
    bool hasInfo = true;
    bool on = true;
    Kind kind = Kind::Point;
    float color[3] = {1.0f, 1.0f, 1.0f};
    // Luminous flux in lumens.
    float lumens = 1000.0f;
    // Spot cone: full angles in degrees.
    float spotInnerDeg = 30.0f;
    float spotOuterDeg = 45.0f;
};
