// Host benchmarks: import and document preparation of a model of 1 million triangles, the
// viewport while orbiting the sample room at 1280 x 720 on 4 threads, and the time from
// constructing the main window to its first painted frame with the sample room.
// Prints medians with ratios against plain work on the same data (reading the file's bytes,
// filling the frame's pixels).
// oneTBB before Qt: Qt's "emit" keyword clashes with a TBB identifier.
#include "BenchStats.h"
#include <tbb/global_control.h>

#include "DocumentPreparer.h"
#include "DrawingLoader.h"
#include "HostWindow.h"
#include "ModelImporter.h"
#include "Viewport.h"

#include "host/Exports.h"

#include <kyobjects/CKyDoc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using benchstats::median;

namespace {

// A binary STL of a finely tessellated sphere with exactly `triangles` triangles.
bool writeSphereStl(const QString& path, int triangles) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // The layout is 80 header bytes, a 32-bit triangle count, then one 50-byte record per
    // triangle. The count goes out before any record, so the loops below must produce exactly that
    // many.
    char header[80] = {};
    f.write(header, 80);
    const std::uint32_t count = std::uint32_t(triangles);
    f.write(reinterpret_cast<const char*>(&count), 4);
    // Each ring holds 1000 quads of two triangles, so 1000000 triangles give 500 rings. The
    // integer division drops a remainder, so a count that is not a multiple of 2000 makes the
    // function return false.
    const int segments = 1000, rings = triangles / (2 * segments);
    const float pi = 3.1415927f;
    // Ring 0 is the pole at +Z and the last ring the pole at -Z; s runs once around the axis.
    const auto at = [&](int r, int s) {
        const float t = pi * float(r) / float(rings), p = 2.0f * pi * float(s) / float(segments);
        return std::array<float, 3>{std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
    };
    // Zero-filled once: put overwrites the first 48 bytes, and the last two, the attribute field,
    // stay 0 in every record.
    std::vector<char> record(50);
    const auto put = [&](const std::array<float, 3>& a, const std::array<float, 3>& b, const std::array<float, 3>& c) {
        float data[12] = {0, 0, 0, a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]};
        std::memcpy(record.data(), data, 48);
        f.write(record.data(), 50);
    };
    int written = 0;
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // Both triangles wind counter-clockwise seen from outside. Next to each pole one of
            // the two collapses to almost no area, but it is still written and counted, and
            // benchImport expects it among the document's faces.
            put(at(r, s), at(r + 1, s), at(r + 1, s + 1));
            put(at(r, s), at(r + 1, s + 1), at(r, s + 1));
            written += 2;
        }
    }
    return written == triangles;
}

void benchImport() {
    // Deletes itself and the model on every way out of the function.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sphere.stl"));
    const int triangles = 1000000;
    if (!writeSphereStl(path, triangles)) {
        std::printf("import: cannot write the model\n");
        return;
    }
    std::vector<double> importMs, prepareMs, readMs, hereMs, workerMs;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            // The volatile size keeps the read's result in use, so the optimizer cannot drop it.
            volatile qint64 n = f.readAll().size();
            (void)n;
        }
        readMs.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        QString error;
        auto drawing = DrawingLoader::fromModel(path, {}, &error);
        importMs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!drawing) {
            std::printf("import: %s\n", qPrintable(error));
            return;
        }
        QString readError;
        t.restart();
        // The result is a temporary freed at the end of the condition, so both reader timings
        // include releasing the model.
        if (!ModelImporter::read(path, {}, &readError)) std::printf("import worker: %s\n", qPrintable(readError));
        workerMs.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        if (!ModelImporter::readHere(path, {}, &readError)) std::printf("import in process: %s\n", qPrintable(readError));
        hereMs.push_back(double(t.nsecsElapsed()) / 1e6);
        // A fresh document for each run, constructed before the clock restarts so that only the
        // preparation is timed.
        CKyDoc doc;
        t.restart();
        document_preparer::prepare(*drawing, doc);
        prepareMs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (doc.NumFaces() != triangles) std::printf("prepare: %d faces, expected %d\n", doc.NumFaces(), triangles);
    }
    // A sum of two medians, which may come from different runs.
    const double total = median(importMs) + median(prepareMs);
    std::printf("import of %d triangles (binary STL): %.0f ms, PrepareDocument: %.0f ms, together %.2f s (target < 2 s)\n",
                triangles, median(importMs), median(prepareMs), total / 1000.0);
    std::printf("  ratio import+prepare / reading the file's bytes: %.1f\n", total / std::max(median(readMs), 1e-3));
    std::printf("  reading the model in the import worker %.0f ms, in this process %.0f ms: ratio %.2f\n", median(workerMs),
                median(hereMs), median(workerMs) / std::max(median(hereMs), 1e-3));
}

void benchViewport(const QString& room) {
    // The limit lasts until this function returns, so the import and launch measurements run
    // without it.
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 4);
    QString error;
    auto drawing = DrawingLoader::load(room, {}, &error);
    if (!drawing) {
        std::printf("viewport: %s\n", qPrintable(error));
        return;
    }
    // Declared after the drawing and so destroyed before it, which keeps the raw pointer passed to
    // setDrawing valid for the viewport's whole life.
    Viewport viewport;
    viewport.resize(1280, 720);
    viewport.setDrawing(drawing.get());
    viewport.setCamera(drawing->view());
    // One frame outside the measurement, so first-render setup does not enter the medians.
    viewport.renderNow();
    const int frames = 120;
    // Divider 1 renders 1280 x 720, divider 2 renders 640 x 360, a quarter of the pixels.
    for (int divider : {1, 2}) {
        std::vector<double> ms;
        for (int i = 0; i < frames; ++i) {
            // Each step starts from the current camera, so every frame has a new view. 120 steps
            // of 0.02 add up to 2.4, and the second divider continues where the first stopped.
            Camera c = viewport.camera();
            c.orbit(0.02f, 0.0f);
            viewport.setCamera(c);
            viewport.renderNow(divider);
            ms.push_back(viewport.lastFrameMs());
        }
        // Plain work on the same frame: filling every pixel once.
        QImage plain(1280 / divider, 720 / divider, QImage::Format_RGB32);
        QElapsedTimer t;
        t.start();
        // A single fill is short, so 20 are timed together and averaged.
        for (int i = 0; i < 20; ++i) plain.fill(QColor(i, i, i));
        const double fillMs = double(t.nsecsElapsed()) / 1e6 / 20.0;
        std::printf("viewport orbiting the sample room (%zu triangles) at %dx%d on 4 threads: %.2f ms per frame, %.0f frames/s%s\n",
                    drawing->triangleCount(), 1280 / divider, 720 / divider, median(ms), 1000.0 / median(ms),
                    divider == 1 ? " (target >= 20)" : " (while moving on slow machines)");
        std::printf("  ratio frame / filling the frame's pixels once: %.1f\n", median(ms) / std::max(fillMs, 1e-3));
    }
}

void benchLaunch(const QString& room) {
    std::vector<double> ms;
    for (int run = 0; run < 3; ++run) {
        // Started before the window is constructed, so construction, showing, loading and painting
        // all count.
        QElapsedTimer t;
        t.start();
        HostWindow window;
        window.setInteractive(false);
        window.show();
        if (!window.openPath(room)) {
            std::printf("launch: cannot open the room\n");
            return;
        }
        // repaint paints at once instead of queueing a paint event; processEvents then handles
        // what is still pending before the clock is read.
        window.viewport()->repaint();
        QCoreApplication::processEvents();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        window.close();
    }
    std::printf("main window to first frame with the sample room: %.0f ms (target < 1500)\n", median(ms));
}

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, whose constructor picks the platform plugin. A value already set
    // in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Caldmoor"));
    QApplication::setApplicationName(QStringLiteral("Solvane Zem"));
    InitKyWinForms();
    const QString room = QStringLiteral(ZEM_SOURCE_DIR "/data/samples/Courtyard.zemdrawing");
    benchImport();
    benchViewport(room);
    // Runs last, in a process that has already imported and rendered, so its figure is not that of
    // a cold program start.
    benchLaunch(room);
    return 0;
}
