// Small scenes and a synchronous render helper for the kernel's tests.
#pragma once

#include "kycore/ConstantEnvironment.h"
#include "kycore/Session.h"

#include <memory>
#include <vector>

namespace kytest {

using namespace kycore;

// A sphere of the given albedo at the origin.
inline std::shared_ptr<Scene> sphereScene(float albedo, std::shared_ptr<const Environment> env)
{
    auto scene = std::make_shared<Scene>();
    Material m;
    m.baseColor = Rgb(albedo);
    const uint32_t mat = scene->addMaterial(m);
    Mesh mesh;
    mesh.spheres.push_back({Vec3(0, 0, 0), 1.0f, mat});
    scene->addInstance(scene->addMesh(std::move(mesh)), Transform());
    scene->setEnvironment(std::move(env));
    return scene;
}

// A square diffuse floor of half-size s at z = 0, facing up.
inline Mesh floorMesh(float s, uint32_t material)
{
    Mesh mesh;
    mesh.positions = {{-s, -s, 0}, {s, -s, 0}, {s, s, 0}, {-s, s, 0}};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    mesh.material = material;
    return mesh;
}

inline Camera lookAt(const Vec3& from, const Vec3& to, float fov, const Vec3& up = {0, 0, 1})
{
    Camera c;
    c.position = from;
    c.target = to;
    c.up = up;
    c.fieldOfViewRadians = fov;
    return c;
}

struct RenderRun {
    std::shared_ptr<Film> film;
    std::vector<RenderProgress> progress;
    uint64_t rays = 0;
};

// Renders synchronously; answer(p) decides the answer to each notification.
inline RenderRun render(std::shared_ptr<const Scene> scene, const Camera& camera, int w, int h,
                        RenderSettings settings, int passes, std::shared_ptr<Film> film = nullptr,
                        std::function<int(const RenderProgress&)> answer = nullptr, int channels = 1)
{
    RenderRun run;
    run.film = film ? film : std::make_shared<Film>(w, h, channels);
    SessionSetup setup;
    setup.scene = std::move(scene);
    setup.camera = camera;
    setup.image.width = w;
    setup.image.height = h;
    setup.settings = settings;
    setup.film = run.film;
    setup.stopAtPass = passes;
    setup.notify = [&run, answer](const RenderProgress& p) {
        run.progress.push_back(p);
        return answer ? answer(p) : 1;
    };
    Session session(std::move(setup));
    session.start();
    session.wait();
    run.rays = session.raysCast();
    return run;
}

inline ChannelMultipliers unitMultipliers()
{
    ChannelMultipliers m;
    m.fill(1.0f);
    return m;
}

// Mean combined luminance over a centred window of the film.
inline double centreLuminance(const Film& film, int half)
{
    double s = 0.0;
    int n = 0;
    const auto mult = unitMultipliers();
    for (int y = film.height() / 2 - half; y < film.height() / 2 + half; ++y)
        for (int x = film.width() / 2 - half; x < film.width() / 2 + half; ++x) {
            s += film.combined(x, y, mult).luminance();
            ++n;
        }
    return s / n;
}

}  // namespace kytest
