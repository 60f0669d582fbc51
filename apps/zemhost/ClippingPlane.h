// A clipping plane of the drawing: what lies on the side its normal points to is cut away.
#pragma once

#include "Vec3.h"

struct ClippingPlane {
    Vec3 point;
    Vec3 normal{0.0f, 0.0f, 1.0f};

    bool clips(const Vec3& p) const { return dot(p - point, normal) > 0.0f; }
};
