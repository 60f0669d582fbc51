// Writes a view's image in one of the nine formats of the save dialogs (the filter number):
// 1 JPEG (quality 99), 2 TIFF, 3 TIFF with alpha, 4 PNG, 5 PNG with alpha through the 8-bit
// export; 6 HDR, 7 EXR, 8 EXR with alpha, 9 native image through the view. Any other number is 1.
// The 8-bit formats are written to a temporary file beside the target and renamed into place, so
// a failed write leaves no file and keeps any previous one. Any thread that may read the view.
#pragma once

#include <QImage>
#include <QString>

class CKyNativeImageProgress;
class CKyView;

namespace zem {

// The view's image as 8-bit pixels, top row first (with alpha for numbers 3 and 5).
QImage exportImage8(const CKyView& view, bool withAlpha);
// The same in a format of its own: RGB888 (three bytes a pixel, for the largest frames), RGB32
// or ARGB32 (with alpha).
QImage exportImage8(const CKyView& view, QImage::Format format);

// Writes the file; returns true when it was written. `error` receives a reason on failure.
bool writeRenderImage(CKyView& view, const QString& path, int number, CKyNativeImageProgress* progress,
                      QString* error = nullptr);

}  // namespace zem
