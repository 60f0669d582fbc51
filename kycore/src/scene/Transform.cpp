/*
 * Builds and examines 3x4 transforms, with the linear part in the first three columns and the
 * translation in the last. The factories change a default transform, which isIdentity() also takes
 * as its reference, comparing exactly and without tolerance.
 */
#include "kycore/Transform.h"

namespace kycore {

Transform Transform::translation(const Vec3& t)
{
    Transform x;
    x.m[0][3] = t.x;
    x.m[1][3] = t.y;
    x.m[2][3] = t.z;
    return x;
}

Transform Transform::scaling(float s)
{
    Transform x;
    x.m[0][0] = x.m[1][1] = x.m[2][2] = s;
    return x;
}

bool Transform::isIdentity() const
{
    const Transform id;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != id.m[r][c])
                return false;
    return true;
}

float Transform::determinant() const
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
           + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The edge of a cube with the same volume change: factors 1, 2 and 4 give determinant 8 and scale
// 2. A mirroring gives a positive scale too.
float Transform::uniformScale() const
{
    return std::cbrt(std::fabs(determinant()));
}

Transform Transform::normalMatrix() const
{
    // Inverse transpose of the 3x3 part = cofactor matrix / determinant; the scale does not
    // matter for normals, so the cofactors are used as they are.
    Transform n;
    n.m[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    n.m[0][1] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    n.m[0][2] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    n.m[1][0] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    n.m[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    n.m[1][2] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    n.m[2][0] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    n.m[2][1] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    n.m[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    // The cofactors carry the determinant's sign, so a mirroring would turn normals round. For a
    // mirrored x axis they are 1, -1, -1 on the diagonal; negated, they are -1, 1, 1 as wanted.
    if (determinant() < 0.0f)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                n.m[r][c] = -n.m[r][c];
    n.m[0][3] = n.m[1][3] = n.m[2][3] = 0.0f;
    return n;
}

}  // namespace kycore
