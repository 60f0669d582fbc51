/*
 * Turns a view's image into a file, choosing the path by the save dialog's filter number. Numbers
 * 6 to 9 go straight to the view's own writers, which report a cause through LastWriteError. The
 * others are first read pixel by pixel into an 8-bit QImage and then encoded through a
 * ReplacingFile, which is committed only once the encoder has succeeded. Failures come back as
 * false, with a sentence in the caller's error string if it passed one.
 */
#include "RenderImageWriter.h"

#include <kyobjects/CKyView.h>

#include "kycore/OutputFile.h"
#include "kycore/Parallel.h"
#include "shell/ReplacingFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <algorithm>

namespace zem {

namespace {

// Adding 0.5 before the cast rounds to the nearest step, and the clamp catches values outside 0 to
// 1: 0.5 gives 128, 1.2 gives 306 and so 255, -0.1 gives -25 and so 0.
int toByte(float v) { return std::clamp(static_cast<int>(v * 255.0f + 0.5f), 0, 255); }

// The pointer refers to the string's own buffer, so it holds only while the string lives
// unchanged.
const char16_t* utf16(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

// "The EXR file could not be written: the disk is full."
QString withCause(const QString& what, const CKyView& view) {
    const std::string cause = view.LastWriteError();
    return cause.empty() ? what + QLatin1Char('.') : what + QStringLiteral(": ") + QString::fromStdString(cause) + QLatin1Char('.');
}

// "The image could not be written: the disk is full." The file's cause comes first: the encoder
// only knows that its device refused the bytes.
QString saveError(const ReplacingFile& file, const QString& encoderError) {
    const QString cause = file.errorString().isEmpty() ? encoderError : file.errorString();
    return cause.isEmpty() ? QStringLiteral("The image could not be written.")
                           : QStringLiteral("The image could not be written: ") + cause + QLatin1Char('.');
}

}  // namespace

QImage exportImage8(const CKyView& view, bool withAlpha) {
    return exportImage8(view, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

QImage exportImage8(const CKyView& view, QImage::Format format) {
    int width = 0, height = 0;
    view.Resolution(width, height);
    // The null image returned here is what writeRenderImage reports as "There is no image to
    // save."
    if (width <= 0 || height <= 0) return {};
    QImage image(width, height, format);
    if (image.isNull()) return {};
    const bool withAlpha = format == QImage::Format_ARGB32;
    const bool packed = format == QImage::Format_RGB888;
    auto rows = [&](int first, int last) {
        float rgba[4];
        for (int y = first; y < last; ++y) {
            // The renderer counts rows from the bottom, image files from the top.
            uchar* line = image.scanLine(height - 1 - y);
            // The 32-bit view of the line is used only for the four-byte formats; RGB888 has three
            // bytes a pixel and is filled through the byte pointer.
            auto* row = reinterpret_cast<QRgb*>(line);
            for (int x = 0; x < width; ++x) {
                view.PixelColor(x, y, rgba, withAlpha ? 1 : 0);
                if (packed) {
                    line[3 * x] = static_cast<uchar>(toByte(rgba[0]));
                    line[3 * x + 1] = static_cast<uchar>(toByte(rgba[1]));
                    line[3 * x + 2] = static_cast<uchar>(toByte(rgba[2]));
                } else {
                    // The fourth channel is inverted for the file: 0 becomes 255 (opaque) and 1
                    // becomes 0 (fully transparent).
                    const int alpha = withAlpha ? toByte(1.0f - rgba[3]) : 255;
                    row[x] = qRgba(toByte(rgba[0]), toByte(rgba[1]), toByte(rgba[2]), alpha);
                }
            }
        }
    };
    // Pixel reads are independent and lock-free: rows are shared out over the cores, except in
    // pictures too small to gain from it.
    const int grainRows = std::max(1, 65536 / width);
    // A grain is about 65,536 pixels: a width of 1920 gives 34 rows. A 100 by 100 image would get
    // 655 rows, cut to its height of 100, so it is a single piece. Widths above 65,536 divide to 0
    // and are raised to one row.
    kycore::parallelFor(0, height, std::min(grainRows, height), rows);
    return image;
}

bool writeRenderImage(CKyView& view, const QString& path, int number, CKyNativeImageProgress* progress,
                      QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // Temporary files of an earlier write into this folder that was killed.
    kycore::sweepStaleTemps(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString());
    if (number < 1 || number > 9) number = 1;
    switch (number) {
    case 6: return view.WriteHdrFile(utf16(path)) ? true : fail(withCause(QStringLiteral("The HDR file could not be written"), view));
    case 7:
    case 8:
        return view.WriteExrFile(utf16(path), number == 8 ? 1 : 0)
                   ? true
                   : fail(withCause(QStringLiteral("The EXR file could not be written"), view));
    case 9:
        return view.WriteNativeFile(utf16(path), progress)
                   ? true
                   : fail(withCause(QStringLiteral("The image file could not be written"), view));
    default: break;
    }
    const bool alpha = number == 3 || number == 5;
    const QImage image = exportImage8(view, alpha);
    if (image.isNull()) return fail(QStringLiteral("There is no image to save."));
    const char* format = (number == 2 || number == 3) ? "TIFF" : (number == 4 || number == 5) ? "PNG" : "JPEG";
    // Qt lists its formats in lower case. The check comes before the file is opened, so a missing
    // encoder never touches the target.
    if (!QImageWriter::supportedImageFormats().contains(QByteArray(format).toLower()))
        return fail(QStringLiteral("No %1 encoder is available.").arg(QLatin1String(format)));
    ReplacingFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(saveError(file, {}));
    QImageWriter writer(&file, format);
    if (number == 1) writer.setQuality(99);
    if (!writer.write(alpha ? image : image.convertToFormat(QImage::Format_RGB888))) {
        // Cancelling drops what was written so far, so a half-encoded image cannot replace the
        // previous file.
        file.cancelWriting();
        return fail(saveError(file, writer.errorString()));
    }
    if (!file.commit()) return fail(saveError(file, {}));
    return true;
}

}  // namespace zem
