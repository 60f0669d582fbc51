/*
 * Turns a background file into a preview picture, loading an ordinary file as it is and sampling a
 * high-dynamic-range one pixel by pixel through CKyHdrImage into a picture that is returned
 * whether or not saving it worked.
 */
#include "BackgroundPreview.h"

#include <kyobjects/CKyHdrImage.h>

#include "shell/ReplacingFile.h"

#include <QImageWriter>

#include <algorithm>

namespace {

int roundHalf(double x) { return static_cast<int>(x + 0.5); }

int channel(float c) { return std::clamp(roundHalf(double(c) * 255.0), 0, 255); }

void savePreview(const QImage& picture, const QString& path) {
    zem::ReplacingFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    QImageWriter writer(&file, "png");
    // commit() is reached only when the writer has encoded the picture without an error.
    if (writer.write(picture)) file.commit();
}

}  // namespace

QImage BackgroundPreview::make(const QString& path, bool isHdr) {
    if (isHdr) return hdr(path);
    QImage picture(path);
    return picture;
}

QImage BackgroundPreview::hdr(const QString& path) {
    CKyHdrImage image;
    if (!image.Init(reinterpret_cast<const char16_t*>(path.utf16()))) return {};
    const int w = image.Width();
    const int h = image.Height();
    if (w <= 0 || h <= 0) return {};
    // Keeps the source's proportions: 2000 x 1000 gives 300 rows. The product is taken in long
    // long so that large sizes do not overflow, and a very wide image still gets one row.
    const int height = std::max(1, static_cast<int>(static_cast<long long>(kWidth) * h / w));
    QImage picture(kWidth, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // Image rows count from the bottom; the scale is the width's for both axes.
        const int row = std::clamp(roundHalf(double(height - y - 1) * w / kWidth), 0, h - 1);
        for (int x = 0; x < kWidth; ++x) {
            const int column = std::clamp(roundHalf(double(x) * w / kWidth), 0, w - 1);
            float rgb[3];
            image.Color(column, row, rgb);
            line[x] = qRgba(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]), 255);
        }
    }
    savePreview(picture, previewPath(path));
    return picture;
}
