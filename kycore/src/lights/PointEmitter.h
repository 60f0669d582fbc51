// A point light: the same intensity to every side.
#pragma once

#include "lights/BulbEmitter.h"

namespace kycore {

class PointEmitter : public BulbEmitter<PointEmitter> {
public:
    // The flux is spread evenly over the 4 pi steradians of the sphere: 1257 lm gives about 100 cd
    // times the normalized colour. A negative flux counts as zero and leaves the light dark.
    explicit PointEmitter(const Light& l)
        : BulbEmitter(l), m_intensity(emission::normalizedColor(l.color) * (std::max(0.0f, l.fluxLumens) / (4.0f * kPi)))
    {
    }

    Rgb intensity(const Vec3&) const { return m_intensity; }
    LightBounds bounds() const { return pointBounds(m_intensity.luminance()); }
    bool emit(float pick, float, float, float u3, float u4, EmittedRay& out) const { return emitToEverySide(pick, u3, u4, out); }

private:
    Rgb m_intensity;
};

}  // namespace kycore
