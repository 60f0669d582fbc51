// Pictures the windows show are read from regular files only, and formats without a signature
// are known by their suffix.
#include "shell/PictureFileReader.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString folderPath(const char* stem) { return QString::fromStdString(zem::test::makeTempFolder(stem).string()); }

}  // namespace

TEST(PictureFileReader, ReadsPicturesAndRefusesPipesAndFolders) {
    const QString folder = folderPath("pictures");
    QImage red(3, 2, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(folder + QStringLiteral("/red.png")));
    // A Targa file (no signature): 3 x 2 pixels of 24 bits.
    QByteArray tga(18, '\0');
    tga[2] = 2;
    tga[12] = 3;
    tga[14] = 2;
    tga[16] = 24;
    for (int i = 0; i < 6; ++i)
        tga.append("\x00\x00\xff", 3);
    tga.append(QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.", 18)); // the footer Qt's reader looks for
    QFile targa(folder + QStringLiteral("/red.tga"));
    ASSERT_TRUE(targa.open(QIODevice::WriteOnly));
    targa.write(tga);
    targa.close();
    const QString pipe = folder + QStringLiteral("/pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        const char* file;
        bool shown;
    } cases[] = {{"red.png", true}, {"red.tga", true}, {"pipe.png", false}, {"", false}, {"none.png", false}};
    for (const auto& c : cases) {
        const QString path = QString::fromLatin1(c.file).isEmpty() ? folder : folder + QLatin1Char('/') + QLatin1String(c.file);
        zem::PictureFileReader source(path); // a pipe would block here if it were opened for reading
        EXPECT_EQ(source.opened(), c.shown) << c.file;
        const QImage image = zem::PictureFileReader::read(path);
        EXPECT_EQ(image.isNull(), !c.shown) << c.file;
        if (c.shown) {
            EXPECT_EQ(image.size(), QSize(3, 2)) << c.file;
            EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(255, 0, 0)) << c.file;
        }
    }
    zem::PictureFileReader scaled(folder + QStringLiteral("/red.png"));
    EXPECT_EQ(scaled.reader().size(), QSize(3, 2));
    scaled.reader().setScaledSize(QSize(6, 4));
    EXPECT_EQ(scaled.reader().read().size(), QSize(6, 4));
}
