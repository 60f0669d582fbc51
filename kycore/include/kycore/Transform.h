// An affine transform (3x4 matrix, row-major) from object space to world space. Plain data.
#pragma once

#include "kycore/Math.h"

namespace kycore {

struct Transform {
    // m[row][col]; column 3 is the translation.
    float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    static Transform translation(const Vec3& t);
    static Transform scaling(float s);
    bool isIdentity() const;

    Vec3 point(const Vec3& p) const
    {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
    }
    Vec3 vector(const Vec3& v) const
    {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    // The transform for normals: the inverse transpose of the linear part.
    Transform normalMatrix() const;
    float determinant() const;
    // Scale of lengths (cube root of the determinant's magnitude).
    float uniformScale() const;
};

}  // namespace kycore
