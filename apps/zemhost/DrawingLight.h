// A light of the drawing: an object with a host Id, a position, an aim point and a size in
// drawing units, and its lighting information (a CKyLight: distribution, shape, flux, colour,
// beam, channel, photometric file) while it has any. Plain value type owned by the Drawing.
#pragma once

#include "Vec3.h"

#include <kyobjects/CKyLight.h>

#include <QString>

struct DrawingLight {
    int id = 0;
    QString name;
    QString layer;
    Vec3 position;
    Vec3 aim{0.0f, 0.0f, -1.0f};
    // Sphere radius, rectangle width or linear length; rectangle height. Drawing units.
    float size = 0.0f;
    float height = 0.0f;
    // False once the lighting information has been removed: the object stays, it no longer lights.
    bool hasInfo = true;
    // The lighting information. Its placement (position, direction, size) is the object's,
    // written into it in metres whenever it is handed out (LightConversion).
    CKyLight info;

    bool isOn() const { return hasInfo && info.IsOn(); }
    bool isDirected() const {
        return info.Distribution() != CKyLight::kOmni || info.Geometry() == CKyLight::kRectangle;
    }
};
