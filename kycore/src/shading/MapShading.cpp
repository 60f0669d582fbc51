/*
 * Turns a material's image maps into values at one surface point, given as texture coordinates in
 * metres. Each evaluation walks the colour maps in list order, takes the point into the picture
 * with mapPoint, takes the ray's footprint there with inPicture, then reads the picture and its
 * coverage over that area. Colours, channels and normals build on the result of the map before, so
 * the order of the maps matters. Callers compute the footprint first and pass it to the lookups;
 * applyChannels expects the colour that applyColors returned. Nothing is kept between calls.
 */
#include "shading/MapShading.h"

#include "shading/Bsdf.h"

#include <algorithm>
#include <cmath>

namespace kycore {

namespace {

// White stands this share of the tile width (times the map's bump) above black.
constexpr float kBumpHeightPerTile = 0.01f;

// Folds t so that odd tiles run backwards, with sign telling which way the result moves as t
// grows. For t = 1.25 the tile is 1, so the result is 0.75 and the sign -1. Negative tiles follow
// the same rule: t = -0.25 lies in tile -1 at 0.75 and folds to 0.25, which meets tile 0 without a
// jump.
float mirrored(float t, float& sign)
{
    const float f = std::floor(t);
    const float frac = t - f;
    const bool odd = (long(f) & 1) != 0;
    sign = odd ? -1.0f : 1.0f;
    return odd ? 1.0f - frac : frac;
}

// Prefers the separate values picture for bump heights and scalar channels; colours and coverage
// are still read from map.image. The fallback dereferences image, so callers skip maps without one
// first.
const Texture& valuesOf(const ColorMap& map)
{
    return map.values ? *map.values : *map.image;
}

// The stored value of a map at a point as one number 0..1: the luminance of what the file holds.
float valueAt(const ColorMap& map, float x, float y, const TextureFootprint& f)
{
    const float value = std::clamp(valuesOf(map).lookup(x, y, f).luminance(), 0.0f, 1.0f);
    return map.invertChannels ? 1.0f - value : value;
}

// Unlike valueAt, this leaves values above 1 as they are when not inverting. When inverting, the
// floor at 0 stops a channel above 1 from turning negative.
Rgb colorAt(const ColorMap& map, float x, float y, const TextureFootprint& f)
{
    const Rgb c = map.image->lookup(x, y, f);
    if (!map.invertChannels)
        return c;
    return {std::max(0.0f, 1.0f - c.r), std::max(0.0f, 1.0f - c.g), std::max(0.0f, 1.0f - c.b)};
}

bool drivesChannels(const ColorMap& map)
{
    return map.kind == MapKind::Standard
        && (map.specularChannel || map.specularColorChannel || map.transparencyChannel || map.transparentColorChannel);
}

// Adding the missing share of ng brings the component along ng to exactly 0.05 before normalizing.
// With dot(n, ng) = -0.6, for example, 0.65 of ng is added, and the unit result has a cosine of
// about 0.06.
Vec3 keepOutside(Vec3 n, const Vec3& ng)
{
    const float c = dot(n, ng);
    if (c < 0.05f)
        n = normalize(n + ng * (0.05f - c));
    return n;
}

}  // namespace

// sign is set in both cases, so a caller can multiply its footprint by it without testing for
// mirroring. The lower bound on size keeps a zero or negative tile size from dividing by zero or
// flipping the direction.
float MapShading::tiled(float t, float size, bool mirror, float& sign)
{
    const float x = t / std::max(1e-6f, size);
    sign = 1.0f;
    return mirror ? mirrored(x, sign) : x;
}

// Rotates in metres first, then scales to tiles, then shifts, so the offsets count in tiles along
// the picture's own axes. With no rotation, u = 0.5 m on a 2 m tile with offset 0.25 gives x =
// 0.5. inPicture and perturbNormal repeat this rotation and scale as derivatives and must change
// together with it.
MapCoordinates MapShading::mapPoint(const ColorMap& map, float u, float v)
{
    float x = u, y = v;
    if (map.rotationRadians != 0.0f) {
        const float cs = std::cos(map.rotationRadians), sn = std::sin(map.rotationRadians);
        const float rx = cs * x + sn * y, ry = -sn * x + cs * y;
        x = rx;
        y = ry;
    }
    MapCoordinates c;
    c.x = x / std::max(1e-6f, map.tileWidthMeters) + map.offsetU;
    c.y = y / std::max(1e-6f, map.tileHeightMeters) + map.offsetV;
    if (map.mirrorTiles) {
        // Every other tile is mirrored so neighbouring tiles meet at matching edges.
        c.x = mirrored(c.x, c.signX);
        c.y = mirrored(c.y, c.signY);
    }
    return c;
}

SurfaceFootprint MapShading::footprint(const TextureFrame& frame, const Vec3& n, const Vec3& dir, float widthMeters,
                                       bool coarse)
{
    Vec3 gu, gv;
    // The negated comparison also turns away a NaN width. The empty result means a point lookup.
    if (!(widthMeters > 0.0f) || !std::isfinite(widthMeters) || !gradients(frame, n, gu, gv))
        return {};
    const float cosIncidence = std::fabs(dot(dir, n));
    Vec3 along = dir - n * dot(dir, n);
    Vec3 across;
    if (dot(along, along) > 1e-12f) {
        along = normalize(along);
        across = cross(n, along);
    } else {
        // The ray runs along the normal, so its direction has no part in the surface to normalize.
        // The footprint is a circle here, and any pair of tangents describes it.
        orthonormalBasis(n, along, across);
    }
    // A 0.01 m wide ray at 60 degrees from the normal (cosine 0.5) covers 0.02 m along the
    // surface. The bound of 1/16 keeps a grazing ray's footprint finite.
    const Vec3 a1 = along * (widthMeters / std::max(cosIncidence, 1.0f / 16.0f));
    const Vec3 a2 = across * widthMeters;
    return {dot(gu, a1), dot(gv, a1), dot(gu, a2), dot(gv, a2), coarse};
}

// Applies the derivative of mapPoint to both axes of the footprint. The offsets drop out because
// they are constant, while a mirrored tile reverses the sign of the change in that direction.
TextureFootprint MapShading::inPicture(const ColorMap& map, const SurfaceFootprint& f, const MapCoordinates& at)
{
    TextureFootprint out;
    if (f.du1 == 0.0f && f.dv1 == 0.0f && f.du2 == 0.0f && f.dv2 == 0.0f)
        return out;
    float cs = 1.0f, sn = 0.0f;
    if (map.rotationRadians != 0.0f) {
        cs = std::cos(map.rotationRadians);
        sn = std::sin(map.rotationRadians);
    }
    const float sx = at.signX / std::max(1e-6f, map.tileWidthMeters), sy = at.signY / std::max(1e-6f, map.tileHeightMeters);
    out.dudx = (cs * f.du1 + sn * f.dv1) * sx;
    out.dvdx = (cs * f.dv1 - sn * f.du1) * sy;
    out.dudy = (cs * f.du2 + sn * f.dv2) * sx;
    out.dvdy = (cs * f.dv2 - sn * f.du2) * sy;
    out.coarse = f.coarse;
    return out;
}

Rgb MapShading::applyColors(const Material& m, const Rgb& base, float u, float v, const SurfaceFootprint& f)
{
    Rgb c = base;
    for (const ColorMap& map : m.colorMaps) {
        if (!map.image || !map.colorChannel || map.kind != MapKind::Standard)
            continue;
        const MapCoordinates at = mapPoint(map, u, v);
        const TextureFootprint area = inPicture(map, f, at);
        const Rgb tex = colorAt(map, at.x, at.y, area);
        // Where the picture has no coverage, s is 0 and the colour below shows through. Two maps
        // at s = 0.5 leave a quarter of the base, a quarter of the first and half of the second.
        const float s = std::clamp(map.strength, 0.0f, 1.0f) * map.image->coverageAt(at.x, at.y, area);
        c = c * (1.0f - s) + tex * s;
    }
    return c;
}

// Starts at 1, so a material without cut-out maps is fully there. Masks multiply: two coverages of
// 0.5 give 0.25. The map's strength plays no part here.
float MapShading::surfaceCoverage(const Material& m, float u, float v, const SurfaceFootprint& f)
{
    float a = 1.0f;
    for (const ColorMap& map : m.colorMaps)
        if (map.image && map.transparentMask && map.kind == MapKind::Standard) {
            const MapCoordinates at = mapPoint(map, u, v);
            a *= std::clamp(map.image->coverageAt(at.x, at.y, inPicture(map, f, at)), 0.0f, 1.0f);
        }
    return a;
}

bool MapShading::hasDetail(const Material& m)
{
    for (const ColorMap& map : m.colorMaps)
        if (map.image && (map.kind != MapKind::Standard || map.bump != 0.0f || drivesChannels(map)))
            return true;
    return false;
}

bool MapShading::hasChannels(const Material& m)
{
    for (const ColorMap& map : m.colorMaps)
        if (map.image && drivesChannels(map))
            return true;
    return false;
}

// Works on local copies and writes six fields of out at the end, even when no map contributes; the
// other fields must already hold the material's values.
void MapShading::applyChannels(const Material& m, const Rgb& base, float u, float v, Material& out,
                               const SurfaceFootprint& f)
{
    // Each channel starts from the material's own value and takes, map by map, the share
    // strength x coverage of the picture's.
    float reflection = m.reflectionIntensity;
    float transparency = m.transparency;
    Rgb tint = highlightTintOf(m, base);
    Rgb filter = m.ownTransmitColor ? m.transmitColor : base;
    bool ownTint = m.ownHighlightTint, ownFilter = m.ownTransmitColor;
    for (const ColorMap& map : m.colorMaps) {
        if (!map.image || !drivesChannels(map))
            continue;
        const MapCoordinates at = mapPoint(map, u, v);
        const TextureFootprint area = inPicture(map, f, at);
        const float s = std::clamp(map.strength, 0.0f, 1.0f) * map.image->coverageAt(at.x, at.y, area);
        // Without this skip, a map that contributes nothing would still set the own-tint or
        // own-filter flag below.
        if (s <= 0.0f)
            continue;
        if (map.specularChannel || map.transparencyChannel) {
            const float value = valueAt(map, at.x, at.y, area);
            // Moves the running value towards the picture's by the share s: from 0.2 towards 1
            // with s = 0.5 gives 0.6.
            if (map.specularChannel)
                reflection += (value - reflection) * s;
            if (map.transparencyChannel)
                transparency += (value - transparency) * s;
        }
        if (map.specularColorChannel || map.transparentColorChannel) {
            const Rgb c = colorAt(map, at.x, at.y, area);
            if (map.specularColorChannel) {
                tint = tint * (1.0f - s) + c * s;
                ownTint = true;
            }
            if (map.transparentColorChannel) {
                filter = filter * (1.0f - s) + c * s;
                ownFilter = true;
            }
        }
    }
    out.reflectionIntensity = std::clamp(reflection, 0.0f, 1.0f);
    out.transparency = std::clamp(transparency, 0.0f, 1.0f);
    out.ownHighlightTint = ownTint;
    out.highlightTint = tint;
    out.ownTransmitColor = ownFilter;
    out.transmitColor = filter;
}

bool MapShading::gradients(const TextureFrame& frame, const Vec3& n, Vec3& gu, Vec3& gv)
{
    if (!frame.valid)
        return false;
    // Projecting into the plane of n matters because n may be a tilted shading normal, to which
    // the frame's vectors need not be perpendicular.
    const Vec3 tu = frame.dpdu - n * dot(n, frame.dpdu);
    const Vec3 tv = frame.dpdv - n * dot(n, frame.dpdv);
    const float guu = dot(tu, tu), guv = dot(tu, tv), gvv = dot(tv, tv);
    const float det = guu * gvv - guv * guv;
    // det over guu * gvv is the squared sine of the angle between the two tangents, so this
    // relative test rejects nearly parallel ones whatever their lengths. Its negated form rejects
    // NaN as well.
    if (!(det > 1e-12f * std::max(1e-12f, guu * gvv)))
        return false;
    // The dual basis of (tu, tv) in the tangent plane: dot(gu, tu) = 1, dot(gu, tv) = 0, ...
    const float inv = 1.0f / det;
    gu = (tu * gvv - tv * guv) * inv;
    gv = (tv * guu - tu * guv) * inv;
    return true;
}

// Bump gradients are summed over the maps and applied to ns once; normal maps then tilt that
// result one after another. Without a usable frame ns comes back unchanged, which relies on it
// already lying on ng's side.
Vec3 MapShading::perturbNormal(const Material& m, float u, float v, const TextureFrame& frame, const Vec3& ns,
                               const Vec3& ng, const SurfaceFootprint& f)
{
    Vec3 gu, gv;
    if (!gradients(frame, ns, gu, gv))
        return ns;
    Vec3 n = ns;
    // Bump maps: the height field's surface gradient, central differences half a pixel either
    // side in the picture.
    Vec3 grad(0.0f, 0.0f, 0.0f);
    bool bumped = false;
    for (const ColorMap& map : m.colorMaps) {
        if (!map.image || map.kind != MapKind::Standard || map.bump == 0.0f)
            continue;
        const Texture& tex = valuesOf(map);
        if (tex.width() <= 0 || tex.height() <= 0)
            continue;
        const MapCoordinates at = mapPoint(map, u, v);
        const TextureFootprint area = inPicture(map, f, at);
        const float cover = map.image->coverageAt(at.x, at.y, area);
        if (cover <= 0.0f)
            continue;
        // The differences span half a texel, or half the footprint where it is wider: the relief
        // of what the footprint sees, which flattens where it covers many bumps.
        const float dx = std::max(0.5f / float(tex.width()), 0.25f * (std::fabs(area.dudx) + std::fabs(area.dudy)));
        const float dy = std::max(0.5f / float(tex.height()), 0.25f * (std::fabs(area.dvdx) + std::fabs(area.dvdy)));
        const float slopeX = (valueAt(map, at.x + dx, at.y, area) - valueAt(map, at.x - dx, at.y, area)) / (2.0f * dx);
        const float slopeY = (valueAt(map, at.x, at.y + dy, area) - valueAt(map, at.x, at.y - dy, area)) / (2.0f * dy);
        // The gradients of u and v are rotated as mapPoint rotates the coordinates, which yields
        // the gradients of x and y. The signs turn slopes measured in a mirrored picture back to
        // the surface's direction.
        const float cs = std::cos(map.rotationRadians), sn = std::sin(map.rotationRadians);
        const float width = std::max(1e-6f, map.tileWidthMeters), height = std::max(1e-6f, map.tileHeightMeters);
        // How x and y (tiles) change across the surface.
        const Vec3 gx = (gu * cs + gv * sn) * (at.signX / width);
        const Vec3 gy = (gv * cs - gu * sn) * (at.signY / height);
        // The height scales with the tile width for both slopes, so a picture has one relief
        // height even on tiles that are not square. A 2 m wide tile with bump 1 and full cover
        // puts white 0.02 m above black.
        const float metres = kBumpHeightPerTile * std::clamp(map.bump, -5.0f, 5.0f) * width * cover;
        grad += (gx * slopeX + gy * slopeY) * metres;
        bumped = true;
    }
    if (bumped)
        n = normalize(n - grad);
    // Normal maps: the picture's normal in the frame of the map's own x and y on the surface.
    for (const ColorMap& map : m.colorMaps) {
        if (!map.image || map.kind != MapKind::Normal)
            continue;
        const MapCoordinates at = mapPoint(map, u, v);
        const TextureFootprint area = inPicture(map, f, at);
        const float cover = map.image->coverageAt(at.x, at.y, area);
        if (cover <= 0.0f)
            continue;
        const Rgb c = map.image->lookup(at.x, at.y, area);
        const float cs = std::cos(map.rotationRadians), sn = std::sin(map.rotationRadians);
        const Vec3 alongX = (frame.dpdu * cs + frame.dpdv * sn) * at.signX;
        const Vec3 alongY = (frame.dpdv * cs - frame.dpdu * sn) * at.signY;
        Vec3 t = alongX - n * dot(n, alongX);
        // The picture's x direction has no usable part in the plane of the current normal, so
        // there is no tangent to tilt along and the map is left out.
        if (!(dot(t, t) > 1e-20f))
            continue;
        t = normalize(t);
        Vec3 b = cross(n, t);
        // Mirroring one axis, or a left-handed frame, makes the cross product point against the
        // picture's y. Flipping b keeps green tilting along that y.
        if (dot(b, alongY) < 0.0f)
            b = -b;
        const float k = std::clamp(map.normalStrength, -5.0f, 5.0f) * cover * (map.invertChannels ? -1.0f : 1.0f);
        // Maps 0..1 to -1..1, so 0.5 means no tilt. The floor on nz keeps the result on the side
        // of n. With k = 1, the colour (0.75, 0.5, 1) gives (0.5, 0, 1), a tilt of about 27
        // degrees along t.
        const float nx = 2.0f * c.r - 1.0f, ny = 2.0f * c.g - 1.0f, nz = std::max(0.01f, 2.0f * c.b - 1.0f);
        n = normalize(t * (k * nx) + b * (k * ny) + n * nz);
    }
    return keepOutside(n, ng);
}

}  // namespace kycore
