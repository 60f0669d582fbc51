// oneTBB before Qt: Qt's "emit" keyword clashes with a TBB identifier.
#include <tbb/parallel_for.h>

#include "PanoramaRasterizer.h"

#include <algorithm>
#include <cmath>

namespace {

// Both mappings share this constant, so a direction turned into a position and back lands on the
// same spot up to rounding.
constexpr float kPi = 3.1415927f;

}  // namespace

// The frame stays level because the height of forward is dropped before normalizing. With forward
// (0, 1, -0.5), f becomes (0, 1, 0) and r becomes (1, 0, 0).
void PanoramaRasterizer::frameOf(const Vec3& forward, Vec3* f, Vec3* r, Vec3* u) {
    *u = {0.0f, 0.0f, 1.0f};
    Vec3 flat{forward.x, forward.y, 0.0f};
    // Looking straight up or down: any horizontal direction will do.
    if (length(flat) < 1e-6f) flat = {0.0f, 1.0f, 0.0f};
    *f = normalized(flat);
    *r = normalized(cross(*f, *u));
}

Vec3 PanoramaRasterizer::directionAt(const Vec3& forward, int width, int height, float px, float py) {
    Vec3 f, r, u;
    frameOf(forward, &f, &r, &u);
    // Runs from -pi at the left edge through 0 in the middle to pi at the right edge. With width
    // 400, px 300 gives pi / 2, which is straight along r. The max keeps a zero width from
    // dividing by zero.
    const float phi = (2.0f * px / float(std::max(1, width)) - 1.0f) * kPi;
    const float theta = (1.0f - 2.0f * py / float(std::max(1, height))) * 0.5f * kPi;
    return normalized((f * std::cos(phi) + r * std::sin(phi)) * std::cos(theta) + u * std::sin(theta));
}

// Inverse of directionAt. A direction straight behind has phi at pi or -pi, so it may come out at
// either the right or the left edge.
QPointF PanoramaRasterizer::positionOf(const Vec3& forward, int width, int height, const Vec3& direction) {
    Vec3 f, r, u;
    frameOf(forward, &f, &r, &u);
    const Vec3 d = normalized(direction);
    const float phi = std::atan2(dot(d, r), dot(d, f));
    // Rounding can push the dot product slightly past 1, for which asin would return NaN.
    const float theta = std::asin(std::clamp(dot(d, u), -1.0f, 1.0f));
    return {double((phi / kPi + 1.0f) * 0.5f * float(width)), double((1.0f - theta / (0.5f * kPi)) * 0.5f * float(height))};
}

void PanoramaRasterizer::render(const Drawing& drawing, const Vec3& eye, const Vec3& forward, float nearDistance, int width,
                                int height, const SoftwareRasterizer::Options& options) {
    m_width = std::max(1, width);
    m_height = std::max(1, height);
    m_divider = std::max(1, options.divider);
    Vec3 f, r, u;
    frameOf(forward, &f, &r, &u);
    // A quarter of the panorama's width spans one face at the horizon.
    m_faceSize = std::max(8, (m_width + 3) / 4);
    // The order is ahead, right, behind, left, up, down; the face numbers chosen per pixel below
    // index this array and must stay in step with it.
    const Vec3 axes[6] = {f, r, -f, -r, u, -u};
    // The up and down faces look along u, so u cannot serve as their up vector; they take a
    // horizontal one instead.
    const Vec3 ups[6] = {u, u, u, u, -f, f};
    SoftwareRasterizer::Options faceOptions = options;
    // The faces then hold a marker colour where nothing was hit, and the sky is filled in per
    // panorama pixel. A gradient drawn per face would break at the cube's edges.
    faceOptions.background = false;
    faceOptions.shadeFromEye = true;
    // Keeps the target apart from the eye, since the camera takes its direction from the two.
    const float distance = std::max(nearDistance, 1e-3f);
    Vec3 faceRight[6], faceUp[6];
    for (int i = 0; i < 6; ++i) {
        Camera c;
        c.eye = eye;
        c.target = eye + axes[i] * distance;
        c.up = ups[i];
        c.fovDeg = 90.0f;
        faceRight[i] = c.right();
        faceUp[i] = c.trueUp();
        m_faces[size_t(i)].resize(m_faceSize, m_faceSize);
        m_faces[size_t(i)].render(drawing, c, faceOptions);
    }

    const int w = std::max(1, m_width / m_divider), h = std::max(1, m_height / m_divider);
    if (m_image.width() != w || m_image.height() != h) m_image = QImage(w, h, QImage::Format_RGB32);
    m_ids.assign(std::size_t(w) * h, 0);
    // At 90 degrees the focal length equals half the face size, so one factor both scales and
    // centres the projection.
    const float half = 0.5f * float(m_faceSize);
    // Detach here, once: the image may still be shared with the frame last shown, and QImage's copy
    // on write must not run from several rows' threads at once.
    auto* pixels = reinterpret_cast<std::uint32_t*>(m_image.bits());
    const qsizetype stride = m_image.bytesPerLine() / 4;
    tbb::parallel_for(0, h, [&](int y) {
        std::uint32_t* line = pixels + y * stride;
        for (int x = 0; x < w; ++x) {
            // Takes the centre of the coarse pixel in full-resolution units: x = 0 with a divider
            // of 4 gives 2.
            const float px = (float(x) + 0.5f) * float(m_divider), py = (float(y) + 0.5f) * float(m_divider);
            const Vec3 d = directionAt(forward, m_width, m_height, px, py);
            // The cube face the direction meets: its largest component in the level frame.
            const float cf = dot(d, f), cr = dot(d, r), cu = dot(d, u);
            int face = std::fabs(cf) >= std::fabs(cr) ? (cf >= 0.0f ? 0 : 2) : (cr >= 0.0f ? 1 : 3);
            if (std::fabs(cu) > std::max(std::fabs(cf), std::fabs(cr))) face = cu >= 0.0f ? 4 : 5;
            // This is the largest of the three components, so it stays well above zero and the
            // quotients below lie between about -1 and 1.
            const float z = dot(d, axes[face]);
            const int fx = std::clamp(int(half * (1.0f + dot(d, faceRight[face]) / z)), 0, m_faceSize - 1);
            const int fy = std::clamp(int(half * (1.0f - dot(d, faceUp[face]) / z)), 0, m_faceSize - 1);
            const SoftwareRasterizer& raster = m_faces[size_t(face)];
            const QImage& image = raster.image();
            // An indivisible face size leaves a remainder: 10 pixels at divider 4 make an image 2
            // wide, and fx = 9 would index column 2.
            const int ix = std::min(fx / m_divider, image.width() - 1), iy = std::min(fy / m_divider, image.height() - 1);
            std::uint32_t c = reinterpret_cast<const std::uint32_t*>(image.constScanLine(iy))[ix];
            // The sky's gradient runs by elevation, from the zenith down to the nadir.
            if (c == SoftwareRasterizer::kNoBackground) c = SoftwareRasterizer::backgroundColor(0.5f * (1.0f - cu));
            line[x] = c;
            m_ids[std::size_t(y) * w + x] = raster.objectAt(fx, fy);
        }
    });
}

// Takes full-resolution coordinates. The size check also yields 0 before the first render, while
// m_ids is still empty.
int PanoramaRasterizer::objectAt(int x, int y) const {
    const int w = std::max(1, m_width / m_divider), h = std::max(1, m_height / m_divider);
    const int sx = x / m_divider, sy = y / m_divider;
    if (sx < 0 || sy < 0 || sx >= w || sy >= h || m_ids.size() != std::size_t(w) * h) return 0;
    return m_ids[std::size_t(sy) * w + sx];
}
