// The Cornell box of the kernel's benchmarks: a 2 m room (white floor, ceiling and back wall,
// red left wall, green right wall, open towards the camera) with a finely tessellated glossy
// blue sphere (so traversal has real work) and a 0.5 m square area light of 2000 lm just below
// the ceiling, seen through a 0.75 rad horizontal field of view from 3.4 m in front of the box.
// bench/cornell_rmse.sh builds the same room in Blender; a change here must be made there too.
// Header-only, for the benchmark programs; no environment (black beyond the opening).
#pragma once

#include "kycore/Camera.h"
#include "kycore/Scene.h"

#include <cmath>
#include <memory>
#include <vector>

namespace cornell {

inline void addQuad(kycore::Mesh& m, kycore::Vec3 a, kycore::Vec3 b, kycore::Vec3 c, kycore::Vec3 d, uint32_t mat)
{
    const uint32_t base = uint32_t(m.positions.size());
    m.positions.insert(m.positions.end(), {a, b, c, d});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    m.faceMaterials.insert(m.faceMaterials.end(), {mat, mat});
}

// A latitude-longitude sphere of n rings and 2n segments with smooth vertex normals.
inline kycore::Mesh tessellatedSphere(kycore::Vec3 c, float r, int n, uint32_t mat)
{
    using kycore::kPi;
    kycore::Mesh m;
    m.material = mat;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= 2 * n; ++j) {
            const float th = kPi * float(i) / float(n), ph = kPi * float(j) / float(n);
            const kycore::Vec3 d(std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th));
            m.positions.push_back(c + d * r);
            m.normals.push_back(d);
        }
    const uint32_t row = uint32_t(2 * n + 1);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 2 * n; ++j) {
            const uint32_t a = uint32_t(i) * row + uint32_t(j);
            m.indices.insert(m.indices.end(), {a, a + row, a + 1, a + 1, a + row, a + row + 1});
        }
    return m;
}

// The room and the sphere without a light, not yet committed; rawMeshes receives both as
// triangles (for raw Embree).
inline std::shared_ptr<kycore::Scene> cornellRoom(std::vector<kycore::Mesh>& rawMeshes)
{
    using namespace kycore;
    auto scene = std::make_shared<Scene>();
    Material white, red, green, glossy;
    white.baseColor = Rgb(0.73f);
    red.baseColor = Rgb(0.65f, 0.05f, 0.05f);
    green.baseColor = Rgb(0.12f, 0.45f, 0.15f);
    glossy.baseColor = Rgb(0.2f, 0.2f, 0.6f);
    glossy.reflectionIntensity = 0.6f;
    glossy.reflectionSharpness = 0.8f;
    const uint32_t w = scene->addMaterial(white), r = scene->addMaterial(red), g = scene->addMaterial(green),
                   s = scene->addMaterial(glossy);
    Mesh room;
    addQuad(room, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, w);        // floor
    addQuad(room, {-1, -1, 2}, {-1, 1, 2}, {1, 1, 2}, {1, -1, 2}, w);        // ceiling
    addQuad(room, {-1, 1, 0}, {1, 1, 0}, {1, 1, 2}, {-1, 1, 2}, w);          // back
    addQuad(room, {-1, -1, 0}, {-1, 1, 0}, {-1, 1, 2}, {-1, -1, 2}, r);      // left
    addQuad(room, {1, -1, 0}, {1, -1, 2}, {1, 1, 2}, {1, 1, 0}, g);          // right
    rawMeshes.push_back(room);
    scene->addInstance(scene->addMesh(room), Transform());
    Mesh ball = tessellatedSphere({0.35f, 0.3f, 0.45f}, 0.45f, 200, s);
    rawMeshes.push_back(ball);
    scene->addInstance(scene->addMesh(ball), Transform());
    return scene;
}

// The committed scene with its area light; rawMeshes as for cornellRoom.
inline std::shared_ptr<kycore::Scene> cornellBox(std::vector<kycore::Mesh>& rawMeshes)
{
    using namespace kycore;
    auto scene = cornellRoom(rawMeshes);
    Light l;
    l.kind = LightKind::Area;
    l.position = {-0.25f, -0.25f, 1.99f};
    l.edgeU = {0, 0.5f, 0};
    l.edgeV = {0.5f, 0, 0};
    l.fluxLumens = 2000.0f;
    scene->addLight(l);
    scene->commit();
    return scene;
}

inline kycore::Camera boxCamera()
{
    kycore::Camera c;
    c.position = {0, -3.4f, 1};
    c.target = {0, 0, 1};
    c.fieldOfViewRadians = 0.75f;
    return c;
}

}  // namespace cornell
