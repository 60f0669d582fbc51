// Procedural bumps: height fields of noise or pyramids that tilt the shading normal.
#pragma once

#include "kycore/Material.h"

namespace kycore {

class Bump {
public:
    // Height of one pattern at q (pattern cells), in cell widths: each pattern scaled so that at
    // strength 1 its typical slopes tilt the normal by well under 45 degrees.
    static float height(BumpPattern pattern, const Vec3& q);
    // The shading normal ns tilted by the slopes of the material's bump layers at the point.
    // toObject maps a world offset to object-space metres; pObject is the point there. The
    // result stays in the hemisphere of ng.
    template <typename ToObject>
    static Vec3 perturb(const Material& m, const Vec3& pObject, const Vec3& ns, const Vec3& ng, ToObject toObject)
    {
        Vec3 t, b;
        orthonormalBasis(ns, t, b);
        return perturbWith(m, pObject, ns, ng, t, b, toObject(t), toObject(b));
    }

    // Adds the slopes of the material's bump layers at pObject along the shading frame's two
    // tangents; tObject, bObject are the object-space offsets (metres) of a unit step along them.
    static void addSlopes(const Material& m, const Vec3& pObject, const Vec3& tObject, const Vec3& bObject, float& dt,
                          float& db);
    // ns tilted against the slopes dt, db along the unit tangents t, b, kept at least slightly
    // (cos >= 0.05) on ng's side.
    static Vec3 tilt(const Vec3& ns, const Vec3& ng, const Vec3& t, const Vec3& b, float dt, float db);

private:
    static Vec3 perturbWith(const Material& m, const Vec3& pObject, const Vec3& ns, const Vec3& ng, const Vec3& t,
                            const Vec3& b, const Vec3& tObject, const Vec3& bObject);
};

}  // namespace kycore
