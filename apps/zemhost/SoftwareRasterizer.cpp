// oneTBB before Qt: Qt's "emit" keyword clashes with a TBB identifier.
#include <tbb/parallel_for.h>

#include "shell/PictureFileReader.h"

#include "SoftwareRasterizer.h"

#include "MaterialConversion.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Rows handed to one parallel task. An image of 600 rows gives 38 bands, the last with only 8
// rows. No two bands share a row, which is what lets them write pixels and depth without locks.
constexpr int kBandRows = 16;

// The clamp keeps a channel above 255 from spilling into its neighbour; shading can go slightly
// over. The top byte is set to 0xff, as the RGB32 image format expects.
std::uint32_t packRgb(int r, int g, int b) {
    return 0xff000000u | (std::uint32_t(std::clamp(r, 0, 255)) << 16) | (std::uint32_t(std::clamp(g, 0, 255)) << 8) |
           std::uint32_t(std::clamp(b, 0, 255));
}

// Moves each channel from under towards over by alpha, rounding to nearest: 100 under 200 at alpha
// 0.3 gives 130. The result is opaque again, so further layers can be blended on it.
std::uint32_t blend(std::uint32_t under, std::uint32_t over, float alpha) {
    const auto ch = [&](int shift) {
        const float u = float((under >> shift) & 0xff), o = float((over >> shift) & 0xff);
        return int(u + (o - u) * alpha + 0.5f);
    };
    return packRgb(ch(16), ch(8), ch(0));
}

// Clips a convex polygon against "keep where value(p) >= 0".
template <typename Value>
int clipPolygon(const Vec3* in, int n, Vec3* out, Value value) {
    // Walks the edges in order, so the result stays convex and keeps its winding. A convex input
    // gains at most one vertex per call. The output must be a different array, since the input is
    // still read while it is written.
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Vec3& a = in[i];
        const Vec3& b = in[(i + 1) % n];
        const float va = value(a), vb = value(b);
        if (va >= 0.0f) out[m++] = a;
        // The signs differ here, so va - vb cannot be zero and t lies between 0 and 1: va = 1 and
        // vb = -3 cut the edge at t = 0.25. A vertex exactly on the plane may come out twice,
        // which only yields a triangle without area that rasterBand drops.
        if ((va >= 0.0f) != (vb >= 0.0f)) {
            const float t = va / (va - vb);
            out[m++] = a + (b - a) * t;
        }
    }
    return m;
}

}  // namespace

// t runs from 0 at the top row to 1 at the bottom, from (46, 54, 66) to (106, 118, 132).
std::uint32_t SoftwareRasterizer::backgroundColor(float t) {
    return packRgb(int(46 + 60 * t), int(54 + 64 * t), int(66 + 66 * t));
}

// Only notes the full size; the image and the per-pixel buffers follow in render. The minimum of 1
// keeps later divisions by the size valid.
void SoftwareRasterizer::resize(int width, int height) {
    m_fullWidth = std::max(width, 1);
    m_fullHeight = std::max(height, 1);
}

// Fixes the view that project, ray and the picking methods go on using until the next render. w
// and h are the divided size, so everything measured in m_width and m_height is in coarse pixels.
void SoftwareRasterizer::setupView(const Camera& camera, int w, int h) {
    m_eye = camera.eye;
    m_forward = camera.forward();
    m_right = camera.right();
    m_up = camera.trueUp();
    // Focal length in pixels, from half the vertical field of view in radians: 600 rows at 90
    // degrees give 300 / tan(45 degrees) = 300.
    m_focal = 0.5f * float(h) / std::tan(camera.fovDeg * 3.1415927f / 360.0f);
    // The near plane scales with the camera distance, with a floor that keeps it above zero, as
    // the projection divides by depth.
    m_near = std::max(camera.distance() * 1e-3f, 1e-4f);
    m_width = w;
    m_height = h;
}

// Returns false, leaving out untouched, for a point on or before the near plane or behind the eye.
// A point beyond the image borders still succeeds, with coordinates outside the image.
bool SoftwareRasterizer::project(const Vec3& world, QPointF* out) const {
    const Vec3 d = world - m_eye;
    const float z = dot(d, m_forward);
    if (z <= m_near) return false;
    // The projection is worked out in coarse pixels; the divider brings it back to full-resolution
    // ones, the units ray and objectAt take.
    const float scale = float(m_divider);
    const float sx = 0.5f * float(m_width) + dot(d, m_right) / z * m_focal;
    const float sy = 0.5f * float(m_height) - dot(d, m_up) / z * m_focal;
    *out = QPointF(sx * scale, sy * scale);
    return true;
}

// The inverse of project: takes a full-resolution position and undoes the divider, the centring
// and the downward y. The direction has unit length, so a depth along the view axis must be
// divided by its cosine before it is used as a distance on the ray.
void SoftwareRasterizer::ray(double x, double y, Vec3* origin, Vec3* direction) const {
    const float sx = float(x) / float(m_divider) - 0.5f * float(m_width);
    const float sy = 0.5f * float(m_height) - float(y) / float(m_divider);
    *origin = m_eye;
    *direction = normalized(m_forward * m_focal + m_right * sx + m_up * sy);
}

// view points from the eye to the surface. The normal is turned towards the eye first, so a face
// is lit the same whichever way its triangles wind.
std::uint32_t SoftwareRasterizer::shade(const Vec3& normal, const Vec3& view, const QColor& base) const {
    Vec3 n = normal;
    if (dot(n, view) > 0.0f) n = -n;
    static const Vec3 key = normalized(Vec3{0.4f, -0.6f, 0.75f});
    // Seen from one eye all around (the panorama), a head light would shade the two halves of a
    // flat quad apart, as their centres lie in different directions: a steady fill light instead.
    const float fill = m_shadeFromEye ? 0.2f : 0.30f * std::max(0.0f, -dot(n, view));
    // Ambient, a key light fixed in the world and the fill add up to at most 1.05 (0.32 + 0.43 +
    // 0.30); packRgb cuts off the excess.
    const float light = 0.32f + 0.43f * std::max(0.0f, dot(n, key)) + fill;
    return packRgb(int(base.red() * light), int(base.green() * light), int(base.blue() * light));
}

// Clips a world triangle and appends what is left in screen space, possibly as several triangles.
// The caller must push the face normal to m_triNormals first, because the last entry there is
// taken as this triangle's.
void SoftwareRasterizer::emitTriangle(const Vec3 world[3], std::uint32_t color, float alpha, int id,
                                      std::vector<ScreenTri>& out) {
    std::array<Vec3, 16> a, b;
    int n = 3;
    std::copy(world, world + 3, a.begin());
    for (const ClippingPlane& c : m_clips) {
        // The minus sign makes the kept side the one the plane's normal points away from. emitLine
        // uses the same sign, so edges end where their faces do.
        n = clipPolygon(a.data(), n, b.data(), [&](const Vec3& p) { return -dot(p - c.point, c.normal); });
        if (n < 3) return;
        std::copy(b.begin(), b.begin() + n, a.begin());
    }
    // To view space, then clip at the near plane.
    for (int i = 0; i < n; ++i) {
        const Vec3 d = a[i] - m_eye;
        a[i] = {dot(d, m_right), dot(d, m_up), dot(d, m_forward)};
    }
    // This clip has to come before the division by z below: a vertex at or behind the eye would
    // give an infinite or mirrored screen position.
    n = clipPolygon(a.data(), n, b.data(), [&](const Vec3& p) { return p.z - m_near; });
    if (n < 3) return;
    const int triIndex = int(m_triNormals.size()) - 1;
    float sx[16], sy[16], iz[16];
    for (int i = 0; i < n; ++i) {
        // The reciprocal of depth, unlike depth itself, varies linearly across the screen, so
        // rasterBand can interpolate it directly. A larger value is nearer.
        iz[i] = 1.0f / b[i].z;
        sx[i] = 0.5f * float(m_width) + b[i].x * iz[i] * m_focal;
        sy[i] = 0.5f * float(m_height) - b[i].y * iz[i] * m_focal;
    }
    // The clipped polygon is convex, so a fan around vertex 0 covers it: four vertices give (0, 1,
    // 2) and (0, 2, 3).
    for (int i = 1; i + 1 < n; ++i) {
        ScreenTri t;
        const int k[3] = {0, i, i + 1};
        float lo = 1e30f, hi = -1e30f;
        for (int j = 0; j < 3; ++j) {
            t.x[j] = sx[k[j]];
            t.y[j] = sy[k[j]];
            t.iz[j] = iz[k[j]];
            lo = std::min(lo, t.y[j]);
            hi = std::max(hi, t.y[j]);
        }
        // Drops pieces wholly above or below the image. yMin and yMax are inclusive rows and let
        // each band skip triangles quickly; columns are bounded in rasterBand.
        if (hi < 0.0f || lo >= float(m_height)) continue;
        t.yMin = std::max(0, int(std::floor(lo)));
        t.yMax = std::min(m_height - 1, int(std::ceil(hi)));
        t.color = color;
        t.alpha = alpha;
        t.id = id;
        t.tri = triIndex;
        out.push_back(t);
    }
}

// The counterpart of emitTriangle for a segment: each clipping plane either drops it or moves its
// outside end onto the plane, then the near plane does the same in view space.
void SoftwareRasterizer::emitLine(const Vec3& wa, const Vec3& wb, std::uint32_t color, bool depthTest,
                                  std::vector<ScreenLine>& out) const {
    Vec3 a = wa, b = wb;
    for (const ClippingPlane& c : m_clips) {
        const float va = -dot(a - c.point, c.normal), vb = -dot(b - c.point, c.normal);
        if (va < 0.0f && vb < 0.0f) return;
        // With va = -1 and vb = 3 the end moves a quarter of the way to b. Only one end can be
        // outside here, so the divisor is not zero.
        if (va < 0.0f) a = a + (b - a) * (va / (va - vb));
        else if (vb < 0.0f) b = b + (a - b) * (vb / (vb - va));
    }
    const auto toView = [&](const Vec3& p) {
        const Vec3 d = p - m_eye;
        return Vec3{dot(d, m_right), dot(d, m_up), dot(d, m_forward)};
    };
    a = toView(a);
    b = toView(b);
    if (a.z < m_near && b.z < m_near) return;
    // After this both depths are at least m_near, which the reciprocals below rely on.
    if (a.z < m_near) a = a + (b - a) * ((m_near - a.z) / (b.z - a.z));
    else if (b.z < m_near) b = b + (a - b) * ((m_near - b.z) / (a.z - b.z));
    ScreenLine l;
    l.iz0 = 1.0f / a.z;
    l.iz1 = 1.0f / b.z;
    l.x0 = 0.5f * float(m_width) + a.x * l.iz0 * m_focal;
    l.y0 = 0.5f * float(m_height) - a.y * l.iz0 * m_focal;
    l.x1 = 0.5f * float(m_width) + b.x * l.iz1 * m_focal;
    l.y1 = 0.5f * float(m_height) - b.y * l.iz1 * m_focal;
    l.color = color;
    l.depthTest = depthTest;
    out.push_back(l);
}

// Draws the part of the triangles within rows y0 to y1 - 1 and touches no other row, so bands may
// run at the same time. Within a band the list order is kept, which decides how transparent
// triangles stack.
void SoftwareRasterizer::rasterBand(std::uint32_t* pixels, int y0, int y1, const std::vector<ScreenTri>& tris,
                                    bool transparent) {
    // The image's row length in pixels, which may include padding; the depth, id and triangle
    // buffers are packed at m_width, hence the separate row offsets below.
    const int stride = m_image.bytesPerLine() / 4;
    for (const ScreenTri& t : tris) {
        if (t.yMax < y0 || t.yMin >= y1) continue;
        // Twice the signed area. Its sign follows the winding, and so do the edge functions;
        // dividing by it makes the weights positive inside for either winding. Slivers near zero
        // are skipped, as their reciprocal would blow up.
        const float area = (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.x[2] - t.x[0]) * (t.y[1] - t.y[0]);
        if (std::abs(area) < 1e-12f) continue;
        const float inv = 1.0f / area;
        const int ya = std::max(y0, t.yMin), yb = std::min(y1 - 1, t.yMax);
        const int xa = std::max(0, int(std::floor(std::min({t.x[0], t.x[1], t.x[2]}))));
        const int xb = std::min(m_width - 1, int(std::ceil(std::max({t.x[0], t.x[1], t.x[2]}))));
        if (xa > xb) continue;
        for (int y = ya; y <= yb; ++y) {
            const float py = float(y) + 0.5f;
            // Each edge's function is evaluated afresh at every pixel, not stepped along the row,
            // as c + px d with c and d fixed for the row: a neighbour sharing the edge computes
            // the very same terms with the opposite sign, so every pixel centre along it belongs
            // to one of the two and no crack opens between them (stepping gathers rounding, which
            // large triangles show as gaps).
            auto edge = [py](float xa, float ya, float xb, float yb, float& c, float& d) {
                const float a = yb - py, b = ya - py;  // (xa - px) a - (xb - px) b
                c = xa * a - xb * b;
                d = b - a;
            };
            float c0, d0, c1, d1, c2, d2;
            edge(t.x[1], t.y[1], t.x[2], t.y[2], c0, d0);
            edge(t.x[2], t.y[2], t.x[0], t.y[0], c1, d1);
            edge(t.x[0], t.y[0], t.x[1], t.y[1], c2, d2);
            std::uint32_t* row = pixels + std::size_t(y) * stride;
            float* depth = m_depth.data() + std::size_t(y) * m_width;
            std::int32_t* ids = m_ids.data() + std::size_t(y) * m_width;
            std::int32_t* triRow = m_tris.data() + std::size_t(y) * m_width;
            for (int x = xa; x <= xb; ++x) {
                const float px = float(x) + 0.5f;
                // The weight of vertex 0, from the edge opposite it: 1 at that vertex and 0 along
                // the edge. The other two work alike, and a pixel centre counts as inside when
                // none is negative.
                const float w0 = (c0 + px * d0) * inv;
                const float w1 = (c1 + px * d1) * inv;
                const float w2 = (c2 + px * d2) * inv;
                if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
                const float z = w0 * t.iz[0] + w1 * t.iz[1] + w2 * t.iz[2];
                // The buffer holds reciprocal depth and starts at 0, infinitely far: a surface at
                // depth 2 (0.5) replaces one at 4 (0.25). At equal depth the one drawn first
                // stays.
                if (z <= depth[x]) continue;
                // Tested before anything is written, so a rejected pixel leaves no depth behind
                // and surfaces further away can still show there.
                if (clippedByRadius(float(x) + 0.5f, py, z)) continue;
                // Transparent triangles are tested against the opaque depth but do not write it,
                // so they never hide one another. The id and triangle stay those of the opaque
                // surface behind, so picking sees through glass.
                if (transparent) {
                    row[x] = blend(row[x], t.color, t.alpha);
                } else {
                    depth[x] = z;
                    row[x] = t.color;
                    ids[x] = t.id;
                    triRow[x] = t.tri;
                }
            }
        }
    }
}

// Runs on one thread after the triangles, as it reads their finished depth. Lines write neither
// depth nor ids, so they do not affect picking, and a later line covers an earlier one.
void SoftwareRasterizer::drawLines(const std::vector<ScreenLine>& lines) {
    auto* pixels = reinterpret_cast<std::uint32_t*>(m_image.bits());
    const int stride = m_image.bytesPerLine() / 4;
    for (const ScreenLine& l : lines) {
        const float dx = l.x1 - l.x0, dy = l.y1 - l.y0;
        // One step per pixel along the longer axis, so the line has no gaps: dx = 10 and dy = 3
        // take 10 steps. The minimum of 1 avoids dividing by zero for a line seen end-on.
        const int steps = std::max(1, int(std::ceil(std::max(std::abs(dx), std::abs(dy)))));
        if (steps > 8 * (m_width + m_height)) continue;  // degenerate projection close to the eye
        for (int i = 0; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            const int x = int(l.x0 + dx * t);
            const int y = int(l.y0 + dy * t);
            if (x < 0 || y < 0 || x >= m_width || y >= m_height) continue;
            const std::size_t at = std::size_t(y) * m_width + x;
            const float z = l.iz0 + (l.iz1 - l.iz0) * t;
            // Feature edges lie on the very faces that filled the depth buffer, so rounding would
            // break them up. The 0.2 percent allowance prevents that: over a face at depth 10, a
            // line at 10.01 is drawn and one at 10.03 is hidden.
            if (l.depthTest && z < m_depth[at] * 0.998f) continue;
            if (clippedByRadius(float(x) + 0.5f, float(y) + 0.5f, z)) continue;
            pixels[std::size_t(y) * stride + x] = l.color;
        }
    }
}

// Reduces a texture to its average colour, since triangles are filled flat. Embedded bytes take
// precedence over the file for the pixels. The fallback grey is cached as well, so an unreadable
// picture is not tried again for each object using it.
QRgb SoftwareRasterizer::textureColor(const QString& path, const QByteArray& bytes) {
    const QString key = path.isEmpty() ? QString::number(qHash(bytes)) : path;
    const auto it = m_textureColors.constFind(key);
    if (it != m_textureColors.constEnd()) return *it;
    QImage image;
    if (!bytes.isEmpty()) {
        image.loadFromData(bytes);
    } else {
        zem::PictureFileReader source(path);
        QImageReader& reader = source.reader();
        const QSize size = reader.size();
        // Only the average matters, so a wide picture is decoded small: 2000 x 1000 becomes 64 x
        // 32. The minimum of 1 keeps a very flat one from getting a height of zero.
        if (size.isValid() && size.width() > 64) reader.setScaledSize(QSize(64, std::max(1, 64 * size.height() / size.width())));
        if (source.opened()) image = reader.read();
    }
    QRgb color = qRgb(180, 180, 180);
    if (!image.isNull()) {
        const QImage one = image.convertToFormat(QImage::Format_RGB32).scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        color = one.pixel(0, 0);
    }
    m_textureColors.insert(key, color);
    return color;
}

// Caches display colours by material address; past 4096 entries the whole cache is dropped, which
// also releases the materials it holds.
QRgb SoftwareRasterizer::materialColor(const std::shared_ptr<const CKyMaterial>& material) {
    const auto it = m_materialColors.constFind(material.get());
    if (it != m_materialColors.constEnd() && it->first == material) return it->second;
    // The cache holds its materials, so that a key is never the address of a freed one.
    if (m_materialColors.size() > 4096) m_materialColors.clear();
    float rgb[3];
    material_conversion::displayColor(*material, rgb);
    const QRgb color = QColor::fromRgbF(rgb[0], rgb[1], rgb[2]).rgb();
    m_materialColors.insert(material.get(), {material, color});
    return color;
}

// Sets up the view and clears the buffers, gathers all triangles and lines in screen space, and
// then fills opaque triangles, transparent ones and lines, in that order. The buffers stay for
// objectAt, pointAt and normalAt until the next call.
void SoftwareRasterizer::render(const Drawing& drawing, const Camera& camera, const Options& options) {
    m_divider = std::max(1, options.divider);
    const int w = std::max(1, m_fullWidth / m_divider), h = std::max(1, m_fullHeight / m_divider);
    setupView(camera, w, h);
    m_nearRadius2 = options.nearRadius > 0.0f ? options.nearRadius * options.nearRadius : 0.0f;
    m_farRadius2 = options.farRadius > 0.0f ? options.farRadius * options.farRadius : 0.0f;
    m_shadeFromEye = options.shadeFromEye;
    if (m_image.width() != w || m_image.height() != h) m_image = QImage(w, h, QImage::Format_RGB32);
    // Depth 0 means nothing drawn, id 0 no object and triangle -1 no normal; the picking methods
    // rely on these values.
    m_depth.assign(std::size_t(w) * h, 0.0f);
    m_ids.assign(std::size_t(w) * h, 0);
    m_tris.assign(std::size_t(w) * h, -1);
    m_triNormals.clear();
    m_clips = drawing.clippingPlanes();
    m_clips.insert(m_clips.end(), options.extraClips.begin(), options.extraClips.end());

    // Background: a vertical gradient.
    {
        auto* pixels = reinterpret_cast<std::uint32_t*>(m_image.bits());
        const int stride = m_image.bytesPerLine() / 4;
        for (int y = 0; y < h; ++y) {
            const float t = float(y) / float(std::max(1, h - 1));
            const std::uint32_t c = options.background ? backgroundColor(t) : kNoBackground;
            std::fill(pixels + std::size_t(y) * stride, pixels + std::size_t(y) * stride + w, c);
        }
    }

    const bool wire = options.mode == Mode::Wireframe;
    std::vector<ScreenTri> opaque, transparent;
    std::vector<ScreenLine> lines;
    const QColor selectColor(80, 170, 255);

    const Bounds extent = drawing.bounds();
    // The ground is a square at the drawing's lowest point, reaching 20 radii from its centre. It
    // carries id 0, so picking reports no object on it.
    if (drawing.groundPlane() && !wire && !extent.isEmpty()) {
        const float r = std::max(extent.radius(), 1.0f) * 20.0f;
        const Vec3 c = extent.center();
        const float z = extent.lo.z;
        const Vec3 q[4] = {{c.x - r, c.y - r, z}, {c.x + r, c.y - r, z}, {c.x + r, c.y + r, z}, {c.x - r, c.y + r, z}};
        // In the all-round view the ground is shaded as if seen straight on from the eye's side,
        // so it gets the same colour in each view direction.
        const Vec3 down{0.0f, 0.0f, m_eye.z >= z ? -1.0f : 1.0f};
        const std::uint32_t ground = shade({0, 0, 1}, options.shadeFromEye ? down : m_forward, QColor(128, 122, 110));
        // One normal serves both ground triangles; it must be in the list before emitTriangle
        // reads the last index.
        m_triNormals.push_back({0, 0, 1});
        const Vec3 t0[3] = {q[0], q[1], q[2]}, t1[3] = {q[0], q[2], q[3]};
        emitTriangle(t0, ground, 1.0f, 0, opaque);
        emitTriangle(t1, ground, 1.0f, 0, opaque);
    }

    for (const DrawingObject& object : drawing.objects()) {
        const DrawingLayer* layer = drawing.layer(object.layer);
        // An object whose layer is not found is still drawn, in the light grey below.
        if (layer && !layer->on) continue;
        QColor base = layer ? layer->color : QColor(200, 200, 200);
        float alpha = 1.0f;
        if (const DrawingMaterial* m = drawing.effectiveMaterial(object)) {
            if (m->ky) {
                base = QColor(materialColor(m->ky));
            } else if (!m->texturePath.isEmpty() || !m->textureBytes.isEmpty()) {
                base = QColor(textureColor(m->texturePath, m->textureBytes));
            } else {
                base = QColor::fromRgbF(std::clamp(m->diffuse[0], 0.0f, 1.0f), std::clamp(m->diffuse[1], 0.0f, 1.0f),
                                        std::clamp(m->diffuse[2], 0.0f, 1.0f));
            }
            // Glass replaces whatever colour was found above with a fixed tint, while emission
            // counts only for a material without ky.
            if (m->kind == DrawingMaterial::Kind::Glass) {
                alpha = 0.3f;
                base = QColor(170, 205, 220);
            } else if (m->kind == DrawingMaterial::Kind::Emissive && !m->ky) {
                base = QColor::fromRgbF(std::clamp(m->emission[0], 0.0f, 1.0f), std::clamp(m->emission[1], 0.0f, 1.0f),
                                        std::clamp(m->emission[2], 0.0f, 1.0f));
            }
            // The floor of 0.25 keeps an almost invisible material in sight: opacity 0 is drawn at
            // 0.25. Glass stays at 0.3 or less even at full opacity.
            alpha = std::min(alpha, std::max(m->opacity, 0.25f));
        }
        const bool selected = options.selected.count(object.id) > 0;
        // Halfway to the selection colour: a grey of 200 becomes (140, 185, 227).
        if (selected) base = QColor((base.red() + selectColor.red()) / 2, (base.green() + selectColor.green()) / 2,
                                    (base.blue() + selectColor.blue()) / 2);
        const DrawingMesh& mesh = *object.mesh;
        if (!wire) {
            const std::size_t nTri = mesh.triangleCount();
            for (std::size_t t = 0; t < nTri; ++t) {
                const Vec3 tri[3] = {mesh.positions[mesh.indices[3 * t]], mesh.positions[mesh.indices[3 * t + 1]],
                                     mesh.positions[mesh.indices[3 * t + 2]]};
                const Vec3 n = normalized(cross(tri[1] - tri[0], tri[2] - tri[0]));
                // Pushed for each triangle, even one that clipping then removes, so that the index
                // emitTriangle takes is right.
                m_triNormals.push_back(n);
                // With the common view direction, coplanar triangles get the same shade wherever
                // they lie in the image.
                const Vec3 view = options.shadeFromEye ? normalized((tri[0] + tri[1] + tri[2]) * (1.0f / 3.0f) - m_eye) : m_forward;
                emitTriangle(tri, shade(n, view, base), alpha, object.id, alpha < 1.0f ? transparent : opaque);
            }
        }
        // A selected object shows its edges even when they are switched off. In wireframe no
        // triangle fills the depth buffer, so the depth test is turned off and hidden edges show
        // too.
        if (wire || options.edges || selected) {
            const std::vector<std::uint32_t>& edges = mesh.featureEdges();
            std::uint32_t edgeColor;
            if (selected) edgeColor = packRgb(selectColor.red(), selectColor.green(), selectColor.blue());
            else if (wire) edgeColor = packRgb(base.red(), base.green(), base.blue());
            else edgeColor = packRgb(base.red() / 3, base.green() / 3, base.blue() / 3);
            for (std::size_t e = 0; e + 1 < edges.size(); e += 2)
                emitLine(mesh.positions[edges[e]], mesh.positions[edges[e + 1]], edgeColor, !wire, lines);
        }
    }

    if (options.grid && !extent.isEmpty()) {
        // A grid on the ground, spaced in a power of ten of the drawing unit.
        const float size = std::max(extent.radius(), 1e-3f);
        // A radius of 30 gives log10(15) = 1.18, rounded down to 1, so a spacing of 10 and 9 lines
        // to each side of the middle one.
        const float spacing = std::pow(10.0f, std::floor(std::log10(size * 0.5f)));
        const int count = std::min(200, int(std::ceil(size * 3.0f / spacing)));
        const Vec3 c = extent.center();
        // Snaps the middle to a multiple of the spacing, so lines fall on round coordinates: a
        // centre at 47 with spacing 10 moves to 50.
        const float cx = std::round(c.x / spacing) * spacing, cy = std::round(c.y / spacing) * spacing;
        const float z = drawing.groundPlane() ? extent.lo.z : 0.0f;
        const std::uint32_t minor = packRgb(92, 100, 110), major = packRgb(120, 130, 142);
        for (int i = -count; i <= count; ++i) {
            const float o = float(i) * spacing;
            const std::uint32_t col = (i % 10 == 0) ? major : minor;
            const float half = float(count) * spacing;
            emitLine({cx + o, cy - half, z}, {cx + o, cy + half, z}, col, true, lines);
            emitLine({cx - half, cy + o, z}, {cx + half, cy + o, z}, col, true, lines);
        }
    }

    // Opaque triangles, band by band in parallel; then transparent ones over them.
    const int bands = (h + kBandRows - 1) / kBandRows;
    // Taken once before the tasks start: bits() may detach a shared image by copying it, which
    // must not happen while bands are writing.
    auto* pixels = reinterpret_cast<std::uint32_t*>(m_image.bits());
    tbb::parallel_for(0, bands, [&](int band) {
        const int y0 = band * kBandRows, y1 = std::min(h, y0 + kBandRows);
        rasterBand(pixels, y0, y1, opaque, false);
    });
    // The first parallel loop has finished by now, so the opaque depth and colours are complete;
    // blending needs both.
    if (!transparent.empty()) {
        tbb::parallel_for(0, bands, [&](int band) {
            const int y0 = band * kBandRows, y1 = std::min(h, y0 + kBandRows);
            rasterBand(pixels, y0, y1, transparent, true);
        });
    }
    drawLines(lines);
}

// Takes full-resolution pixels: with a divider of 3, pixels 0 to 2 read the same coarse one. Gives
// 0 past the right or bottom border, on the background and on the ground.
int SoftwareRasterizer::objectAt(int x, int y) const {
    const int sx = x / m_divider, sy = y / m_divider;
    if (sx < 0 || sy < 0 || sx >= m_width || sy >= m_height || m_ids.empty()) return 0;
    return m_ids[std::size_t(sy) * m_width + sx];
}

// Rebuilds the world point from the stored depth of the opaque surface, so glass in front is
// ignored. Nothing is returned where only the background shows.
std::optional<Vec3> SoftwareRasterizer::pointAt(int x, int y) const {
    const int sx = x / m_divider, sy = y / m_divider;
    if (sx < 0 || sy < 0 || sx >= m_width || sy >= m_height || m_depth.empty()) return std::nullopt;
    const float iz = m_depth[std::size_t(sy) * m_width + sx];
    if (iz <= 0.0f) return std::nullopt;
    Vec3 origin, dir;
    ray(x + 0.5, y + 0.5, &origin, &dir);
    const float z = 1.0f / iz;
    // The stored depth runs along the view axis, not the ray: depth 4 on a ray with cosine 0.8
    // lies 5 units from the eye.
    return origin + dir * (z / dot(dir, m_forward));
}

// The flat normal of the opaque triangle seen at the pixel, in world space and turned against the
// view direction, so it does not depend on the mesh's winding.
std::optional<Vec3> SoftwareRasterizer::normalAt(int x, int y) const {
    const int sx = x / m_divider, sy = y / m_divider;
    if (sx < 0 || sy < 0 || sx >= m_width || sy >= m_height || m_tris.empty()) return std::nullopt;
    const int tri = m_tris[std::size_t(sy) * m_width + sx];
    if (tri < 0 || tri >= int(m_triNormals.size())) return std::nullopt;
    Vec3 n = m_triNormals[tri];
    if (dot(n, m_forward) > 0.0f) n = -n;
    return n;
}
