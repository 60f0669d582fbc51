/*
 * Reads the view pixel by pixel into an RGB image and encodes that as JPEG in memory. A failure in
 * either step ends as an empty byte array, because a null image passes through the encoder as
 * empty bytes.
 */
#include "materials/preview/PreviewThumbnail.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace zem {

// For example, 0.5 gives 127.5 + 0.5 = 128. The limits are tested before the cast, since
// converting a float outside the range of int is undefined.
int thumbnailChannel(float c) {
    const float scaled = c * 255.0f + 0.5f;
    if (!(scaled > 0.0f)) return 0;  // also NaN
    if (scaled >= 255.0f) return 255;
    return static_cast<int>(scaled);
}

QImage previewThumbnailImage(int width, int height, const PixelColorReader& pixelColor) {
    if (width <= 0 || height <= 0 || !pixelColor) return {};
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull()) return {};
    for (int y = 0; y < height; ++y) {
        // Flips the rows: at height 192, view row 0 goes to picture row 191. scanLine finds each
        // row's start, as QImage pads rows to a multiple of four bytes.
        uchar* row = image.scanLine(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            float rgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            pixelColor(x, y, rgba);
            uchar* p = row + static_cast<std::ptrdiff_t>(x) * 3;
            p[0] = static_cast<uchar>(thumbnailChannel(rgba[0]));
            p[1] = static_cast<uchar>(thumbnailChannel(rgba[1]));
            p[2] = static_cast<uchar>(thumbnailChannel(rgba[2]));
        }
    }
    return image;
}

QByteArray encodeThumbnailJpeg(const QImage& image) {
    if (image.isNull()) return {};
    if (!QImageWriter::supportedMimeTypes().contains("image/jpeg")) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(99);
    if (!writer.write(image)) return {};
    return bytes;
}

QByteArray encodePreviewThumbnail(int width, int height, const PixelColorReader& pixelColor) {
    return encodeThumbnailJpeg(previewThumbnailImage(width, height, pixelColor));
}

}  // namespace zem
