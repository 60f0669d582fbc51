// WalkAbout benchmark: how fast the host's preview follows the camera in the sample room with
// the display at 1280 x 720 on 4 threads. Prints medians of a walking turn drawn coarsely (the
// preview while the camera moves), of a full redraw (the preview once the camera rests), the
// frames per second of each and the ratio full / coarse, next to filling the same frame's
// pixels once as plain work.
// oneTBB before Qt: Qt's "emit" keyword clashes with a TBB identifier.
#include "BenchStats.h"
#include <tbb/global_control.h>

#include "HostServices.h"
#include "HostWindow.h"
#include "NavHost.h"

#include "host/Exports.h"
#include "host/WindowWrapper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

using benchstats::median;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Caldmoor"));
    QApplication::setApplicationName(QStringLiteral("Solvane Zem"));
    InitKyWinForms();
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 4);

    HostWindow window;
    window.setInteractive(false);
    window.resize(1280, 800);
    window.show();
    if (!window.openPath(QStringLiteral(ZEM_SOURCE_DIR "/data/samples/Courtyard.zemdrawing"))) {
        std::printf("walkabout: cannot open the sample room\n");
        return 1;
    }
    NavHost nav(&window);
    QWidget display;
    display.resize(1280, 720);
    if (!nav.AttachDisplay(zem::WindowWrapper::handleOf(&display))) {
        std::printf("walkabout: the display was refused\n");
        return 1;
    }

    std::vector<double> coarseMs, fullMs, fillMs;
    QImage plain(1280, 720, QImage::Format_RGB32);
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer t;
        t.start();
        nav.WalkTurn(0.5f);  // drawn at half resolution while moving
        coarseMs.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        nav.RedrawDisplay(zem::WindowWrapper::handleOf(&display));
        fullMs.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        plain.fill(QColor(i, 2 * i, 3 * i));
        fillMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double coarse = median(coarseMs), full = median(fullMs), fill = median(fillMs);
    std::printf("walkabout preview 1280x720, 4 threads: moving %.2f ms (%.1f frames/s), at rest %.2f ms (%.1f frames/s)\n",
                coarse, 1000.0 / coarse, full, 1000.0 / full);
    std::printf("ratios: full / coarse %.2f; full redraw / filling the frame once %.1f\n", full / coarse,
                full / std::max(fill, 1e-6));
    return 0;
}
