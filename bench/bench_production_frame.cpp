// One production frame of 1920 x 1080 pixels read from the rendered view and written as the
// numbered PNG a slide, sun-study or animation run leaves on disk. Ratios: the picture read
// against a plain single-threaded loop over PixelColor (the library calls alone), and the whole
// frame write against the PNG encoding alone.
#include "BenchStats.h"
#include "navigation/production/FrameOutput.h"
#include "navigation/sunstudy/SunStudyRun.h"

#include "OnePassView.h"

#include <kyobjects/CKyDoc.h>

#include <QGuiApplication>
#include <QImageWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using benchstats::median;
using benchstats::seconds;

// Renders one pass into a document view, then times four things in each of five runs: a bare
// PixelColor loop, one picture read, a whole frame (read, stamp, write) and a PNG encode of the
// unstamped picture. Every run reuses the same rendered image, so the runs differ only in timing
// noise. The medians are printed as two ratios, read to loop and frame to encode. A failed pass or
// frame write ends the program with exit code 1 before any result is printed.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    constexpr int kWidth = 1920, kHeight = 1080;
    CKyDoc doc;
    OnePassView view(&doc);
    view.SetResolution(kWidth, kHeight);
    if (!view.renderPass()) return 1;
    QTemporaryDir dir;
    std::vector<double> loops, reads, frames, encodes;
    double sink = 0.0;
    for (int run = 0; run < 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        float c[4];
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                view.PixelColor(x, y, c, 0);
                // Summing one component gives the loop a result that the exit code depends on, so
                // the compiler cannot drop the reads as unused.
                sink += static_cast<double>(c[1]);
            }
        loops.push_back(seconds(std::chrono::steady_clock::now() - start));

        start = std::chrono::steady_clock::now();
        QImage picture = zem::FrameOutput::readPicture(view, false);
        reads.push_back(seconds(std::chrono::steady_clock::now() - start));

        start = std::chrono::steady_clock::now();
        // The frame reads its own picture, so its time covers the full path and the stamp leaves
        // the earlier picture unmarked for the encode below.
        QImage stamped = zem::FrameOutput::readPicture(view, false);
        zem::SunStudyRun::drawStamp(stamped, QStringLiteral("06/29 07:00"));
        if (zem::FrameOutput::writePicture(stamped, zem::FrameOutput::frameFileName(dir.path(), run), "PNG") !=
            zem::FrameOutput::Result::Written) {
            std::printf("the frame could not be written\n");
            return 1;
        }
        frames.push_back(seconds(std::chrono::steady_clock::now() - start));

        start = std::chrono::steady_clock::now();
        QImageWriter writer(dir.path() + QStringLiteral("/plain.png"), "PNG");
        writer.write(picture);
        encodes.push_back(seconds(std::chrono::steady_clock::now() - start));
    }
    std::printf("production frame %d x %d, stamped and written as PNG: median %.3f s\n", kWidth, kHeight,
                median(frames));
    // Nanoseconds per pixel divide by 2,073,600 pixels: a median read of 0.02 s prints as about
    // 9.6.
    std::printf("  picture read: median %.3f s, %.1f ns per pixel; plain PixelColor loop %.3f s; read / loop = %.2f\n",
                median(reads), median(reads) * 1e9 / (double(kWidth) * kHeight), median(loops),
                median(reads) / median(loops));
    std::printf("  PNG encoding alone: median %.3f s; frame / encode = %.2f\n", median(encodes),
                median(frames) / median(encodes));
    return sink < 0.0 ? 1 : 0;
}
