// Saving a 3650 x 2736 render as PNG through the 8-bit export: target under 1 s, of which the
// pixel reads under 0.3 s. Ratio: the whole save against encoding the same image alone.
#include "BenchStats.h"
#include "render/RenderImageWriter.h"

#include "OnePassView.h"

#include <kyobjects/CKyDoc.h>

#include <QCoreApplication>
#include <QDir>
#include <QImageWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using benchstats::median;
using benchstats::seconds;

// Renders one pass at full size, then in each of five runs times the 8-bit export, the complete
// save and a plain PNG encode of the exported image. The save starts from the view rather than
// from that image, so its time does not build on the export measured before it. Both PNG files are
// overwritten in each run, and a failed pass or save returns 1 without printing medians.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CKyDoc doc;
    OnePassView view(&doc);
    view.SetResolution(3650, 2736);
    if (!view.renderPass()) return 1;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/render.png");
    std::vector<double> reads, saves, encodes;
    for (int run = 0; run < 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        const QImage image = zem::exportImage8(view, false);
        reads.push_back(seconds(std::chrono::steady_clock::now() - start));
        start = std::chrono::steady_clock::now();
        if (!zem::writeRenderImage(view, path, 4, nullptr)) {
            std::printf("the PNG could not be written\n");
            return 1;
        }
        saves.push_back(seconds(std::chrono::steady_clock::now() - start));
        start = std::chrono::steady_clock::now();
        QImageWriter writer(dir.path() + QStringLiteral("/plain.png"), "PNG");
        // The conversion to three bytes a pixel falls inside the timed span, so it counts as part
        // of the encoding.
        writer.write(image.convertToFormat(QImage::Format_RGB888));
        encodes.push_back(seconds(std::chrono::steady_clock::now() - start));
    }
    std::printf("PNG save of a 3650 x 2736 render: median %.3f s (target < 1 s)\n", median(saves));
    // With 9,986,400 pixels, the 0.3 s target corresponds to about 30 ns per pixel.
    std::printf("  pixel reads: median %.3f s (target < 0.3 s), %.1f ns per pixel\n", median(reads),
                median(reads) * 1e9 / (3650.0 * 2736.0));
    std::printf("  encoding alone: median %.3f s; save / encode = %.2f\n", median(encodes),
                median(saves) / median(encodes));
    return 0;
}
