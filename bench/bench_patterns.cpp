// The cost of patterned materials: five spheres on a floor rendered with plain materials, then
// with the same colours as marble, wood, granite, bumps and tiles, then with a floor that cuts
// holes. Prints absolute figures next to the machine-independent ratio to the plain scene.
#include "kycore/ConstantEnvironment.h"
#include "kycore/MaterialGraph.h"
#include "kycore/Session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace kycore;

namespace {

Material leaf(float r, float g, float b)
{
    Material m;
    m.baseColor = Rgb(r, g, b);
    return m;
}

// Builds a graph with a single procedure node whose two children refer to leaves 0 and 1, that is
// a and b. The result starts as a copy of a, so everything outside the graph keeps a's values.
Material procedure(ProcedureType type, const Material& a, const Material& b, float proportion, float scale)
{
    auto g = std::make_shared<MaterialGraph>();
    g->leaves = {a, b};
    ProcedureNode n;
    n.type = type;
    n.child[0] = leafRef(0);
    n.child[1] = leafRef(1);
    n.proportion = n.proportionY = proportion;
    n.scale = Vec3(scale, scale, scale);
    g->procedures = {n};
    Material m = a;
    m.graph = std::move(g);
    return m;
}

// The kinds build on each other: all but Plain start from the Patterned scene, CutOut then
// replaces the floor, Coloured adds colour maps to it, and Mapped adds further channels to
// Coloured's maps.
enum class Kind { Plain, Patterned, CutOut, Coloured, Mapped };

// A 64 x 64 picture of stripes and rings, as a colour map tiled every 0.5 m.
ColorMap mapOf(float tile)
{
    TextureTexels tex;
    tex.width = tex.height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = float(x) - 32.0f, dy = float(y) - 32.0f;
            // Rings around texel (32, 32), one about every 16 texels (2 pi / 0.4). v stays within
            // 0 to 1: at the centre the sine is 0, so v is 0.5 and the texel is mid grey.
            const float v = 0.5f + 0.5f * std::sin(0.4f * std::sqrt(dx * dx + dy * dy));
            tex.pixels.push_back(Rgb(v, 0.5f * v + 0.25f, 1.0f - v));
        }
    ColorMap m;
    m.image = Texture::make(tex);
    m.tileWidthMeters = m.tileHeightMeters = tile;
    return m;
}

std::shared_ptr<Scene> makeScene(Kind kind)
{
    auto scene = std::make_shared<Scene>();
    const Material a = leaf(0.8f, 0.8f, 0.75f), b = leaf(0.2f, 0.15f, 0.1f);
    std::vector<Material> spheres(5, a);
    Material floor = a;
    if (kind != Kind::Plain) {
        spheres[0] = procedure(ProcedureType::Marble, a, b, 0.8f, 0.5f);
        spheres[1] = procedure(ProcedureType::Wood, a, b, 0.5f, 0.08f);
        spheres[2] = procedure(ProcedureType::Granite, a, b, 0.6f, 0.3f);
        spheres[3].bumpCount = 1;
        spheres[3].bumps[0].pattern = BumpPattern::Rubble;
        spheres[4].bumpCount = 1;
        spheres[4].bumps[0].pattern = BumpPattern::Pyramid;
        floor = procedure(ProcedureType::Tile, a, b, 0.93f, 0.4f);
    }
    if (kind == Kind::CutOut) {
        TextureTexels tex;
        tex.width = tex.height = 2;
        tex.pixels.assign(4, Rgb(1.0f));
        // Full coverage on one diagonal and none on the other gives a checkerboard; with the 0.5 m
        // tile below, each texel spans 0.25 m.
        tex.coverage = {1.0f, 0.0f, 0.0f, 1.0f};
        // Starts again from a plain leaf of the same colour as a, which drops the tile procedure:
        // this floor bears the cost of the holes without that of the tiles, while the spheres keep
        // their patterns.
        floor = leaf(0.8f, 0.8f, 0.75f);
        floor.cutouts = true;
        floor.colorMaps[0].image = Texture::make(tex);
        floor.colorMaps[0].tileWidthMeters = floor.colorMaps[0].tileHeightMeters = 0.5f;
        floor.colorMaps[0].colorChannel = false;
        floor.colorMaps[0].transparentMask = true;
    }
    if (kind == Kind::Coloured || kind == Kind::Mapped) {
        // The maps go on top of the procedures and bumps set above, which stay in place.
        for (Material& m : spheres)
            m.colorMaps[0] = mapOf(0.5f);
        floor.colorMaps[0] = mapOf(0.5f);
    }
    if (kind == Kind::Mapped) {
        // Each sphere one more channel of its map; the floor a bump map.
        spheres[0].reflectionSharpness = 0.8f;
        spheres[0].colorMaps[0].specularChannel = true;
        spheres[1].colorMaps[0].specularColorChannel = true;
        spheres[1].reflectionIntensity = 0.5f;
        spheres[2].colorMaps[0].transparencyChannel = true;
        // A second map in slot 1, so the colour map in slot 0 stays; the ring picture's colours
        // are simply read as normals, since only the cost matters here.
        spheres[3].colorMaps[1] = mapOf(0.3f);
        spheres[3].colorMaps[1].kind = MapKind::Normal;
        spheres[4].colorMaps[0].bump = 2.0f;
        floor.colorMaps[0].bump = 2.0f;
    }
    for (int i = 0; i < 5; ++i) {
        Mesh s;
        // Centres at x = -4, -2, 0, 2 and 4 with radius 0.9 leave 0.2 between neighbours and 0.1
        // above the floor. Each sphere is a mesh of its own, so each can have its own material.
        s.spheres.push_back({Vec3(-4.0f + 2.0f * float(i), 0, 1), 0.9f, scene->addMaterial(spheres[size_t(i)])});
        scene->addInstance(scene->addMesh(std::move(s)), Transform());
    }
    Mesh f;
    f.positions = {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}};
    f.indices = {0, 1, 2, 0, 2, 3};
    f.material = scene->addMaterial(floor);
    scene->addInstance(scene->addMesh(std::move(f)), Transform());
    Light l;
    l.kind = LightKind::Point;
    l.position = {3, -6, 8};
    l.fluxLumens = 60000.0f;
    scene->addLight(l);
    scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(150.0f), 0));
    // Comes last, once the materials, instances, light and environment are all in the scene.
    scene->commit();
    return scene;
}

// Wall time of a whole session divided by its passes. The clock also covers constructing and
// starting the session, so that overhead is spread over the passes, and fewer passes would make it
// weigh more.
double secondsPerPass(const std::shared_ptr<Scene>& scene, Engine engine, int passes)
{
    SessionSetup setup;
    setup.scene = scene;
    setup.camera.position = {0, -12, 4};
    setup.camera.target = {0, 0, 0.8f};
    setup.camera.up = {0, 0, 1};
    setup.camera.fieldOfViewRadians = 0.9f;
    setup.image.width = 320;
    setup.image.height = 180;
    setup.settings.engine = engine;
    setup.settings.ambient = AmbientLevel::Off;
    // The same size as the image set above; change both together.
    setup.film = std::make_shared<Film>(320, 180, 1);
    setup.stopAtPass = passes;
    setup.notify = [](const RenderProgress&) { return 1; };
    const auto t0 = std::chrono::steady_clock::now();
    Session session(std::move(setup));
    session.start();
    session.wait();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / passes;
}

// Takes a copy, so sorting leaves the caller's order alone. Needs at least one value; for an even
// count it returns the upper of the two middle ones.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main()
{
    // Built once and shared by both engines and all rounds, so building the scenes never enters
    // the timings.
    const auto plain = makeScene(Kind::Plain), patterned = makeScene(Kind::Patterned), cut = makeScene(Kind::CutOut);
    const auto coloured = makeScene(Kind::Coloured), mapped = makeScene(Kind::Mapped);
    std::printf("bench_patterns: 5 spheres and a floor, 320x180, medians of 5 rounds (each round one run of each)\n");
    for (Engine engine : {Engine::PathTracer, Engine::Standard}) {
        std::vector<double> tp, tq, tc, tk, tm, rq, rc, rk, rm;
        for (int round = 0; round < 5; ++round) {
            // The five scenes run back to back within a round, so a slow spell of the machine
            // tends to touch both sides of a ratio.
            const double p = secondsPerPass(plain, engine, 8), q = secondsPerPass(patterned, engine, 8),
                         c = secondsPerPass(cut, engine, 8), k = secondsPerPass(coloured, engine, 8),
                         m = secondsPerPass(mapped, engine, 8);
            tp.push_back(p);
            tq.push_back(q);
            tc.push_back(c);
            tk.push_back(k);
            tm.push_back(m);
            // Ratios are taken per round and their median printed, which can differ slightly from
            // the quotient of the two printed medians.
            rq.push_back(q / p);
            rc.push_back(c / p);
            rk.push_back(k / p);
            // Divided by the coloured scene, not the plain one, to single out what the extra
            // channels, bump and normal maps add to the colour maps.
            rm.push_back(m / k);
        }
        std::printf("  %s: plain %.2f ms/pass, patterned %.2f ms/pass (ratio %.2f), holed floor %.2f ms/pass (ratio %.2f)\n",
                    engine == Engine::PathTracer ? "path tracer" : "Standard", 1e3 * median(tp), 1e3 * median(tq),
                    median(rq), 1e3 * median(tc), median(rc));
        std::printf("    colour maps %.2f ms/pass (ratio to plain %.2f), with channels, bump and normal maps %.2f ms/pass "
                    "(ratio to colour maps %.2f)\n",
                    1e3 * median(tk), median(rk), 1e3 * median(tm), median(rm));
    }
    return 0;
}
