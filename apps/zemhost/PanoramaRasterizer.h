// Draws the drawing as a spherical (equirectangular) panorama around an eye, mapped exactly as the
// renderer maps its panorama: the image's width spans 360 degrees of turn starting behind the eye
// at the left edge with the view direction in the middle, its height 180 degrees from straight
// down at the bottom to straight up at the top; the view is level. The software rasterizer draws
// six square 90-degree views (a cube around the eye), and every panorama pixel takes the cube
// pixel its direction meets. Keeps the Id of the object seen per pixel as the rasterizer does.
// Used from the UI thread.
#pragma once

#include "SoftwareRasterizer.h"

#include <QImage>
#include <QPointF>

#include <array>
#include <cstdint>
#include <vector>

class PanoramaRasterizer {
public:
    // width x height: the full panorama size in pixels; options.divider draws it coarser.
    // forward: the view direction (only its horizontal part counts); nearDistance: the distance
    // whose thousandth is the nearest the cube views draw (the rasterizer's rule).
    void render(const Drawing& drawing, const Vec3& eye, const Vec3& forward, float nearDistance, int width, int height,
                const SoftwareRasterizer::Options& options);

    // The last image drawn (at the divided resolution) and the object seen at a full-resolution pixel.
    const QImage& image() const { return m_image; }
    int objectAt(int x, int y) const;

    // The level frame of a view direction: forward and right horizontal, up +Z.
    static void frameOf(const Vec3& forward, Vec3* f, Vec3* r, Vec3* u);
    // The direction at panorama position (px, py) in pixels, py counted from the top, and back.
    static Vec3 directionAt(const Vec3& forward, int width, int height, float px, float py);
    static QPointF positionOf(const Vec3& forward, int width, int height, const Vec3& direction);

private:
    std::array<SoftwareRasterizer, 6> m_faces;
    int m_faceSize = 1;
    int m_width = 1, m_height = 1, m_divider = 1;
    QImage m_image;
    std::vector<std::int32_t> m_ids;  // at the divided resolution
};
