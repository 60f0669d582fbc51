// What image maps give a surface point: its colour, whether it is there (cut-outs), the
// reflection, highlight, transparency and transmission channels, and the shading normal that
// bump maps and normal maps tilt. Pure functions of a material and a point in texture
// coordinates (metres); render threads call them per hit. docs/shading.md defines each value.
#pragma once

#include "kycore/Material.h"

namespace kycore {

// How the surface's texture coordinates (u, v in metres) run near a point: the world-space
// change of the point per unit of u and of v. valid is false where they do not vary (a
// degenerate face, a sphere's pole).
struct TextureFrame {
    Vec3 dpdu;
    Vec3 dpdv;
    bool valid = false;
};

// The part of the surface a lookup stands for, in texture coordinates (metres): the two axes of
// the ellipse a ray's footprint covers there, each as the change of u and v from one side to the
// other. All zero: a point.
struct SurfaceFootprint {
    float du1 = 0.0f;
    float dv1 = 0.0f;
    float du2 = 0.0f;
    float dv2 = 0.0f;
    bool coarse = false;  // of a ray after a rough bounce (TextureFootprint::coarse)
};

// A point in a map's picture: x, y in tiles (the picture repeats every unit) and the direction in
// which x and y run there (-1 in mirrored tiles).
struct MapCoordinates {
    float x = 0.0f;
    float y = 0.0f;
    float signX = 1.0f;
    float signY = 1.0f;
};

class MapShading {
public:
    static MapCoordinates mapPoint(const ColorMap& map, float u, float v);
    // The footprint on the surface of a ray of the given width arriving along the unit dir at a
    // surface of unit normal n whose texture coordinates run as the frame says: a circle across
    // the ray, stretched along the surface by 1 / cos of the incidence (at most 16 times).
    // coarse: the ray comes from a rough bounce.
    static SurfaceFootprint footprint(const TextureFrame& frame, const Vec3& n, const Vec3& dir, float widthMeters,
                                      bool coarse = false);
    // The surface footprint in a map's picture (tiles) around the point `at` of it.
    static TextureFootprint inPicture(const ColorMap& map, const SurfaceFootprint& f, const MapCoordinates& at);
    // The base colour after the maps' colour channels, in order; the pictures filtered over the
    // footprint f.
    static Rgb applyColors(const Material& m, const Rgb& base, float u, float v, const SurfaceFootprint& f = {});
    // The probability that the surface is there: the product of the cut-out maps' coverages.
    static float surfaceCoverage(const Material& m, float u, float v, const SurfaceFootprint& f = {});
    // Whether some map does more than colour the surface and cut holes: further channels, a
    // bump or a normal map.
    static bool hasDetail(const Material& m);
    // Whether some map drives the reflection, highlight, transparency or transmitted colour.
    static bool hasChannels(const Material& m);
    // The values the channels give the point, written into `out` (a copy of m): reflection
    // intensity, transparency, highlight tint and the colour of transmitted light. base: the
    // colour after colour maps.
    static void applyChannels(const Material& m, const Rgb& base, float u, float v, Material& out,
                              const SurfaceFootprint& f = {});
    // The shading normal ns tilted by the material's bump maps and normal maps; it stays at least
    // slightly on ng's side (cos >= 0.05). ns and ng are unit and on the same side.
    static Vec3 perturbNormal(const Material& m, float u, float v, const TextureFrame& frame, const Vec3& ns,
                              const Vec3& ng, const SurfaceFootprint& f = {});
    // The surface gradients of u and v (world vectors in the plane normal to n: u changes by
    // dot(gu, d) along a small step d); false where the frame does not span the plane.
    static bool gradients(const TextureFrame& frame, const Vec3& n, Vec3& gu, Vec3& gv);
    // One coordinate t (metres) in tiles of `size` metres; mirrored tiles run backwards.
    static float tiled(float t, float size, bool mirror, float& sign);
};

}  // namespace kycore
