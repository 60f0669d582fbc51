// The glowing triangles of one placement (baked or instanced) as one emitter: its triangle is
// chosen for a point by a light tree of its own over the mesh's glowing faces (in the mesh's
// space, shared by the mesh's placements) or, for a few faces, by area times luminance; a point
// of the triangle is then drawn by the solid angle it covers where it looks large from there and
// by area where it looks small (or by area alone). Both sides glow.
#pragma once

#include "kycore/RenderSettings.h"
#include "kycore/Scene.h"
#include "lights/EmitterSample.h"
#include "lights/LightTree.h"

#include <memory>
#include <vector>

namespace kycore {

class GlowEmitter {
public:
    static constexpr bool kPointLike = false;

    // An emitter for every placement that glows (and has glowing faces), in the order of the
    // placements.
    static std::vector<GlowEmitter> placements(const Scene& scene, LightSelection selection, EmitterSampling sampling);

    bool sample(const Vec3& p, float u1, float u2, LightSample& out) const;
    // face: the placement's triangle hit.
    float pdf(const Vec3& p, const Vec3& wi, float t, uint32_t face) const;
    LightBounds bounds() const;
    float power() const { return m_power; }
    // From a triangle chosen by area times luminance, a uniform point of it, by the cosine about
    // either side's normal.
    bool emit(float pick, float u1, float u2, float u3, float u4, EmittedRay& out) const;
    int channel() const { return m_channel; }

    uint32_t instance() const { return m_instance; }
    // The face of the placement's mesh glows.
    bool hasFace(uint32_t face) const;

    // A glowing triangle in world space: a corner, its two edges from there and their cross
    // product (twice the area along the normal).
    struct WorldTriangle {
        Vec3 p0, e1, e2, n;
    };
    // The glowing triangles of a mesh under one material assignment, shared by its placements.
    struct Table {
        std::vector<uint32_t> faces;   // glowing faces with some luminance
        std::vector<Rgb> radiance;     // cd/m^2, per listed face
        std::vector<uint8_t> channel;  // per listed face
        std::vector<float> prob;       // chance of each listed face: object area x luminance
        std::vector<float> cdf;
        std::vector<int> slot;         // by face: its place in faces, or -1
        LightTree tree;                // over the listed faces in the mesh's space, when many
    };

private:
    GlowEmitter() = default;
    // The world-space triangle of face of the placement.
    WorldTriangle worldTriangle(uint32_t face) const;
    // The world-space triangle of the listed face slot (kept, or made anew for placements
    // beyond the kept budget).
    WorldTriangle triangle(size_t slot) const;
    // The chance of the listed face slot, seen from p.
    float faceProbability(int slot, const Vec3& p) const;
    // Solid-angle density (without the face's choice) with which a point p reaches the
    // triangle, or the area density of a point seen at distance t with cosine cosL, as the
    // strategy sample() chooses at p would have it.
    float trianglePdf(const WorldTriangle& tri, const Vec3& p, float t, float cosL) const;

    std::shared_ptr<const Table> m_table;
    const Scene* m_scene = nullptr;
    uint32_t m_instance = 0;
    Transform m_toObject;                   // world to the mesh's space, for the table's tree
    std::vector<WorldTriangle> m_triangles; // its listed faces in world space, or empty
    float m_power = 0.0f;
    int m_channel = 0;
    bool m_perPoint = true;
};

}  // namespace kycore
