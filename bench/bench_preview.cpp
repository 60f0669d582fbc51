// The material preview as an editor sees it: the time from _MEPreview::Start to the first finished
// image painted on screen, the refinements painted per second afterwards (192 x 192, 4 threads,
// the studio probe), and the passes between an edit and the first image that shows it.
#include "materials/preview/CMaterialPreview.h"
#include "materials/preview/CMaterialPreviewView.h"
#include "materials/preview/_MEPreview.h"

#include "kyobjects/CKyMaterial.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Runs the event loop until `done` or the timeout; returns the elapsed milliseconds.
template <class Done>
double RunUntil(Done done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CKyMaterial material;
    material.SetColor(0.7f, 0.2f, 0.1f);
    material.SetReflectionIntensity(0.3f);

    std::vector<double> firstImageMs;
    std::vector<double> refinementsPerSecond;
    std::vector<double> imagesToShowEdit;
    std::vector<double> editMs;
    for (int run = 0; run < 5; ++run) {
        _MEPreview preview;
        preview.resize(192, 192);
        preview.show();
        QElapsedTimer clock;
        clock.start();
        preview.Start(material);
        RunUntil([&] { return preview.ImagesPainted() > 0; }, 5000);
        firstImageMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);

        const int before = preview.ImagesPainted();
        const double ms = RunUntil([] { return false; }, 1000);
        refinementsPerSecond.push_back((preview.ImagesPainted() - before) * 1000.0 / ms);

        CKyMaterial edited = material;
        edited.SetColor(0.05f, 0.1f, 0.9f);
        QElapsedTimer editClock;
        editClock.start();
        preview.Change(edited, 0);
        // Images received after the edit until the first whose centre is blue rather than red.
        int seen = preview.ImagesReceived();
        int images = 0;
        RunUntil(
            [&] {
                if (preview.ImagesReceived() == seen) return false;
                seen = preview.ImagesReceived();
                ++images;
                const QImage image = preview.DisplayedImage();
                const QRgb c = image.pixel(image.width() / 2, image.height() / 2);
                return qBlue(c) > qRed(c);
            },
            5000);
        editMs.push_back(static_cast<double>(editClock.nsecsElapsed()) / 1e6);
        imagesToShowEdit.push_back(images);
        preview.Stop();
    }
    const double first = Median(firstImageMs);
    const double rate = Median(refinementsPerSecond);
    std::printf("bench_preview: 192 x 192, 4 threads, studio probe (median of 5 runs)\n");
    std::printf("  Start to first image painted  %8.1f ms   (target < 100 ms; ratio to target %.2f)\n", first,
                first / 100.0);
    std::printf("  refinements painted per second %7.1f      (target >= 30; ratio to target %.2f)\n", rate,
                rate / 30.0);
    std::printf("  edit to the first image showing it %6.1f ms, after %.0f image(s) (target: the first image "
                "after the edit)\n",
                Median(editMs), Median(imagesToShowEdit));
    return 0;
}
