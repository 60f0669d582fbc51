// The Cornell box of the kernel's benchmarks: a 2 m room (white floor, ceiling and back wall,
// red left wall, green right wall, open towards the camera) with a finely tessellated glossy
// blue sphere (so traversal has real work) and a 0.5 m square area light of 2000 lm just below
// the ceiling, seen through a 0.75 rad horizontal field of view from 3.4 m in front of the box.
// bench/cornell_rmse.sh builds the same room in Blender; a change here must be made there too.
// Header-only, for the benchmark programs; no environment (black beyond the opening).
#pragma once

#include "kycore/Camera.h"
#include "kycore/Film.h"
#include "kycore/Scene.h"
#include "kycore/Session.h"

#include <cmath>
#include <memory>
#include <vector>

namespace cornell {

// Clear glass (refractive index 1.5), as the benchmarks' windows and balls use it.
inline kycore::Material clearGlass()
{
    kycore::Material glass;
    glass.baseColor = kycore::Rgb(1.0f);
    glass.transparency = 1.0f;
    glass.ior = 1.5f;
    return glass;
}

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

// A render of `scene` through boxCamera() into all of `film` with `engine` on 4 threads, up to
// pass `stopAtPass`.
inline kycore::SessionSetup boxSession(std::shared_ptr<const kycore::Scene> scene, std::shared_ptr<kycore::Film> film,
                                       kycore::Engine engine, int stopAtPass)
{
    kycore::SessionSetup setup;
    setup.scene = std::move(scene);
    setup.camera = boxCamera();
    setup.image.width = film->width();
    setup.image.height = film->height();
    setup.settings.engine = engine;
    setup.settings.maxThreads = 4;
    setup.film = std::move(film);
    setup.stopAtPass = stopAtPass;
    return setup;
}

}  // namespace cornell

namespace cornell {

// An axis-aligned block of Lambert material mat from lo to hi, turned by angle about its
// vertical centre line (five faces; it stands on the floor).
inline void addBlock(kycore::Mesh& m, kycore::Vec3 lo, kycore::Vec3 hi, float angle, uint32_t mat)
{
    using kycore::Vec3;
    const Vec3 c = (lo + hi) * 0.5f;
    const float ca = std::cos(angle), sa = std::sin(angle);
    auto at = [&](float x, float y, float z) {
        const float dx = x - c.x, dy = y - c.y;
        return Vec3(c.x + ca * dx - sa * dy, c.y + sa * dx + ca * dy, z);
    };
    const Vec3 b0 = at(lo.x, lo.y, lo.z), b1 = at(hi.x, lo.y, lo.z), b2 = at(hi.x, hi.y, lo.z), b3 = at(lo.x, hi.y, lo.z);
    const Vec3 t0 = at(lo.x, lo.y, hi.z), t1 = at(hi.x, lo.y, hi.z), t2 = at(hi.x, hi.y, hi.z), t3 = at(lo.x, hi.y, hi.z);
    addQuad(m, t0, t1, t2, t3, mat);  // top
    addQuad(m, b0, b1, t1, t0, mat);
    addQuad(m, b1, b2, t2, t1, mat);
    addQuad(m, b2, b3, t3, t2, mat);
    addQuad(m, b3, b0, t0, t3, mat);
}

// The classic box as a model brings it: Lambert walls and two blocks, lit by a glowing panel
// (two triangles of an emitting material) 0.1 mm under the ceiling; drop lowers the panel by so
// many metres. The panel gives about 2000 lm downwards.
inline std::shared_ptr<kycore::Scene> cornellGlowBox(float drop = 0.0f)
{
    using namespace kycore;
    auto scene = std::make_shared<Scene>();
    Material white, red, green, panel;
    white.baseColor = Rgb(0.73f);
    red.baseColor = Rgb(0.63f, 0.065f, 0.05f);
    green.baseColor = Rgb(0.14f, 0.45f, 0.091f);
    panel.baseColor = Rgb(1.0f, 0.72f, 0.25f) * (1.0f / Rgb(1.0f, 0.72f, 0.25f).luminance());
    const float side = 0.5f, luminance = 2000.0f / (kPi * side * side);
    panel.glow = std::pow(luminance / 200000.0f, 0.25f);
    const uint32_t w = scene->addMaterial(white), r = scene->addMaterial(red), g = scene->addMaterial(green),
                   l = scene->addMaterial(panel);
    Mesh room;
    addQuad(room, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, w);
    addQuad(room, {-1, -1, 2}, {-1, 1, 2}, {1, 1, 2}, {1, -1, 2}, w);
    addQuad(room, {-1, 1, 0}, {1, 1, 0}, {1, 1, 2}, {-1, 1, 2}, w);
    addQuad(room, {-1, -1, 0}, {-1, 1, 0}, {-1, 1, 2}, {-1, -1, 2}, r);
    addQuad(room, {1, -1, 0}, {1, -1, 2}, {1, 1, 2}, {1, 1, 0}, g);
    addBlock(room, {0.05f, -0.65f, 0}, {0.65f, -0.05f, 0.6f}, -0.3f, w);
    addBlock(room, {-0.7f, -0.1f, 0}, {-0.1f, 0.5f, 1.2f}, 0.3f, w);
    scene->addInstance(scene->addMesh(room), Transform());
    Mesh light;
    const float z = 2.0f - 1e-4f - drop, h = 0.5f * side;
    addQuad(light, {-h, -h, z}, {-h, h, z}, {h, h, z}, {h, -h, z}, l);
    scene->addInstance(scene->addMesh(light), Transform());
    scene->commit();
    return scene;
}

}  // namespace cornell
