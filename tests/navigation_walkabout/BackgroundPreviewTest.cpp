// The background button's picture of a high-dynamic-range file: 600 pixels wide, rows flipped,
// tone-mapped through CKyHdrImage, saved beside the source; an unreadable file gives no picture.
#include "navigation/walkabout/BackgroundPreview.h"

#include <kyobjects/CKyHdrImage.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// A Radiance picture of w x h flat (uncompressed) RGBE pixels; the top row bright red, the rest
// dim blue.
QString writeHdr(int w, int h) {
    const QString path = QDir::temp().filePath(QStringLiteral("bg-%1x%2.hdr").arg(w).arg(h));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %1 +X %2\n").arg(h).arg(w).toLatin1());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char red[4] = {char(200), 0, 0, char(129)};   // 1.56 red
            const char blue[4] = {0, 0, char(128), char(127)};  // 0.125 blue
            file.write(y == 0 ? red : blue, 4);
        }
    return path;
}

}  // namespace

TEST(BackgroundPreview, HdrPictureIs600WideWithTheTopRowOnTop) {
    const QString path = writeHdr(6, 3);
    QFile::remove(BackgroundPreview::previewPath(path));
    const QImage picture = BackgroundPreview::make(path, true);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 600);
    EXPECT_EQ(picture.height(), 300);
    const QColor top = picture.pixelColor(300, 0);
    const QColor bottom = picture.pixelColor(300, 299);
    EXPECT_GT(top.red(), top.blue()) << "the file's first row is its top";
    EXPECT_GT(bottom.blue(), bottom.red());
    EXPECT_EQ(top.alpha(), 255);
    // The same colours CKyHdrImage gives, each channel rounded to 0..255.
    CKyHdrImage image;
    ASSERT_TRUE(image.Init(reinterpret_cast<const char16_t*>(path.utf16())));
    float rgb[3];
    image.Color(3, 0, rgb);
    EXPECT_EQ(bottom.blue(), std::clamp(int(rgb[2] * 255.0f + 0.5f), 0, 255));
    EXPECT_TRUE(QFileInfo::exists(BackgroundPreview::previewPath(path))) << "the preview is saved beside the source";
}

TEST(BackgroundPreview, UnreadableFilesGiveNoPicture) {
    const QString broken = QDir::temp().filePath(QStringLiteral("broken.hdr"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#?RADIANCE\nnot a picture");
    file.close();
    EXPECT_TRUE(BackgroundPreview::make(broken, true).isNull());
    EXPECT_TRUE(BackgroundPreview::make(QDir::temp().filePath(QStringLiteral("missing.png")), false).isNull());
    EXPECT_FALSE(QFileInfo::exists(BackgroundPreview::previewPath(broken)));
}
