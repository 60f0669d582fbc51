// Many emitters: the Cornell box lit by one area light against the same box lit by 256 area
// lights tiling the same patch of the ceiling with the same flux, one visible point light
// against 256 (their bulbs seen by the camera), a glowing luminaire placed
// 256 times (instanced) against its 256 baked copies, a building of rooms with hundreds of
// lamps rendered for equal time with the light tree and with choice by power alone (RMSE
// against a long reference), and the time to build a displaced surface. Prints absolute
// figures next to ratios that hold across machines.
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

// A storey of rx x ry rooms of 4 x 4 x 3 m (floor, ceiling, walls between them with a door
// each way), floors storeys stacked; per room lampsPerRoom lamps under the ceiling: area
// lights facing down, points, spots aimed down and a glowing panel (instanced). Lit rooms are
// mostly hidden from each other: what a point receives comes from its own room's lamps.
std::shared_ptr<Scene> building(int floors, int rx, int ry, int lampsPerRoom)
{
    auto scene = std::make_shared<Scene>();
    Material plaster, wood, glow;
    plaster.baseColor = Rgb(0.7f);
    wood.baseColor = Rgb(0.45f, 0.3f, 0.2f);
    glow.baseColor = Rgb(1.0f);
    glow.glow = 0.22f;
    const uint32_t wall = scene->addMaterial(plaster), floorMat = scene->addMaterial(wood), lamp = scene->addMaterial(glow);
    const float size = 4.0f, height = 3.0f, door = 0.5f, doorHeight = 2.1f;
    Mesh shell;
    // A wall from (x0, y0) to (x1, y1) on storey base z, both faces, with a centred door.
    auto wallWithDoor = [&](Vec3 a, Vec3 b, float z) {
        const Vec3 along = b - a, mid = (a + b) * 0.5f, half = normalize(along) * door;
        const Vec3 up(0, 0, 1);
        auto slab = [&](Vec3 p, Vec3 q, float z0, float z1) {
            addQuad(shell, p + up * z0, q + up * z0, q + up * z1, p + up * z1, wall);
            addQuad(shell, q + up * z0, p + up * z0, p + up * z1, q + up * z1, wall);
        };
        slab(a, mid - half, z, z + height);
        slab(mid + half, b, z, z + height);
        slab(mid - half, mid + half, z + doorHeight, z + height);
    };
    const float w = size * float(rx), d = size * float(ry);
    for (int f = 0; f < floors; ++f) {
        const float z = height * float(f);
        addQuad(shell, {0, 0, z}, {w, 0, z}, {w, d, z}, {0, d, z}, floorMat);                        // floor, up
        addQuad(shell, {0, 0, z + height}, {0, d, z + height}, {w, d, z + height}, {w, 0, z + height}, wall);  // ceiling, down
        for (int i = 0; i <= rx; ++i)
            for (int j = 0; j < ry; ++j)
                wallWithDoor({size * float(i), size * float(j), 0}, {size * float(i), size * float(j + 1), 0}, z);
        for (int j = 0; j <= ry; ++j)
            for (int i = 0; i < rx; ++i)
                wallWithDoor({size * float(i), size * float(j), 0}, {size * float(i + 1), size * float(j), 0}, z);
    }
    shell.material = wall;
    scene->addInstance(scene->addMesh(std::move(shell)), Transform());
    Mesh panel;
    addQuad(panel, {-0.3f, -0.3f, 0}, {-0.3f, 0.3f, 0}, {0.3f, 0.3f, 0}, {0.3f, -0.3f, 0}, lamp);
    const uint32_t luminaire = scene->addMesh(std::move(panel));
    uint32_t hash = 12345;
    auto next = [&] {
        hash = hash * 1664525u + 1013904223u;
        return float(hash >> 8) / 16777216.0f;
    };
    for (int f = 0; f < floors; ++f)
        for (int i = 0; i < rx; ++i)
            for (int j = 0; j < ry; ++j) {
                const Vec3 corner(size * float(i), size * float(j), height * float(f));
                for (int k = 0; k < lampsPerRoom; ++k) {
                    const Vec3 at = corner + Vec3(0.6f + 2.8f * next(), 0.6f + 2.8f * next(), height - 0.05f);
                    Light l;
                    l.fluxLumens = 300.0f + 600.0f * next();
                    switch (k % 4) {
                    case 0:
                        l.kind = LightKind::Area;
                        l.position = at;
                        l.edgeU = {0, 0.3f, 0};
                        l.edgeV = {0.3f, 0, 0};
                        scene->addLight(l);
                        break;
                    case 1:
                        l.position = at - Vec3(0, 0, 0.3f);
                        scene->addLight(l);
                        break;
                    case 2:
                        l.kind = LightKind::Spot;
                        l.position = at;
                        l.direction = normalize(Vec3(next() - 0.5f, next() - 0.5f, -2.0f));
                        l.beamAngleRadians = 1.0f;
                        scene->addLight(l);
                        break;
                    default:
                        scene->addInstance(luminaire, Transform::translation(at));
                        break;
                    }
                }
            }
    scene->commit();
    return scene;
}

Camera buildingCamera()
{
    // In the second room of the ground floor, looking through the open door into the next.
    Camera c;
    c.position = {4.5f, 0.6f, 1.6f};
    c.target = {7.5f, 3.0f, 1.0f};
    c.fieldOfViewRadians = 1.3f;
    return c;
}

struct TimedRender {
    std::shared_ptr<Film> film;
    int passes = 0;
    double msPerPass = 0.0;
};

// Renders with the path tracer until seconds have passed (or maxPasses are done).
TimedRender renderFor(std::shared_ptr<const Scene> scene, const Camera& camera, LightSelection selection, int w, int h,
                      double seconds, int maxPasses, uint32_t seed = 0)
{
    TimedRender r;
    r.film = std::make_shared<Film>(w, h, 1);
    SessionSetup setup;
    setup.scene = std::move(scene);
    setup.camera = camera;
    setup.image.width = w;
    setup.image.height = h;
    setup.settings.maxThreads = 4;
    setup.settings.maxBounces = 4;
    setup.settings.lightSelection = selection;
    setup.settings.seed = seed;
    setup.film = r.film;
    setup.stopAtPass = maxPasses;
    double start = 0.0;
    setup.notify = [&](const RenderProgress& p) {
        if (p.kind == ProgressBegin)
            start = nowSeconds();
        if (p.kind == ProgressPassEnd) {
            r.passes = p.pass;
            r.msPerPass = 1000.0 * (nowSeconds() - start) / p.pass;
            if (nowSeconds() - start >= seconds)
                return 0;
        }
        return 1;
    };
    Session session(std::move(setup));
    session.start();
    session.wait();
    return r;
}

double relativeRmse(const Film& a, const Film& reference)
{
    ChannelMultipliers m;
    m.fill(1.0f);
    double err = 0.0, sum = 0.0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const double v = a.combined(x, y, m).luminance(), r = reference.combined(x, y, m).luminance();
            err += (v - r) * (v - r);
            sum += r;
        }
    const double n = double(a.width()) * a.height();
    return std::sqrt(err / n) / std::max(sum / n, 1e-9);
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

// Milliseconds per pass of two scenes rendered one right after the other, rounds times: the
// medians of each and of the ratios b / a.
struct PairedTiming {
    double a = 0.0, b = 0.0, ratio = 0.0;
};

PairedTiming timePair(const std::shared_ptr<const Scene>& sceneA, const std::shared_ptr<const Scene>& sceneB, Engine engine,
                      int w, int h, int passes, int rounds)
{
    std::vector<double> a, b, ratio;
    for (int i = 0; i < rounds; ++i) {
        a.push_back(msPerPass(sceneA, engine, w, h, passes));
        b.push_back(msPerPass(sceneB, engine, w, h, passes));
        ratio.push_back(b.back() / a.back());
    }
    return {median(a), median(b), median(ratio)};
}

}  // namespace

int main()
{
    const int rounds = 5, w = 320, h = 240, passes = 8;
    std::printf("bench_lights: %dx%d, 4 threads, medians of %d rounds\n", w, h, rounds);
    const auto one = litRoom(1), many = litRoom(16);
    for (Engine engine : {Engine::PathTracer, Engine::Standard}) {
        const PairedTiming t = timePair(one, many, engine, w, h, passes, rounds);
        std::printf("  %s: 1 area light %.2f ms/pass, 256 area lights %.2f ms/pass, ratio %.2f%s\n",
                    engine == Engine::PathTracer ? "path tracer" : "Standard", t.a, t.b, t.ratio,
                    engine == Engine::Standard ? " (every light at every point)" : " (target <= 1.3)");
    }

    const PairedTiming bulbs = timePair(bulbRoom(1), bulbRoom(16), Engine::PathTracer, w, h, passes, rounds);
    std::printf("  path tracer: 1 visible point light %.2f ms/pass, 256 visible point lights %.2f ms/pass, ratio %.2f\n",
                bulbs.a, bulbs.b, bulbs.ratio);

    // Baked first, as the ratio is instanced over baked.
    const PairedTiming glow = timePair(glowRoom(false), glowRoom(true), Engine::PathTracer, w, h, passes, rounds);
    std::printf("  256 glowing luminaires of 32 triangles: instanced %.2f ms/pass, baked %.2f ms/pass, ratio %.2f\n",
                glow.b, glow.a, glow.ratio);

    // A building of rooms: equal-time error of the light tree against choice by power alone.
    {
        const int bw = 160, bh = 120;
        const double budget = 1.0;
        for (int lampsPerRoom : {6, 12}) {
            const auto house = building(2, 4, 4, lampsPerRoom);
            const int lamps = 2 * 4 * 4 * lampsPerRoom;
            const Camera cam = buildingCamera();
            // Its own sample pattern, so that no render shares passes with it.
            const TimedRender reference = renderFor(house, cam, LightSelection::Tree, bw, bh, 60.0, 2048, 7u);
            std::vector<double> et, ep, er, mt, mp, mr;
            for (int i = 0; i < 3; ++i) {
                const TimedRender t = renderFor(house, cam, LightSelection::Tree, bw, bh, budget, 100000);
                const TimedRender p = renderFor(house, cam, LightSelection::Power, bw, bh, budget, 100000);
                et.push_back(relativeRmse(*t.film, *reference.film));
                ep.push_back(relativeRmse(*p.film, *reference.film));
                er.push_back(et.back() / ep.back());
                mt.push_back(t.msPerPass);
                mp.push_back(p.msPerPass);
                mr.push_back(mt.back() / mp.back());
            }
            std::printf("  building, 2 storeys of 16 rooms, %d lamps, %dx%d, %.1f s each (reference %d passes):\n"
                        "    relative RMSE light tree %.4f, power alone %.4f, ratio %.2f (equal time; below 1 is better)\n"
                        "    light tree %.2f ms/pass, power alone %.2f ms/pass, ratio %.2f; time to equal error ratio %.2f\n",
                        lamps, bw, bh, budget, reference.passes, median(et), median(ep), median(er), median(mt), median(mp),
                        median(mr), median(er) * median(er));
        }
    }

    // Building a displaced surface: a 2 m square diced to 2 mm facets (limited to 2 million triangles).
    std::vector<double> build, perTriangle;
    uint64_t triangles = 0;
    for (int i = 0; i < 3; ++i) {
        Scene scene;
        TextureTexels tex;
        tex.width = tex.height = 64;
        for (int k = 0; k < 64 * 64; ++k)
            tex.pixels.push_back(Rgb(float((k * 37) % 101) / 100.0f));
        Material m;
        m.displacement.map.image = Texture::make(tex);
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
