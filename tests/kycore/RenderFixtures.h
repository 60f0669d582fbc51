// Small scenes and a synchronous render helper for the kernel's tests.
#pragma once

#include "kycore/ConstantEnvironment.h"
#include "kycore/Session.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kytest {

using namespace kycore;

// The bytes of a w x h 24-bit BMP file; pixel(x, y) gives {red, green, blue} of each pixel,
// row 0 at the bottom as BMP stores it.
inline std::vector<uint8_t> bmp24(int w, int h, const std::function<std::array<uint8_t, 3>(int, int)>& pixel)
{
    const size_t row = (size_t(w) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> b(54 + row * size_t(h), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + size_t(k)] = uint8_t(v >> (8 * k));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    b[26] = 1;
    b[28] = 24;
    put32(34, uint32_t(row * size_t(h)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::array<uint8_t, 3> rgb = pixel(x, y);
            uint8_t* px = &b[54 + size_t(y) * row + size_t(x) * 3];  // blue, green, red
            px[0] = rgb[2];
            px[1] = rgb[1];
            px[2] = rgb[0];
        }
    return b;
}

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

// The combined luminance of every pixel of the film, row by row.
inline std::vector<double> luminances(const Film& film)
{
    std::vector<double> v;
    const auto mult = unitMultipliers();
    for (int y = 0; y < film.height(); ++y)
        for (int x = 0; x < film.width(); ++x)
            v.push_back(film.combined(x, y, mult).luminance());
    return v;
}

inline double mean(const std::vector<double>& v)
{
    double s = 0.0;
    for (double x : v)
        s += x;
    return s / double(v.size());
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
