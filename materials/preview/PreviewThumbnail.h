// Turns a preview image into the JPEG thumbnail that a material stores: the view's pixels, whose
// rows run bottom-up, become a 24-bit picture with its first row at the top, encoded as JPEG at
// quality 99 in memory. Any thread; no state.
#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>

namespace zem {

// Reads the colour of view pixel (x, y), y = 0 being the bottom row, as four floats.
using PixelColorReader = std::function<void(int x, int y, float* rgba)>;

// The w x h 24-bit picture of the view: view pixel (x, y) at picture column x, row h - 1 - y.
// Null when the size is not positive or no memory is left.
QImage previewThumbnailImage(int width, int height, const PixelColorReader& pixelColor);

// The JPEG bytes (quality 99) of the picture, or empty when no JPEG encoder exists or encoding fails.
QByteArray encodeThumbnailJpeg(const QImage& image);

// Both steps.
QByteArray encodePreviewThumbnail(int width, int height, const PixelColorReader& pixelColor);

// A colour component 0 to 1 as a channel byte: truncate(c * 255 + 0.5), held within 0 to 255.
int thumbnailChannel(float c);

}  // namespace zem
