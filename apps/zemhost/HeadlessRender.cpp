/*
 * Renders one input file to one image from the command line, without a window, and reports the
 * outcome as an exit code. Cheap checks come first, so a wrong engine name or an output that
 * cannot be written ends the run before anything is loaded. The drawing is then loaded and copied
 * into a document, and a view on that document gets the camera and starts the render. The view's
 * callback records progress and ends the render, while the calling thread polls until it is over.
 * Only a finished image is denoised, checked for bad values and written.
 */
#include "HeadlessRender.h"

#include "DocumentPreparer.h"
#include "DocumentSync.h"
#include "DrawingFile.h"
#include "DrawingLoader.h"
#include "ViewSetup.h"

#include "render/RenderImageWriter.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyRaytraceNotify.h>
#include <kyobjects/CKyView.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace {

// The view of a headless render: reports progress and stops after the last pass.
class HeadlessView final : public CKyView {
public:
    HeadlessView(CKyDoc* doc, int passes, bool showProgress) : CKyView(doc), m_passes(passes), m_showProgress(showProgress) {}

    // The return value steers the renderer: 1 lets it go on, 0 stops it. With 16 passes asked for,
    // the ends of passes 1 to 15 return 1 and the end of pass 16 returns 0.
    int Notify(CKyRaytraceNotify* n) override {
        switch (n->m_Type) {
        case CKyRaytraceNotify::kFailure: m_failed = true; return 0;
        case CKyRaytraceNotify::kPassEnd:
            m_passesDone = n->m_Pass;
            m_elapsedMs = n->m_Elapsed;
            // A progress line that rewrites itself, for a person watching; scripts read stdout.
            if (m_showProgress) {
                std::fprintf(stderr, "\rpass %d of %d  %.1f s", n->m_Pass, m_passes, double(n->m_Elapsed) / 1000.0);
                std::fflush(stderr);
            }
            return n->m_Pass >= m_passes ? 0 : 1;
        default: return 1;
        }
    }

    // Atomic because the callback may set these on a render thread while run() waits on its own.
    std::atomic<bool> m_failed{false};
    std::atomic<int> m_passesDone{0};
    std::atomic<unsigned> m_elapsedMs{0};

private:
    int m_passes;
    bool m_showProgress;
};

// Writes the image; pixels that are not finite are written black and counted in *nonFinite.
// Pixel values that are not finite (a renderer fault the 8-bit image would hide).
long countNonFinite(const CKyView& view) {
    int w = 0, h = 0;
    view.Resolution(w, h);
    long n = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float c[4];
            view.PixelColor(x, y, c, 1);
            // Counts components, not pixels: a pixel with three NaN components and one finite one
            // adds 3.
            for (float v : c) n += std::isfinite(v) ? 0 : 1;
        }
    }
    return n;
}

}  // namespace

// Fills *why only when it returns false, so why must not be null.
bool HeadlessRender::canWrite(const QString& path, QString* why) {
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir()) {
        *why = QStringLiteral("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder.filePath()));
        return false;
    }
    // A target that does not exist yet passes here; whether it can be created is left to the probe
    // below.
    if (target.exists() && (target.isDir() || !target.isWritable())) {
        *why = QStringLiteral("%1 is not a file that can be written").arg(QDir::toNativeSeparators(target.absoluteFilePath()));
        return false;
    }
    // The folder takes a new file: the image is written beside it and moved into place.
    QTemporaryFile probe(folder.absoluteFilePath() + QStringLiteral("/.zemhost-XXXXXX"));
    // Opening really creates a file under a unique name, which tests the folder itself rather than
    // its permission bits. The probe's destructor removes the file again.
    if (!probe.open()) {
        *why = QStringLiteral("the folder %1 cannot be written to").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
        return false;
    }
    return true;
}

// Takes a name in any case with blanks around it, so " Path " matches "path", or the number of one
// of the three engines. Anything else gives nullopt. The ok flag matters because toInt returns 0
// for text that is not a number.
std::optional<int> HeadlessRender::engineNumber(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("standard")) return CKyDoc::kEngineStandard;
    if (n == QLatin1String("path") || n == QLatin1String("pathtracer")) return CKyDoc::kEnginePathTracer;
    if (n == QLatin1String("hybrid")) return CKyDoc::kEngineHybrid;
    bool ok = false;
    const int v = n.toInt(&ok);
    if (ok && (v == CKyDoc::kEngineStandard || v == CKyDoc::kEnginePathTracer || v == CKyDoc::kEngineHybrid)) return v;
    return std::nullopt;
}

int HeadlessRender::run(const CommandLine& cmd) {
    std::optional<int> engine;
    if (!cmd.engine.isEmpty()) {
        engine = engineNumber(cmd.engine);
        if (!engine) {
            std::fprintf(stderr, "zemhost: unknown engine %s (standard, path or hybrid)\n", qPrintable(cmd.engine));
            return CommandLine::kExitUsage;
        }
    }
    QString error;
    // An image that cannot be written is found before the render, not after it.
    if (!canWrite(QFileInfo(cmd.output).absoluteFilePath(), &error)) {
        std::fprintf(stderr, "zemhost: cannot write %s: %s\n", qPrintable(cmd.output), qPrintable(error));
        return CommandLine::kExitOutput;
    }
    auto drawing = DrawingLoader::load(cmd.input, {}, &error);
    if (!drawing) {
        std::fprintf(stderr, "zemhost: %s\n", qPrintable(error));
        return CommandLine::kExitInput;
    }
    // Missing textures are only a warning; the render goes on without them.
    if (const QStringList unread = drawing->takeUnreadTextures(); !unread.isEmpty())
        std::fprintf(stderr, "zemhost: %s renders without these textures, which cannot be found or read:\n  %s\n",
                     qPrintable(cmd.input), qPrintable(unread.join(QStringLiteral("\n  "))));
    CKyDoc doc;
    document_sync::apply(*drawing, doc);
    if (!document_preparer::prepare(*drawing, doc)) {
        std::fprintf(stderr, "zemhost: %s holds nothing to render\n", qPrintable(cmd.input));
        return CommandLine::kExitInput;
    }
    doc.SetMaxPass(cmd.passes);
    // Unset options leave the document's own values alone. These calls follow the copying of the
    // drawing, so the command line has the last word.
    if (cmd.threads) doc.SetMaxThreads(*cmd.threads);
    if (engine) doc.SetEngine(*engine);

    // The rewriting progress line is shown only on a terminal; a redirected stderr gets just the
    // messages.
    const bool showProgress = isatty(fileno(stderr)) != 0;
    // Declared after doc, so it is destroyed first and its document outlives it.
    HeadlessView view(&doc, cmd.passes, showProgress);
    view.SetDenoiseFiles(cmd.denoise ? 1 : 0);
    if (cmd.seed) view.SetSampleSeed(unsigned(*cmd.seed));
    const int w = cmd.width.value_or(800), h = cmd.height.value_or(600);
    Camera camera = drawing->view();
    // A drawing file keeps its own view; other inputs are framed by their bounds. The casts keep
    // the aspect ratio fractional: 800 by 600 gives 1.33, where integer division would give 1.
    if (!DrawingFile::isDrawingFile(cmd.input)) camera.fit(drawing->bounds(), float(w) / float(h));
    // Eye and target are replaced together, after the fit, so they override it. A given eye must
    // come with a target.
    if (cmd.eye) {
        camera.eye = *cmd.eye;
        camera.target = *cmd.target;
    }
    if (cmd.fovDeg) camera.fovDeg = *cmd.fovDeg;
    view_setup::applyCamera(view, camera, drawing->metersPerUnit(), w, h);

    const auto started = std::chrono::steady_clock::now();
    if (!view.StartRaytracing()) {
        const std::string why = view.LastRenderError();
        if (!why.empty())
            std::fprintf(stderr, "zemhost: the image is refused: %s\n", why.c_str());
        else
            std::fprintf(stderr, "zemhost: the renderer did not start\n");
        return CommandLine::kExitRender;
    }
    while (view.IsRaytracing()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Ends the progress line, so the next message starts on a line of its own.
    if (showProgress) std::fputc('\n', stderr);
    if (view.m_failed || !view.RaytraceImageExists()) {
        std::fprintf(stderr, "zemhost: the render failed\n");
        return CommandLine::kExitRender;
    }

    if (cmd.denoise && !view.UpdateDenoisedImage()) {
        std::fprintf(stderr, "zemhost: the image could not be denoised\n");
        return CommandLine::kExitRender;
    }
    // Counted after denoising, so the count covers the view as it stands just before writing. It
    // is reported only once the image is written and does not change the exit code.
    const long nonFinite = countNonFinite(view);
    if (!zem::writeRenderImage(view, QFileInfo(cmd.output).absoluteFilePath(), view_setup::writerNumber(cmd.output), nullptr, &error)) {
        std::fprintf(stderr, "zemhost: cannot write %s%s%s\n", qPrintable(cmd.output), error.isEmpty() ? "" : ": ",
                     qPrintable(error));
        return CommandLine::kExitOutput;
    }
    if (nonFinite) std::fprintf(stderr, "zemhost: %ld pixel values were not finite\n", nonFinite);
    const double rays = double(doc.RaysCast());
    // The guard avoids dividing by a zero duration. For example, 3,000,000 rays in 1.5 s print as
    // 2000000 rays per second.
    std::printf("%d passes in %.2f s, %.0f rays per second\n", view.m_passesDone.load(), seconds, seconds > 0 ? rays / seconds : 0.0);
    return CommandLine::kExitOk;
}
