/*
 * Holds a view's camera, image size, tone and background settings, and screens the values that
 * could spoil later geometry. Directions go through a shared unit-length helper that refuses
 * unusable vectors, so a bad direction or up vector leaves the stored one in place. The
 * perspective setter checks its vectors before it changes a member. Copy construction and
 * assignment share one routine that leaves the render state out, and the destructor releases that
 * state. Most other accessors store and return values as given.
 */
#include "kyobjects/CKyView.h"

#include "kyobjects/CKyRaytraceNotify.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Returns false, with `out` untouched, for a non-finite or practically zero vector, so callers can
// test the result before they store anything.
bool normalise(const float in[3], float out[3])
{
    if (!std::isfinite(in[0]) || !std::isfinite(in[1]) || !std::isfinite(in[2]))
        return false;
    // Summed in double because the square of a large float overflows float: 1e30 squared is 1e60,
    // which a double still holds.
    const double len = std::sqrt(double(in[0]) * in[0] + double(in[1]) * in[1] + double(in[2]) * in[2]);
    if (!(len > 1e-20))
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>(in[i] / len);
    return true;
}

void copy3(const float in[3], float out[3])
{
    std::copy(in, in + 3, out);
}

// Stores v scaled to unit length; a zero or non-finite v leaves `to` as it was.
void storeUnit(const float v[3], float to[3])
{
    float unit[3];
    if (normalise(v, unit))
        copy3(unit, to);
}

}  // namespace

CKyView::CKyView(CKyDoc* pDoc) : m_pDoc(pDoc) {}

CKyView::CKyView(const CKyView& other)
{
    copySettings(other);
}

CKyView& CKyView::operator=(const CKyView& other)
{
    // The guard is needed because std::copy does not allow its destination to start inside the
    // source range, as it would on self-assignment. The assigned view keeps its own render state.
    if (this != &other)
        copySettings(other);
    return *this;
}

CKyView::~CKyView()
{
    releaseRenderState();
}

void CKyView::copySettings(const CKyView& other)
{
    // Everything but the render state: a copy starts without a render of its own.
    m_pDoc = other.m_pDoc;
    m_SampleSeed = other.m_SampleSeed;
    m_Width = other.m_Width;
    m_Height = other.m_Height;
    m_ResolutionType = other.m_ResolutionType;
    m_TotalPixels = other.m_TotalPixels;
    m_PixelWidth = other.m_PixelWidth;
    m_PixelHeight = other.m_PixelHeight;
    m_PageUnits = other.m_PageUnits;
    m_PageWidth = other.m_PageWidth;
    m_PageHeight = other.m_PageHeight;
    m_Density = other.m_Density;
    m_PanoramaWidth = other.m_PanoramaWidth;
    m_Projection = other.m_Projection;
    copy3(other.m_Eye, m_Eye);
    copy3(other.m_Direction, m_Direction);
    copy3(other.m_Up, m_Up);
    m_FieldOfView = other.m_FieldOfView;
    m_ParallelWidth = other.m_ParallelWidth;
    m_EyeDistance = other.m_EyeDistance;
    m_VerticalShift = other.m_VerticalShift;
    m_DepthOfField = other.m_DepthOfField;
    m_FocalDistance = other.m_FocalDistance;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_UseRegion = other.m_UseRegion;
    std::copy(other.m_Region, other.m_Region + 4, m_Region);
    m_Brightness = other.m_Brightness;
    m_Burn = other.m_Burn;
    m_Saturation = other.m_Saturation;
    m_WorldAvgLum = other.m_WorldAvgLum;
    std::copy(other.m_ChannelMultipliers, other.m_ChannelMultipliers + kNumChannelMultipliers, m_ChannelMultipliers);
    m_Magnification = other.m_Magnification;
    m_OffsetX = other.m_OffsetX;
    m_OffsetY = other.m_OffsetY;
    m_DisplayMode = other.m_DisplayMode;
    m_Denoise = other.m_Denoise;
    m_ToneLocked = other.m_ToneLocked;
    m_BgOverride = other.m_BgOverride;
    m_BgType = other.m_BgType;
    copy3(other.m_BgColor, m_BgColor);
    m_BgImage = other.m_BgImage;
    m_bSaved = other.m_bSaved;
}

// The default answer to a progress notice. startRender's callback hands this value back to the
// renderer.
int CKyView::Notify(CKyRaytraceNotify* /*pNotify*/)
{
    return 1;
}

void CKyView::Resolution(int& width, int& height) const
{
    width = m_Width;
    height = m_Height;
}

void CKyView::SetResolution(int width, int height)
{
    m_Width = width;
    m_Height = height;
}

void CKyView::PixelRes(int& width, int& height) const
{
    width = m_PixelWidth;
    height = m_PixelHeight;
}

void CKyView::SetPixelRes(int width, int height)
{
    m_PixelWidth = width;
    m_PixelHeight = height;
}

void CKyView::PageSize(float& width, float& height) const
{
    width = m_PageWidth;
    height = m_PageHeight;
}

void CKyView::SetPageSize(float width, float height)
{
    m_PageWidth = width;
    m_PageHeight = height;
}

void CKyView::EyePoint(float out[3]) const
{
    copy3(m_Eye, out);
}

void CKyView::SetEyePoint(const float eye[3])
{
    copy3(eye, m_Eye);
}

void CKyView::ViewDirection(float out[3]) const
{
    copy3(m_Direction, out);
}

void CKyView::SetViewDirection(const float direction[3])
{
    storeUnit(direction, m_Direction);
}

void CKyView::UpVector(float out[3]) const
{
    copy3(m_Up, out);
}

void CKyView::SetUpVector(const float up[3])
{
    // Up is scaled to unit length but not made perpendicular to the direction.
    storeUnit(up, m_Up);
}

// `second` is a target point when secondIs is kCameraTarget and a direction otherwise. The vectors
// are checked before the first member is written, so a refused call leaves the old camera whole
// instead of mixing old and new parts.
void CKyView::SetPerspectiveCamera(const float eye[3], const float second[3], const float up[3], float fieldOfView,
                                   int secondIs)
{
    float dir[3];
    // A plain direction carries no distance, so the present one is kept in that case.
    float distance = m_EyeDistance;
    if (secondIs == kCameraTarget) {
        // Eye (0,0,0) and target (0,3,4) give the direction (0,0.6,0.8) and the distance 5. A
        // target that coincides with the eye has no direction and is refused.
        const float delta[3] = {second[0] - eye[0], second[1] - eye[1], second[2] - eye[2]};
        if (!normalise(delta, dir))
            return;
        distance = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    } else if (!normalise(second, dir)) {
        return;
    }
    float u[3];
    if (!normalise(up, u) || !std::isfinite(eye[0]) || !std::isfinite(eye[1]) || !std::isfinite(eye[2]))
        return;
    copy3(eye, m_Eye);
    copy3(dir, m_Direction);
    copy3(u, m_Up);
    m_EyeDistance = distance;
    // An unusable field of view is skipped by itself; the eye, direction and up set above still
    // hold.
    if (std::isfinite(fieldOfView) && fieldOfView > 0.0f)
        m_FieldOfView = fieldOfView;
    // kPerspectiveOut is itself kept, while a view in another projection switches to kPerspective.
    if (m_Projection != kPerspectiveOut)
        m_Projection = kPerspective;
}

// Returns the t at which the line enters the box, in multiples of the length of `direction`, or
// the largest float when the box is missed or lies wholly behind the eye. With the box from -1 to
// 1 on each axis and direction (0,1,0), an eye at (0,-10,0) gives 9, and an eye at the centre
// gives -1: a negative result means the entry lies behind the eye.
float CKyView::BackEyepointOutOfModel(const float eye[3], const float direction[3], const float min[3],
                                      const float max[3])
{
    // Slab intersection of the line eye + t * direction with the box.
    constexpr float kFar = std::numeric_limits<float>::max();
    double t0 = -std::numeric_limits<double>::infinity();
    double t1 = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 3; ++k) {
        const double lo = std::min(min[k], max[k]);
        const double hi = std::max(min[k], max[k]);
        // The line runs parallel to this pair of faces, so dividing would give infinities or NaN.
        // It lies between them for every t or for none.
        if (std::fabs(direction[k]) < 1e-30) {
            if (eye[k] < lo || eye[k] > hi)
                return kFar;
            continue;
        }
        double a = (lo - eye[k]) / direction[k];
        double b = (hi - eye[k]) / direction[k];
        // A negative direction component meets the high face first, so the two are swapped to keep
        // a as the entry and b as the exit.
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    // t0 is still infinite when all three components were skipped, as for a zero direction with
    // the eye inside the box; that counts as a miss too.
    if (!(t0 <= t1) || t1 < 0.0 || !std::isfinite(t0))
        return kFar;
    return static_cast<float>(t0);
}

void CKyView::Region(float& startX, float& stopX, float& startY, float& stopY) const
{
    startX = m_Region[0];
    stopX = m_Region[1];
    startY = m_Region[2];
    stopY = m_Region[3];
}

void CKyView::SetRegion(float startX, float stopX, float startY, float stopY)
{
    m_Region[0] = startX;
    m_Region[1] = stopX;
    m_Region[2] = startY;
    m_Region[3] = stopY;
}

float CKyView::ChannelMultiplier(int i) const
{
    // An index out of range reads as 0, and the setter ignores it.
    return i >= 0 && i < kNumChannelMultipliers ? m_ChannelMultipliers[i] : 0.0f;
}

void CKyView::SetChannelMultiplier(int i, float value)
{
    if (i >= 0 && i < kNumChannelMultipliers)
        m_ChannelMultipliers[i] = value;
}

void CKyView::Offset(int& ox, int& oy) const
{
    ox = m_OffsetX;
    oy = m_OffsetY;
}

void CKyView::SetOffset(int ox, int oy)
{
    m_OffsetX = ox;
    m_OffsetY = oy;
}

void CKyView::BgColor(float out[3]) const
{
    copy3(m_BgColor, out);
}

void CKyView::SetBgColor(const float rgb[3])
{
    copy3(rgb, m_BgColor);
}
