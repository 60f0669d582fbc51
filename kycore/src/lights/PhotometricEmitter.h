// A photometric light: a point with a measured intensity table (candela over polar angle from
// its axis and azimuth about it), scaled to the light's flux when one is given.
#pragma once

#include "lights/BulbEmitter.h"

namespace kycore {

class PhotometricEmitter : public BulbEmitter<PhotometricEmitter> {
public:
    // Keeps a pointer to the light's table: the light outlives the emitter.
    explicit PhotometricEmitter(const Light& l);

    Rgb intensity(const Vec3& d) const
    {
        const float scale = candela(d);
        return scale > 0.0f ? m_color * scale : Rgb();
    }

    LightBounds bounds() const;
    bool emit(float pick, float, float, float u3, float u4, EmittedRay& out) const { return emitToEverySide(pick, u3, u4, out); }

private:
    // The table's intensity (cd, scaled) towards the unit direction d.
    float candela(const Vec3& d) const;

    Vec3 m_axis, m_axisX, m_axisY;
    const Goniometry* m_table;
    float m_scale = 1.0f;
    Rgb m_color;
};

}  // namespace kycore
