// Texture benchmark. (1) A 4096 x 4096 RGB picture read as a colour map the way a drawing's
// map is (a PNG through CKyImageMap and the scene builder): seconds to make its texture, bytes a
// texel it holds (pyramid and the texture system's cache) beside the 12 (16 with a mask) of a
// whole float copy, and lookups a second on one thread, at a point and over footprints of 1 and
// 64 texels. (2) The sample courtyard in the Path Tracer at 640 x 400, 8 passes on 4 threads:
// its textures' texels and bytes a texel, and the seconds a pass. (3) A glowing floor 4 km wide
// with a checker of 0.1 and 0.9 in half-metre squares, from 1.5 m above it towards the horizon,
// 640 x 400, 1 and 8 passes on 4 threads: the seconds a pass, and in the 24 rows below the
// horizon (30 m to 1 km away) the root mean square difference of the pixels from the checker's
// mean 0.5 (what shimmers there: 0.4 if every pixel shows one square).
#include "DocumentPreparer.h"
#include "DocumentSync.h"
#include "DrawingLoader.h"
#include "ViewSetup.h"

#include "kycore/ConstantEnvironment.h"
#include "kycore/MaterialGraph.h"
#include "kycore/Session.h"
#include "kycore/Texture.h"
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMaterialImage.h"
#include "kyobjects/CKyView.h"
#include "render/CKySceneBuilder.h"

#include <OpenImageIO/imageio.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <sys/resource.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

using namespace kycore;

namespace {

constexpr int kSide = 4096;
constexpr int kWidth = 640, kHeight = 400, kPasses = 8, kThreads = 4;

// Processor seconds the process has used, all threads together: steadier than the wall clock
// on a shared machine.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool writeBigPicture(const std::string& path)
{
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 3);
    std::mt19937 rng(7);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = &pixels[(size_t(y) * kSide + size_t(x)) * 3];
            const bool light = ((x / 64) + (y / 64)) % 2 == 0;
            p[0] = uint8_t((light ? 200 : 40) + rng() % 32);
            p[1] = uint8_t((light ? 180 : 30) + rng() % 32);
            p[2] = uint8_t((light ? 150 : 20) + rng() % 32);
        }
    auto out = OIIO::ImageOutput::create(path);
    const OIIO::ImageSpec layout(kSide, kSide, 3, OIIO::TypeDesc::UINT8);
    return out && out->open(path, layout) && out->write_image(OIIO::TypeDesc::UINT8, pixels.data()) && out->close();
}

// Lookups a second over a footprint `texels` wide (0: a point): at random points, or coherent
// as a camera's neighbouring rays are (a quarter of the picture in rows, a texel apart).
double lookupsPerSecond(const Texture& tex, float texels, bool coherent)
{
    constexpr int kLookups = 1 << 20;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> at(2 * kLookups);
    for (int i = 0; i < kLookups; ++i) {
        at[2 * size_t(i)] = coherent ? float(i % 1024) / 4096.0f : unit(rng);
        at[2 * size_t(i) + 1] = coherent ? float(i / 1024) / 4096.0f : unit(rng);
    }
    TextureFootprint f;
    f.dudx = texels / float(tex.width());
    f.dvdy = texels / float(tex.height());
    float sum = 0.0f;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kLookups; ++i)
        sum += tex.lookup(at[2 * size_t(i)], at[2 * size_t(i) + 1], f).g;
    const double seconds = secondsSince(start);
    if (sum < 0.0f)
        std::printf("impossible\n");
    return kLookups / seconds;
}

void bigPicture()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("big.png")).toStdString();
    if (!writeBigPicture(path)) {
        std::printf("textures: cannot write the test picture\n");
        return;
    }
    CKyMaterialImage map;
    const std::u16string path16 = QString::fromStdString(path).toStdU16String();
    if (map.Load(path16.c_str()) <= 0) {
        std::printf("textures: cannot read the test picture\n");
        return;
    }
    CKyMaterial material;
    material.SetImage(0, &map);
    const auto start = std::chrono::steady_clock::now();
    const Material translated = CKySceneBuilder::TranslateMaterial(material, 0);
    const double makeSeconds = secondsSince(start);
    const std::shared_ptr<const Texture> tex = translated.colorMaps[0].image;
    if (!tex) {
        std::printf("textures: the picture made no texture\n");
        return;
    }
    const double texels = double(tex->width()) * tex->height();
    const double point = lookupsPerSecond(*tex, 0.0f, false), one = lookupsPerSecond(*tex, 1.0f, false),
                 wide = lookupsPerSecond(*tex, 64.0f, false);
    const double pointRows = lookupsPerSecond(*tex, 0.0f, true), oneRows = lookupsPerSecond(*tex, 1.0f, true);
    std::printf("picture %dx%d RGB 8-bit: texture made in %.2f s, %d levels, %.2f bytes a texel held "
                "(%.2f in the pyramid, %.2f in the cache; a float copy holds 12)\n",
                tex->width(), tex->height(), makeSeconds, tex->levels(),
                double(tex->heldBytes() + Texture::cacheBytes()) / texels, double(tex->heldBytes()) / texels,
                double(Texture::cacheBytes()) / texels);
    std::printf("lookups on one thread at random points: point %.1f M/s, 1-texel footprint %.1f M/s, 64-texel "
                "footprint %.1f M/s; along rows: point %.1f M/s, 1-texel footprint %.1f M/s\n",
                point / 1e6, one / 1e6, wide / 1e6, pointRows / 1e6, oneRows / 1e6);
}

void collect(const Material& m, std::set<const Texture*>& out)
{
    for (const ColorMap& map : m.colorMaps) {
        out.insert(map.image.get());
        out.insert(map.values.get());
    }
    out.insert(m.displacement.map.image.get());
    if (m.graph) {
        for (const Material& leaf : m.graph->leaves)
            collect(leaf, out);
        for (const ProcedureNode& node : m.graph->procedures)
            out.insert(node.image.get());
    }
}

void courtyard()
{
    QString error;
    auto drawing = DrawingLoader::load(QStringLiteral(ZEM_SOURCE_DIR "/data/samples/Courtyard.zemdrawing"), {}, &error);
    if (!drawing) {
        std::printf("textures: cannot open the sample courtyard: %s\n", qPrintable(error));
        return;
    }
    CKyDoc doc;
    document_sync::apply(*drawing, doc);
    if (!document_preparer::prepare(*drawing, doc)) {
        std::printf("textures: the sample courtyard holds nothing to render\n");
        return;
    }
    doc.SetEngine(CKyDoc::kEnginePathTracer);
    CKyView view(&doc);
    view_setup::applyCamera(view, drawing->view(), drawing->metersPerUnit(), kWidth, kHeight);
    const KyRenderJob job = CKySceneBuilder::Build(doc, view);
    if (!job.scene) {
        std::printf("textures: the courtyard was refused: %s\n", job.error.c_str());
        return;
    }
    std::set<const Texture*> textures;
    for (const Material& m : job.scene->materials())
        collect(m, textures);
    textures.erase(nullptr);
    double texels = 0.0, held = 0.0;
    for (const Texture* t : textures) {
        texels += double(t->width()) * t->height();
        held += double(t->heldBytes());
    }
    auto renderOnce = [&] {
        SessionSetup setup;
        setup.scene = job.scene;
        setup.camera = job.camera;
        setup.image = job.image;
        setup.settings = job.settings;
        setup.settings.maxThreads = kThreads;
        setup.film = std::make_shared<Film>(job.image.width, job.image.height, job.lightingChannels);
        setup.stopAtPass = kPasses;
        Session session(std::move(setup));
        const auto start = std::chrono::steady_clock::now();
        const double cpu = cpuSeconds();
        session.start();
        session.wait();
        return std::pair(secondsSince(start), cpuSeconds() - cpu);
    };
    renderOnce();  // warms the caches and the thread pool
    const auto [seconds, cpu] = renderOnce();
    std::printf("courtyard: %zu textures, %.0f texels, %.2f bytes a texel held (%.2f in the pyramids; a float "
                "copy holds 12)\n",
                textures.size(), texels, texels > 0 ? (held + double(Texture::cacheBytes())) / texels : 0.0,
                texels > 0 ? held / texels : 0.0);
    std::printf("courtyard %dx%d, Path Tracer, %d passes, %d threads: %.3f s a pass (%.3f processor seconds)\n", kWidth,
                kHeight, kPasses, kThreads, seconds / kPasses, cpu / kPasses);
}

std::shared_ptr<const Texture> checker()
{
    TextureTexels t;
    t.width = t.height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            t.pixels.push_back(Rgb(((x / 32 + y / 32) & 1) ? 0.9f : 0.1f));
    return Texture::make(t);
}

void checkerFloor()
{
    auto scene = std::make_shared<Scene>();
    Material floor;
    floor.baseColor = Rgb(1.0f);
    floor.glow = std::pow(1.0f / 200000.0f, 0.25f);
    floor.colorMaps[0].image = checker();
    Mesh mesh;
    const float s = 2000.0f;
    mesh.positions = {kycore::Vec3(-s, -s, 0), kycore::Vec3(s, -s, 0), kycore::Vec3(s, s, 0), kycore::Vec3(-s, s, 0)};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    mesh.material = scene->addMaterial(floor);
    scene->addInstance(scene->addMesh(std::move(mesh)), Transform());
    scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(0.0f), 0));
    if (!scene->commit().ok) {
        std::printf("textures: the checker floor was refused\n");
        return;
    }
    kycore::Camera camera;
    camera.position = kycore::Vec3(0, 0, 1.5f);
    camera.target = kycore::Vec3(0, 100, 1.5f);
    camera.up = kycore::Vec3(0, 0, 1);
    camera.fieldOfViewRadians = 60.0f * kPi / 180.0f;
    for (int passes : {1, kPasses}) {
        RenderSettings settings;
        settings.engine = Engine::PathTracer;
        settings.ambient = AmbientLevel::Off;
        settings.maxThreads = kThreads;
        SessionSetup setup;
        setup.scene = scene;
        setup.camera = camera;
        setup.image.width = kWidth;
        setup.image.height = kHeight;
        setup.settings = settings;
        setup.film = std::make_shared<Film>(kWidth, kHeight, 1);
        setup.stopAtPass = passes;
        const std::shared_ptr<Film> film = setup.film;
        Session session(std::move(setup));
        const auto start = std::chrono::steady_clock::now();
        const double cpu = cpuSeconds();
        session.start();
        session.wait();
        const double seconds = secondsSince(start), processor = cpuSeconds() - cpu;
        ChannelMultipliers unit;
        unit.fill(1.0f);
        double square = 0.0;
        int n = 0;
        for (int y = kHeight / 2 - 24; y < kHeight / 2; ++y)
            for (int x = 0; x < kWidth; ++x, ++n) {
                const double d = film->combined(x, y, unit).luminance() - 0.5;
                square += d * d;
            }
        std::printf("checker floor %dx%d, Path Tracer, %d pass%s, %d threads: %.3f s a pass (%.3f processor seconds); "
                    "towards the horizon the pixels differ from the mean by %.3f (root mean square)\n",
                    kWidth, kHeight, passes, passes == 1 ? "" : "es", kThreads, seconds / passes, processor / passes,
                    std::sqrt(square / n));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Arguments pick the parts (picture, courtyard, checker); none: all of them.
    auto wanted = [&](const char* part) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], part) == 0)
                return true;
        return false;
    };
    if (wanted("picture"))
        bigPicture();
    if (wanted("courtyard"))
        courtyard();
    if (wanted("checker"))
        checkerFloor();
    return 0;
}
