// Many emitters: the Cornell box lit by one area light against the same box lit by 256 area
// lights tiling the same patch of the ceiling with the same flux, one visible point light
// against 256 (their bulbs seen by the camera), a glowing luminaire placed
// 256 times (instanced) against its 256 baked copies, and the time to build a displaced
// surface. Prints absolute figures next to ratios that hold across machines.
#include "CornellBox.h"
#include "kycore/Film.h"
#include "kycore/Session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace kycore;

namespace {

double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

using cornell::addQuad;

// The room and ball of the kernel's benchmark; the light is added by the caller.
std::shared_ptr<Scene> room()
{
    std::vector<Mesh> unused;
    return cornell::cornellRoom(unused);
}

// n x n area lights tiling the ceiling patch of the one-light box, 2000 lm in all.
std::shared_ptr<Scene> litRoom(int n)
{
    auto scene = room();
    const float side = 0.5f / float(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            Light l;
            l.kind = LightKind::Area;
            l.position = {-0.25f + side * float(j), -0.25f + side * float(i), 1.99f};
            l.edgeU = {0, side, 0};
            l.edgeV = {side, 0, 0};
            l.fluxLumens = 2000.0f / float(n * n);
            scene->addLight(l);
        }
    scene->commit();
    return scene;
}

// n x n visible point lights just under the ceiling, 2000 lm in all: camera rays see their bulbs.
std::shared_ptr<Scene> bulbRoom(int n)
{
    auto scene = room();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            Light l;
            l.position = {-0.8f + 1.6f * (float(j) + 0.5f) / float(n), -0.8f + 1.6f * (float(i) + 0.5f) / float(n), 1.9f};
            l.fluxLumens = 2000.0f / float(n * n);
            l.visible = true;
            scene->addLight(l);
        }
    scene->commit();
    return scene;
}

// A luminaire (a glowing panel of 32 triangles) 16 x 16 times under the ceiling, instanced or baked.
std::shared_ptr<Scene> glowRoom(bool instanced)
{
    auto scene = room();
    Material glow;
    glow.baseColor = Rgb(1.0f);
    glow.glow = 0.12f;
    const uint32_t g = scene->addMaterial(glow);
    Mesh panel;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const float x = -0.05f + 0.025f * float(j), y = -0.05f + 0.025f * float(i);
            addQuad(panel, {x, y, 0}, {x, y + 0.025f, 0}, {x + 0.025f, y + 0.025f, 0}, {x + 0.025f, y, 0}, g);
        }
    const uint32_t mesh = instanced ? scene->addMesh(panel) : 0;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            const Transform t = Transform::translation({-0.9f + 0.12f * float(j), -0.9f + 0.12f * float(i), 1.98f});
            if (instanced) {
                scene->addInstance(mesh, t);
            } else {
                Mesh baked = panel;
                for (Vec3& p : baked.positions)
                    p = t.point(p);
                scene->addInstance(scene->addMesh(std::move(baked)), Transform());
            }
        }
    scene->commit();
    return scene;
}

double msPerPass(std::shared_ptr<const Scene> scene, Engine engine, int w, int h, int passes)
{
    auto film = std::make_shared<Film>(w, h, 1);
    SessionSetup setup;
    setup.scene = scene;
    setup.camera = cornell::boxCamera();
    setup.image.width = w;
    setup.image.height = h;
    setup.settings.engine = engine;
    setup.settings.maxThreads = 4;
    setup.film = film;
    setup.stopAtPass = passes + 1;
    double start = 0, seconds = 0;
    setup.notify = [&](const RenderProgress& p) {
        if (p.kind == ProgressPassEnd && p.pass == 1)
            start = nowSeconds();
        if (p.kind == ProgressPassEnd && p.pass == passes + 1)
            seconds = nowSeconds() - start;
        return 1;
    };
    Session session(std::move(setup));
    session.start();
    session.wait();
    return 1000.0 * seconds / passes;
}

}  // namespace

int main()
{
    const int rounds = 5, w = 320, h = 240, passes = 8;
    std::printf("bench_lights: %dx%d, 4 threads, medians of %d rounds\n", w, h, rounds);
    const auto one = litRoom(1), many = litRoom(16);
    for (Engine engine : {Engine::PathTracer, Engine::Standard}) {
        std::vector<double> a, b, ratio;
        for (int i = 0; i < rounds; ++i) {
            a.push_back(msPerPass(one, engine, w, h, passes));
            b.push_back(msPerPass(many, engine, w, h, passes));
            ratio.push_back(b.back() / a.back());
        }
        std::printf("  %s: 1 area light %.2f ms/pass, 256 area lights %.2f ms/pass, ratio %.2f%s\n",
                    engine == Engine::PathTracer ? "path tracer" : "Standard", median(a), median(b), median(ratio),
                    engine == Engine::Standard ? " (every light at every point)" : " (target <= 1.3)");
    }

    const auto oneBulb = bulbRoom(1), manyBulbs = bulbRoom(16);
    std::vector<double> b1, b256, br;
    for (int i = 0; i < rounds; ++i) {
        b1.push_back(msPerPass(oneBulb, Engine::PathTracer, w, h, passes));
        b256.push_back(msPerPass(manyBulbs, Engine::PathTracer, w, h, passes));
        br.push_back(b256.back() / b1.back());
    }
    std::printf("  path tracer: 1 visible point light %.2f ms/pass, 256 visible point lights %.2f ms/pass, ratio %.2f\n",
                median(b1), median(b256), median(br));

    const auto instanced = glowRoom(true), baked = glowRoom(false);
    std::vector<double> gi, gb, gr;
    for (int i = 0; i < rounds; ++i) {
        gi.push_back(msPerPass(instanced, Engine::PathTracer, w, h, passes));
        gb.push_back(msPerPass(baked, Engine::PathTracer, w, h, passes));
        gr.push_back(gi.back() / gb.back());
    }
    std::printf("  256 glowing luminaires of 32 triangles: instanced %.2f ms/pass, baked %.2f ms/pass, ratio %.2f\n",
                median(gi), median(gb), median(gr));

    // Building a displaced surface: a 2 m square diced to 2 mm facets (limited to 2 million triangles).
    std::vector<double> build, perTriangle;
    uint64_t triangles = 0;
    for (int i = 0; i < 3; ++i) {
        Scene scene;
        auto tex = std::make_shared<Texture>();
        tex->width = tex->height = 64;
        for (int k = 0; k < 64 * 64; ++k)
            tex->pixels.push_back(Rgb(float((k * 37) % 101) / 100.0f));
        Material m;
        m.displacement.map.image = tex;
        m.displacement.heightMeters = 0.01f;
        m.displacement.facetSizeMeters = 0.002f;
        Mesh plane;
        addQuad(plane, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, scene.addMaterial(m));
        scene.addInstance(scene.addMesh(std::move(plane)), Transform());
        const double t0 = nowSeconds();
        scene.commit();
        build.push_back(1000.0 * (nowSeconds() - t0));
        triangles = scene.meshes()[0].triangleCount();
        perTriangle.push_back(1e6 * (nowSeconds() - t0) / double(triangles));
    }
    std::printf("  displaced 2 m square at 2 mm facets: %llu triangles, scene built in %.0f ms (%.2f us per triangle)\n",
                (unsigned long long)triangles, median(build), median(perTriangle));
    return 0;
}
