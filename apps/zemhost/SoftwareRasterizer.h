// Draws the drawing into an image without any graphics hardware: a z-buffered triangle
// rasterizer with flat shading, feature edges, a ground grid and clipping planes, working in
// horizontal bands on the oneTBB pool. It also keeps, per pixel, the Id of the object seen and
// its depth, which is how the viewport picks objects and points.
// Used from the UI thread; render() runs its bands in parallel and returns when done.
#pragma once

#include "Camera.h"
#include "Drawing.h"

#include <QHash>
#include <QImage>
#include <QPointF>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class SoftwareRasterizer {
public:
    enum class Mode { Shaded, Wireframe };

    struct Options {
        Mode mode = Mode::Shaded;
        bool edges = true;
        bool grid = true;
        std::unordered_set<int> selected;
        // Draw at 1 / divider of the full resolution (navigation draws coarser while moving).
        int divider = 1;
        // Planes that cut the view in addition to the drawing's (a camera's near and far planes).
        std::vector<ClippingPlane> extraClips;
        // false: pixels where nothing is drawn keep the value kNoBackground instead of the gradient.
        bool background = true;
        // Spherical clipping around the eye (drawing units; 0 = none): nothing nearer than
        // nearRadius or farther than farRadius is drawn. The panorama clips this way.
        float nearRadius = 0.0f;
        float farRadius = 0.0f;
        // Shade each face as seen along the line from the eye to it instead of along the view's
        // axis, so that views looking different ways from one eye (the panorama's cube faces)
        // shade a face alike.
        bool shadeFromEye = false;
    };

    // The raw pixel value left where nothing was drawn without a background (never a drawn colour).
    static constexpr std::uint32_t kNoBackground = 0u;
    // The background gradient's colour at t (0 the top of the view, 1 its bottom).
    static std::uint32_t backgroundColor(float t);

    // Sets the full pixel size of the image.
    void resize(int width, int height);
    int width() const { return m_fullWidth; }
    int height() const { return m_fullHeight; }

    void render(const Drawing& drawing, const Camera& camera, const Options& options);

    // The last image drawn (at the divided resolution).
    const QImage& image() const { return m_image; }

    // Picking at full-resolution pixel coordinates, from the last render.
    int objectAt(int x, int y) const;
    std::optional<Vec3> pointAt(int x, int y) const;
    // The face normal of the triangle seen at the pixel, facing the camera.
    std::optional<Vec3> normalAt(int x, int y) const;

    // Projects a drawing point to full-resolution pixel coordinates; false when behind the eye.
    bool project(const Vec3& world, QPointF* out) const;
    // The viewing ray through a full-resolution pixel.
    void ray(double x, double y, Vec3* origin, Vec3* direction) const;

    // Average colour of a texture image, cached by path (viewport colour of textured materials).
    QRgb textureColor(const QString& path, const QByteArray& bytes);
    // The colour of a render material as rendered, cached by material.
    QRgb materialColor(const std::shared_ptr<const CKyMaterial>& material);

private:
    struct ScreenTri {
        float x[3], y[3], iz[3];  // pixel position and 1 / view depth
        std::uint32_t color;
        std::int32_t id;
        std::int32_t tri;  // index into m_triNormals
        float alpha;
        int yMin, yMax;
    };
    struct ScreenLine {
        float x0, y0, iz0, x1, y1, iz1;
        std::uint32_t color;
        bool depthTest;
    };

    void setupView(const Camera& camera, int w, int h);
    void emitTriangle(const Vec3 world[3], std::uint32_t color, float alpha, int id, std::vector<ScreenTri>& out);
    void emitLine(const Vec3& a, const Vec3& b, std::uint32_t color, bool depthTest, std::vector<ScreenLine>& out) const;
    // `pixels` is the image's own storage, detached before any band runs: bands write it from
    // several threads, and QImage's copy on write is not safe to trigger from more than one.
    void rasterBand(std::uint32_t* pixels, int y0, int y1, const std::vector<ScreenTri>& tris, bool transparent);
    void drawLines(const std::vector<ScreenLine>& lines);
    // `view`: the unit direction the face is seen along.
    std::uint32_t shade(const Vec3& normal, const Vec3& view, const QColor& base) const;
    // Whether the point seen at pixel (px, py) with 1 / view depth iz lies outside the spherical
    // clipping radii.
    bool clippedByRadius(float px, float py, float iz) const {
        if (m_nearRadius2 <= 0.0f && m_farRadius2 <= 0.0f) return false;
        const float dx = (px - 0.5f * float(m_width)) / m_focal, dy = (0.5f * float(m_height) - py) / m_focal;
        const float rays = 1.0f + dx * dx + dy * dy;  // squared distance = rays / iz^2
        const float iz2 = iz * iz;
        return (m_nearRadius2 > 0.0f && rays < m_nearRadius2 * iz2) || (m_farRadius2 > 0.0f && rays > m_farRadius2 * iz2);
    }

    int m_fullWidth = 1;
    int m_fullHeight = 1;
    int m_width = 1;
    int m_height = 1;
    int m_divider = 1;
    QImage m_image;
    std::vector<float> m_depth;       // 1 / view depth, 0 = nothing
    std::vector<std::int32_t> m_ids;  // object Id, 0 = nothing
    std::vector<std::int32_t> m_tris; // index into m_triNormals, -1 = nothing
    std::vector<Vec3> m_triNormals;

    // View set up for the current render.
    Vec3 m_eye, m_right, m_up, m_forward;
    float m_focal = 1.0f;
    float m_near = 0.01f;
    std::vector<ClippingPlane> m_clips;
    float m_nearRadius2 = 0.0f;  // squared spherical clipping radii, 0 = none
    float m_farRadius2 = 0.0f;
    bool m_shadeFromEye = false;

    QHash<QString, QRgb> m_textureColors;
    QHash<const CKyMaterial*, std::pair<std::shared_ptr<const CKyMaterial>, QRgb>> m_materialColors;
};
