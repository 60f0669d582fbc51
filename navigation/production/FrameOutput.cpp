/*
 * Names animation frames and writes a view's rendered picture to disk. Ordinary image types are
 * read out as 8-bit pixels and encoded by Qt through a ReplacingFile, while the others go to
 * writeRenderImage. The result tells a missing encoder apart from other failures, with the reason
 * in the optional error string.
 */
#include "FrameOutput.h"

#include "render/RenderImageWriter.h"
#include "shell/ReplacingFile.h"

#include <kyobjects/CKyView.h>

#include <QDir>
#include <QImageWriter>

namespace zem {

// index counts from 0 and the names from 1, so index 0 gives "00001.png". Five digits are a
// minimum: index 99999 gives "100000.png". An empty folder means the current directory.
QString FrameOutput::frameFileName(const QString& folder, int index) {
    const QString base = folder.isEmpty() ? QDir::currentPath() : folder;
    const QString number = QStringLiteral("%1").arg(index + 1, 5, 10, QLatin1Char('0'));
    return QDir(base).filePath(number + QStringLiteral(".png"));
}

QImage FrameOutput::readPicture(const CKyView& view, bool withAlpha) {
    // The null image returned here is turned into a Failed result by writePicture.
    if (!view.RaytraceImageExists()) return {};
    // Without alpha in 24-bit rows: a frame of the largest size would need a second, 32-bit
    // copy otherwise.
    return exportImage8(view, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB888);
}

FrameOutput::Result FrameOutput::writePicture(const QImage& picture, const QString& path, const char* format,
                                              QString* error) {
    auto fail = [error](Result result, const QString& why) {
        if (error) *error = why;
        return result;
    };
    if (!QImageWriter::supportedImageFormats().contains(QByteArray(format).toLower()))
        return fail(Result::NoEncoder, QStringLiteral("No %1 encoder is available.").arg(QLatin1String(format)));
    if (picture.isNull()) return fail(Result::Failed, QStringLiteral("There is no image to write."));
    ReplacingFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(Result::Failed, file.errorString());
    QImageWriter writer(&file, format);
    // The comparison is exact, so only the spelling "JPEG" gets this quality.
    if (qstrcmp(format, "JPEG") == 0) writer.setQuality(99);
    if (!writer.write(picture)) {
        file.cancelWriting();
        // The device's cause ("the disk is full") says more than the encoder's.
        return fail(Result::Failed, file.errorString().isEmpty() ? writer.errorString() : file.errorString());
    }
    // Written is returned only once the commit has succeeded; encoding without an error is not
    // enough.
    if (!file.commit()) return fail(Result::Failed, file.errorString());
    return Result::Written;
}

// Null marks the types writeOutput passes to writeRenderImage. Unlisted numbers, such as 0 or 1,
// become JPEG.
const char* FrameOutput::pictureFormat(int type) {
    switch (type) {
    case 2:
    case 3: return "TIFF";
    case 4:
    case 5: return "PNG";
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: return nullptr;
    default: return "JPEG";
    }
}

FrameOutput::Result FrameOutput::writeOutput(CKyView& imageView, const QString& path, int type, QString* error) {
    if (const char* format = pictureFormat(type)) {
        // Tested before readPicture, so a missing encoder does not cost a conversion of the whole
        // image.
        if (!QImageWriter::supportedImageFormats().contains(QByteArray(format).toLower())) {
            if (error) *error = QStringLiteral("No %1 encoder is available.").arg(QLatin1String(format));
            return Result::NoEncoder;
        }
        return writePicture(readPicture(imageView, hasAlpha(type)), path, format, error);
    }
    // Type 10 is the same native file as type 9.
    const int number = type == 10 ? 9 : type;
    return writeRenderImage(imageView, path, number, nullptr, error) ? Result::Written : Result::Failed;
}

void FrameOutput::markWritten(CKyView* navView, CKyView* imageView) {
    if (navView) navView->m_bSaved = 1;
    if (imageView) imageView->m_bSaved = 1;
}

}  // namespace zem
