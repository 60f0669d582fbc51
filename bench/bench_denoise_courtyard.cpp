// The denoiser against more passes on the sample courtyard (data/samples/Courtyard.zemdrawing)
// at 320x200 from its saved view, with the drawing's own render settings on 4 threads; the
// measures and the kept reference as in DenoiseBench.h (ZEM_DENOISE_REFERENCE, ZEM_BENCH_CACHE,
// ZEM_DENOISE_PNG, ZEM_DENOISE_FILMS). A pass of the courtyard costs about 0.14 s on 4 threads,
// so its reference of 16384 passes takes 40 to 60 minutes; it is kept in the cache folder and
// rendered only when it is not there (run it once with nice -n 10 on a shared machine).
#include "DenoiseBench.h"
#include "DocumentPreparer.h"
#include "DocumentSync.h"
#include "DrawingLoader.h"
#include "ViewSetup.h"
#include "kycore/Session.h"
#include "render/CKySceneBuilder.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyView.h>

#include <QCoreApplication>

using namespace denoisebench;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    auto drawing = DrawingLoader::load(QStringLiteral(ZEM_SOURCE_DIR "/data/samples/Courtyard.zemdrawing"), {}, &error);
    if (!drawing) {
        std::fprintf(stderr, "bench_denoise_courtyard: %s\n", qPrintable(error));
        return 1;
    }
    CKyDoc doc;
    document_sync::apply(*drawing, doc);
    if (!document_preparer::prepare(*drawing, doc)) {
        std::fprintf(stderr, "bench_denoise_courtyard: the courtyard holds nothing to render\n");
        return 1;
    }
    const int w = 320, h = 200;
    CKyView view(&doc);
    view_setup::applyCamera(view, drawing->view(), drawing->metersPerUnit(), w, h);
    const KyRenderJob job = CKySceneBuilder::Build(doc, view);
    if (!job.scene || job.image.width != w || job.image.height != h) {
        std::fprintf(stderr, "bench_denoise_courtyard: no render job (%s)\n", job.error.c_str());
        return 1;
    }
    const std::shared_ptr<const Scene> scene = job.scene;
    compareWithMorePasses("sample courtyard", "courtyard", w, h, [&](int passes, uint32_t seed, bool features, const AtPass& atPass) {
        auto film = std::make_shared<Film>(w, h, job.lightingChannels);
        SessionSetup setup;
        setup.scene = scene;
        setup.camera = job.camera;
        setup.image = job.image;
        setup.settings = job.settings;
        setup.settings.maxThreads = 4;
        setup.settings.seed = seed;
        setup.settings.featureBuffers = features;
        setup.film = film;
        setup.stopAtPass = passes;
        return timedRender(std::move(setup), atPass, "bench_denoise_courtyard");
    });
    return 0;
}
