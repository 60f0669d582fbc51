// Fog benchmark: the sample courtyard in the Path Tracer at 640 x 400 on 4 threads, rendered
// for the same passes in clear air and in the document's fog (scattering 0.05 per metre,
// absorption 0.01, forward scattering 0.3, white). Prints the seconds and rays per second of
// each and the ratio fog / clear (at most 2 is the aim). With ZEM_BENCH_IMAGES naming a
// folder, both renders are written there as PNG (exposed for their mean luminance).
#include "DocumentPreparer.h"
#include "DocumentSync.h"
#include "DrawingLoader.h"
#include "ViewSetup.h"

#include "kycore/Session.h"
#include "kycore/ToneMapper.h"
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyView.h"
#include "render/CKySceneBuilder.h"

#include <QDir>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Both renders read these same values, so the fog / clear ratio compares equal image sizes, pass
// counts and thread counts.
constexpr int kWidth = 640, kHeight = 400, kPasses = 8, kThreads = 4;

// The film is held by shared pointer, so the pixels outlive the session that filled them and
// writePng can read them after the timing is over.
struct Timed {
    double seconds = 0.0;
    uint64_t rays = 0;
    std::shared_ptr<kycore::Film> film;
};

// Takes the job by const reference and copies what the session needs, so one job can be rendered
// repeatedly, as main does with the clear one.
Timed renderJob(const KyRenderJob& job)
{
    Timed t;
    t.film = std::make_shared<kycore::Film>(job.image.width, job.image.height, job.lightingChannels);
    kycore::SessionSetup setup;
    setup.scene = job.scene;
    setup.camera = job.camera;
    setup.image = job.image;
    setup.settings = job.settings;
    // Must follow the copy of the job's settings, which would otherwise overwrite the thread
    // limit.
    setup.settings.maxThreads = kThreads;
    setup.film = t.film;
    setup.stopAtPass = kPasses;
    kycore::Session session(std::move(setup));
    // The clock starts once the session has been constructed, so only the span from start() to the
    // end of wait() is measured.
    const auto start = std::chrono::steady_clock::now();
    session.start();
    session.wait();
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Read after wait(), when the count covers the finished passes.
    t.rays = session.raysCast();
    return t;
}

void writePng(const kycore::Film& film, const QString& path)
{
    // A weight of 1 for every lighting channel, so combined() adds the channels unscaled.
    kycore::ChannelMultipliers unit;
    unit.fill(1.0f);
    double sum = 0.0;
    for (int y = 0; y < film.height(); ++y)
        for (int x = 0; x < film.width(); ++x)
            sum += film.combined(x, y, unit).luminance();
    // The floor of 1e-9 keeps the division below finite when the image is entirely black.
    const double meanLuminance = std::max(sum / (double(film.width()) * film.height()), 1e-9);
    // The first argument brings the mean luminance to 0.25: a mean of 50 gives 0.005, and 50 x
    // 0.005 = 0.25. Each image gets its own factor, so brightness cannot be compared between the
    // two PNGs.
    const kycore::ToneMapper tone(float(0.25 / meanLuminance), 1.0f / 16.0f, 1.0f);
    QImage image(film.width(), film.height(), QImage::Format_RGB32);
    for (int y = 0; y < film.height(); ++y)
        for (int x = 0; x < film.width(); ++x) {
            const kycore::Rgb c = tone.display(film.combined(x, y, unit));
            // Clamping comes first so that bright pixels cannot overflow a byte; adding 0.5 rounds
            // to nearest, so 0.5 becomes 128 and 1.0 stays 255.
            auto byte = [](float v) { return int(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
            // Film rows count from the bottom and QImage rows from the top, so with 400 rows film
            // row 0 lands in image row 399.
            image.setPixel(x, film.height() - 1 - y, qRgb(byte(c.r), byte(c.g), byte(c.b)));
        }
    image.save(path);
}

}  // namespace

int main()
{
    QString error;
    auto drawing = DrawingLoader::load(QStringLiteral(ZEM_SOURCE_DIR "/data/samples/Courtyard.zemdrawing"), {}, &error);
    if (!drawing) {
        std::printf("fog: cannot open the sample courtyard: %s\n", qPrintable(error));
        return 1;
    }
    CKyDoc doc;
    document_sync::apply(*drawing, doc);
    if (!document_preparer::prepare(*drawing, doc)) {
        std::printf("fog: the sample courtyard holds nothing to render\n");
        return 1;
    }
    doc.SetEngine(CKyDoc::kEnginePathTracer);
    CKyView view(&doc);
    view_setup::applyCamera(view, drawing->view(), drawing->metersPerUnit(), kWidth, kHeight);

    // The clear job has to be built before fog is enabled, because both jobs come from the same
    // document and view and differ only in the fog settings made in between.
    doc.EnableFog(0);
    const KyRenderJob clearJob = CKySceneBuilder::Build(doc, view);
    doc.EnableFog(1);
    doc.SetFogDensity(0.05f);
    doc.SetFogAbsorption(0.01f);
    doc.SetFogScatterDirection(0.3f);
    doc.SetFogColor(1.0f, 1.0f, 1.0f);
    const KyRenderJob fogJob = CKySceneBuilder::Build(doc, view);
    // Either error stops the run; the one that is empty adds nothing to the printed message.
    if (!clearJob.error.empty() || !fogJob.error.empty()) {
        std::printf("fog: the scene was refused: %s%s\n", clearJob.error.c_str(), fogJob.error.c_str());
        return 1;
    }

    renderJob(clearJob);  // warms the caches and the thread pool
    const Timed clear = renderJob(clearJob);
    const Timed fog = renderJob(fogJob);
    std::printf("fog, courtyard %dx%d, Path Tracer, %d passes, %d threads: clear %.2f s (%.1f Mrays/s), fog %.2f s "
                "(%.1f Mrays/s)\n",
                kWidth, kHeight, kPasses, kThreads, clear.seconds, double(clear.rays) / clear.seconds / 1e6, fog.seconds,
                double(fog.rays) / fog.seconds / 1e6);
    // A ratio of times, not of ray rates: 3 s in fog against 2 s in clear air prints 1.50.
    std::printf("ratio fog / clear %.2f (target at most 2)\n", fog.seconds / clear.seconds);
    if (const char* dir = std::getenv("ZEM_BENCH_IMAGES")) {
        writePng(*clear.film, QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("courtyard_clear.png")));
        writePng(*fog.film, QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("courtyard_fog.png")));
    }
    return 0;
}
