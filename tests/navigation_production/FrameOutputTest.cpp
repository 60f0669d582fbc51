// Image output of production runs: frame file names, the picture read from a rendered view, and
// the files of every output type.
#include "ProductionFixture.h"

#include "navigation/production/FrameOutput.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using zem::FrameOutput;

namespace {

int expectedByte(float value) { return std::clamp(static_cast<int>(std::lround(value * 255.0f)), 0, 255); }

// The answer 2 has to be set before the call, because RenderingNav::Render raytraces the image
// view only when its scripted answer is 2. The call returns after the raytracing has stopped or 30
// seconds have passed, so the pixels can be read straight away. Clearing the log drops the record
// of this setup render.
void renderSphere(zem::test::ProductionScene& scene, int passes = 2) {
    scene.nav.log.setAnswer("Render", 2);
    scene.nav.Render(nullptr, passes, 1, 0, 0);
    scene.nav.log.clear();
}

// A file that cannot be opened gives an empty array and a short file gives fewer bytes than asked
// for, so a comparison with a non-empty expectation fails instead of crashing.
QByteArray head(const QString& path, int bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(bytes);
}

}  // namespace

// The index counts from zero and the name from one, so index 41 becomes 00042. Index 99998 is the
// last one that fits in five digits. A trailing slash on the folder must not be doubled, and an
// empty folder means the current directory.
TEST(FrameOutput, NamesFramesByTheirOneBasedNumberInFiveDigits) {
    struct Case {
        QString folder;
        int index;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("/frames"), 0, QStringLiteral("/frames/00001.png")},
        {QStringLiteral("/frames"), 41, QStringLiteral("/frames/00042.png")},
        {QStringLiteral("/frames"), 99998, QStringLiteral("/frames/99999.png")},
        {QStringLiteral("/frames/"), 9, QStringLiteral("/frames/00010.png")},
        {QString(), 0, QDir::current().filePath(QStringLiteral("00001.png"))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameOutput::frameFileName(c.folder, c.index), c.expected) << c.folder.toStdString() << " " << c.index;
}

TEST(FrameOutput, PictureHoldsTheViewsPixelsTopRowFirstWithAlphaFromTransparency) {
    zem::test::ProductionScene scene;
    renderSphere(scene);
    const CKyView& view = *scene.imageView;
    int w = 0, h = 0;
    view.Resolution(w, h);
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 12);
    // The same rendered view is read twice, so the two pictures differ only in whether
    // transparency is carried over as an alpha channel.
    for (const bool alpha : {false, true}) {
        const QImage picture = FrameOutput::readPicture(view, alpha);
        ASSERT_EQ(picture.size(), QSize(w, h));
        EXPECT_EQ(picture.hasAlphaChannel(), alpha);
        int transparent = 0, opaque = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                float c[4];
                // The last argument asks for transparency in c[3]; it is requested only in the
                // alpha round, and c[3] is not looked at in the other.
                view.PixelColor(x, y, c, alpha ? 1 : 0);
                // The view counts rows from the bottom and QImage from the top, so view row 0 is
                // compared with picture row 11 and view row 11 with picture row 0.
                const QRgb p = picture.pixel(x, h - 1 - y);
                ASSERT_EQ(qRed(p), expectedByte(c[0])) << x << "," << y;
                ASSERT_EQ(qGreen(p), expectedByte(c[1])) << x << "," << y;
                ASSERT_EQ(qBlue(p), expectedByte(c[2])) << x << "," << y;
                if (alpha) {
                    // The view reports transparency while the picture stores opacity: an empty
                    // background pixel with c[3] = 1 must become alpha 0, and a solid one with
                    // c[3] = 0 must become alpha 255.
                    ASSERT_EQ(qAlpha(p), expectedByte(1.0f - c[3])) << x << "," << y;
                    transparent += qAlpha(p) == 0;
                    opaque += qAlpha(p) == 255;
                }
            }
        }
        if (alpha) {
            // The sphere fills the middle of the frame, the empty background its corners.
            EXPECT_GT(transparent, 0);
            // Both extremes have to occur; if the alpha were the same all over the frame, the
            // comparison above could not tell a correct conversion from a constant.
            EXPECT_GT(opaque, 0);
        }
    }
}

TEST(FrameOutput, BrightPixelsAreClampedToWhite) {
    zem::test::ProductionScene scene;
    // A light far too strong for the image: the lit side of the sphere is brighter than 1.
    scene.imageView->SetBrightness(1.0f);
    // Values above 1 come from these exposure settings on the view; the light is the same one that
    // the other tests use.
    scene.imageView->SetWorldAvgLum(0.001f);
    renderSphere(scene);
    const QImage picture = FrameOutput::readPicture(*scene.imageView, false);
    int over = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            float c[4];
            scene.imageView->PixelColor(x, y, c, 0);
            // Only pixels whose red is above 1 are checked, and only in red. The row is flipped
            // here too, with 11 as the last row of the 12-pixel-high picture.
            if (c[0] > 1.0f) {
                ++over;
                EXPECT_EQ(qRed(picture.pixel(x, 11 - y)), 255);
            }
        }
    EXPECT_GT(over, 0) << "the scene must produce values above 1 for this test to mean anything";
}

// Each type is checked by the first bytes of its file. Types 0 and 11 lie outside the range 1 to
// 10 used in these tests and are expected to give the same format as type 1.
TEST(FrameOutput, WritesEveryOutputTypeInItsFormat) {
    zem::test::ProductionScene scene;
    renderSphere(scene);
    const QString folder = zem::test::freshFolder(QStringLiteral("types"));
    struct Case {
        int type;
        QByteArray magic;
        bool alpha;
    };
    // The length is passed explicitly because the signature ends in a zero byte; the constructor
    // without a length would stop there and compare three bytes only.
    const QByteArray tiffLittle("II*\0", 4);
    const Case cases[] = {
        {1, QByteArray("\xFF\xD8\xFF", 3), false},
        {2, tiffLittle, false},
        {3, tiffLittle, true},
        {4, QByteArray("\x89PNG", 4), false},
        {5, QByteArray("\x89PNG", 4), true},
        {6, QByteArray("#?"), false},
        {7, QByteArray("\x76\x2F\x31\x01", 4), false},
        {8, QByteArray("\x76\x2F\x31\x01", 4), false},
        {0, QByteArray("\xFF\xD8\xFF", 3), false},
        {11, QByteArray("\xFF\xD8\xFF", 3), false},
    };
    for (const Case& c : cases) {
        // The path has no extension, so the format can come only from the type number, and
        // QImageReader has to recognise it from the content.
        const QString path = QDir(folder).filePath(QStringLiteral("type%1").arg(c.type));
        QString error;
        ASSERT_EQ(FrameOutput::writeOutput(*scene.imageView, path, c.type, &error), FrameOutput::Result::Written)
            << c.type << " " << error.toStdString();
        EXPECT_TRUE(head(path, c.magic.size()).startsWith(c.magic)) << "type " << c.type;
        // Types without a picture format are checked by their first bytes only. The others are
        // read back, which shows that the whole file decodes and that types 3 and 5 keep the alpha
        // channel that types 2 and 4 lack.
        if (FrameOutput::pictureFormat(c.type)) {
            QImageReader reader(path);
            const QImage back = reader.read();
            ASSERT_FALSE(back.isNull()) << c.type;
            EXPECT_EQ(back.size(), QSize(16, 12));
            EXPECT_EQ(back.hasAlphaChannel(), c.alpha) << "type " << c.type;
        }
    }
}

TEST(FrameOutput, TypeTenWritesTheSameNativeFileAsTypeNine) {
    zem::test::ProductionScene scene;
    renderSphere(scene);
    const QString folder = zem::test::freshFolder(QStringLiteral("native"));
    const QString nine = QDir(folder).filePath(QStringLiteral("nine.ZemImage"));
    const QString ten = QDir(folder).filePath(QStringLiteral("ten.ZemImage"));
    ASSERT_EQ(FrameOutput::writeOutput(*scene.imageView, nine, 9), FrameOutput::Result::Written);
    ASSERT_EQ(FrameOutput::writeOutput(*scene.imageView, ten, 10), FrameOutput::Result::Written);
    QFile a(nine), b(ten);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    const QByteArray bytesNine = a.readAll();
    // More than 192 bytes means more than one byte per pixel, so two equally empty or header-only
    // files cannot pass the comparison that follows.
    EXPECT_GT(bytesNine.size(), 16 * 12);
    EXPECT_EQ(bytesNine, b.readAll());
    CKyView reopened(scene.host.doc.get());
    // Equal bytes alone would not show that the file is usable, so a second view on the same
    // document reads it back. The cast is needed because utf16() returns a pointer to ushort,
    // while the view takes char16_t; both are 16 bits wide.
    EXPECT_NE(reopened.ReadNativeFile(reinterpret_cast<const char16_t*>(ten.utf16())), 0);
}

TEST(FrameOutput, AFailedWriteLeavesNoFileAndKeepsThePreviousOne) {
    zem::test::ProductionScene scene;
    renderSphere(scene);
    const QString folder = zem::test::freshFolder(QStringLiteral("fail"));
    const QString missing = QDir(folder).filePath(QStringLiteral("no/such/folder/00001.png"));
    QString error;
    // The parent folders do not exist and must not be created: the write fails, fills in the error
    // text and leaves nothing at the path.
    EXPECT_EQ(FrameOutput::writeOutput(*scene.imageView, missing, 4, &error), FrameOutput::Result::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(missing));

    // An empty view has nothing to write: the existing file stays as it was.
    const QString kept = QDir(folder).filePath(QStringLiteral("kept.png"));
    {
        // The inner scope closes the file, so its content is on disk before writePicture is tried
        // on the same path.
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("previous");
    }
    CKyView empty(scene.host.doc.get());
    EXPECT_EQ(FrameOutput::writePicture(FrameOutput::readPicture(empty, false), kept, "PNG"), FrameOutput::Result::Failed);
    // Asking for 100 bytes of an 8-byte file makes the comparison cover its length as well: text
    // appended to the old content would show up.
    EXPECT_EQ(head(kept, 100), QByteArray("previous"));
}
