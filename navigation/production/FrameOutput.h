// Image output of production runs: the numbered frame file names, the rendered picture read
// from a view pixel by pixel, and the image files of the ten output types:
//   1 JPEG (quality 99), 2 TIFF, 3 TIFF with alpha, 4 PNG, 5 PNG with alpha, 6 HDR, 7 EXR,
//   8 EXR with alpha, 9 and 10 the native image file; any other number is written as 1.
// Pictures are written to a temporary file beside the target and renamed into place, so a
// failed write leaves any previous file as it was. UI thread (the view must not be rendering).
#pragma once

#include <QImage>
#include <QString>

class CKyView;

namespace zem {

class FrameOutput {
public:
    enum class Result {
        Written,
        NoEncoder,  // the system has no encoder for the picture format: nothing was written
        Failed,     // the file could not be written
    };

    // "<folder>/<n>.png" with n = index + 1 as five digits; an empty folder is the process's
    // current directory.
    static QString frameFileName(const QString& folder, int index);

    // The view's image, top row first: 32-bit with alpha (alpha = 1 - transparency) or 24-bit
    // RGB; colours rounded to 0..255 and clamped. Null when the view holds no image.
    static QImage readPicture(const CKyView& view, bool withAlpha);

    // Writes a picture in a Qt image format ("PNG", "TIFF", "JPEG"; JPEG at quality 99).
    static Result writePicture(const QImage& picture, const QString& path, const char* format,
                               QString* error = nullptr);

    // Writes the image view's image as output type `type`. The library writers (types 6 to 10)
    // report Failed when they refuse.
    static Result writeOutput(CKyView& imageView, const QString& path, int type, QString* error = nullptr);

    // The picture format of a bitmap output type ("JPEG", "TIFF", "PNG"), or null for the types
    // the library writes.
    static const char* pictureFormat(int type);
    static bool hasAlpha(int type) { return type == 3 || type == 5; }

    // Sets the image-written mark on both views (either may be null).
    static void markWritten(CKyView* navView, CKyView* imageView);
};

}  // namespace zem
