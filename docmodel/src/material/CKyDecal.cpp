/*
 * Keeps a decal's flags and its placement (origin, two axes, radius), and accepts a new placement
 * only when it is finite and its axes span a plane.
 */
#include "kyobjects/CKyDecal.h"

#include <cmath>

namespace {

bool finite3(const float* v)
{
    return v && std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void copy3(const float* from, float* to)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

} // namespace

CKyDecal::CKyDecal() = default;
CKyDecal::CKyDecal(const CKyDecal&) = default;
CKyDecal& CKyDecal::operator=(const CKyDecal&) = default;
CKyDecal::~CKyDecal() = default;

void CKyDecal::SetFlags(int bits, int on)
{
    if (on)
        m_Flags |= bits;
    else
        m_Flags &= ~bits;
}

void CKyDecal::Origin(float xyz[3]) const
{
    copy3(m_Origin, xyz);
}

void CKyDecal::AxisU(float xyz[3]) const
{
    copy3(m_AxisU, xyz);
}

void CKyDecal::AxisV(float xyz[3]) const
{
    copy3(m_AxisV, xyz);
}

int CKyDecal::SetPlacement(const float origin[3], const float axisU[3], const float axisV[3], float radius)
{
    if (!finite3(origin) || !finite3(axisU) || !finite3(axisV) || !std::isfinite(radius) || radius <= 0.0f)
        return 0;
    // The cross product vanishes when the axes are parallel or one is zero: U=(1,0,0) and
    // V=(2,0,0) give (0,0,0). The limit applies to the squared length, so a product no longer than
    // 1e-10 is refused.
    const double cx = double(axisU[1]) * axisV[2] - double(axisU[2]) * axisV[1];
    const double cy = double(axisU[2]) * axisV[0] - double(axisU[0]) * axisV[2];
    const double cz = double(axisU[0]) * axisV[1] - double(axisU[1]) * axisV[0];
    if (cx * cx + cy * cy + cz * cz <= 1e-20)
        return 0;
    // Nothing is written until the checks have passed, so a refused placement keeps the old one.
    copy3(origin, m_Origin);
    copy3(axisU, m_AxisU);
    copy3(axisV, m_AxisV);
    m_Radius = radius;
    return 1;
}
