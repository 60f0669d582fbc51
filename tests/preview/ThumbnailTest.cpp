// The thumbnail: view rows bottom-up become picture rows top-down, channels are rounded and held
// within 0 to 255, and the JPEG is exactly what the encoder writes to a file at quality 99.
#include "materials/preview/PreviewThumbnail.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(PreviewThumbnail, ChannelRule) {
    struct Case { float c; int expected; };
    const Case cases[] = {{0.0f, 0}, {1.0f, 255}, {0.5f, 128}, {0.998f, 254}, {1.7f, 255},
                          {1000.0f, 255}, {-0.2f, 0}, {-1000.0f, 0}, {1.0f / 510.0f, 1},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {std::numeric_limits<float>::infinity(), 255}};
    for (const Case& c : cases) EXPECT_EQ(zem::thumbnailChannel(c.c), c.expected) << c.c;
}

// A view whose bottom row (y = 0) is red, whose column 0 is pure green above that, the rest blue;
// components outside 0 to 1 must come out as 255 and 0.
void TestView(int x, int y, float* rgba) {
    if (y == 0) {
        rgba[0] = 3.0f; rgba[1] = -2.0f; rgba[2] = -0.5f;
    } else if (x == 0) {
        rgba[0] = 0.0f; rgba[1] = 1.0f; rgba[2] = 0.0f;
    } else {
        rgba[0] = 0.0f; rgba[1] = 0.0f; rgba[2] = 1.0f;
    }
    rgba[3] = 0.25f;
}

TEST(PreviewThumbnail, BottomViewRowBecomesTheBottomPictureRow) {
    const QImage image = zem::previewThumbnailImage(192, 192, TestView);
    ASSERT_EQ(image.size(), QSize(192, 192));
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    for (int x : {0, 50, 191}) EXPECT_EQ(image.pixel(x, 191), qRgb(255, 0, 0)) << "bottom row, column " << x;
    for (int y : {0, 1, 100, 190}) {
        EXPECT_EQ(image.pixel(0, y), qRgb(0, 255, 0)) << "column 0, row " << y;
        EXPECT_EQ(image.pixel(1, y), qRgb(0, 0, 255)) << "column 1, row " << y;
    }
}

TEST(PreviewThumbnail, IsAJpegOfTheViewSize) {
    const QByteArray jpeg = zem::encodePreviewThumbnail(192, 192, TestView);
    ASSERT_FALSE(jpeg.isEmpty());
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8"));
    const QImage decoded = QImage::fromData(jpeg, "JPEG");
    EXPECT_EQ(decoded.size(), QSize(192, 192));
    EXPECT_GT(qBlue(decoded.pixel(100, 60)), 240) << "quality 99 keeps a flat area";
}

TEST(PreviewThumbnail, BytesAreThoseTheEncoderWritesToAFile) {
    const QImage expectedImage = zem::previewThumbnailImage(192, 192, TestView);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(99);
    ASSERT_TRUE(writer.write(expectedImage));
    file.close();
    ASSERT_TRUE(file.open());
    const QByteArray fromFile = file.readAll();

    const QByteArray inMemory = zem::encodePreviewThumbnail(192, 192, TestView);
    EXPECT_EQ(inMemory.size(), fromFile.size());
    EXPECT_TRUE(inMemory == fromFile);
}

TEST(PreviewThumbnail, NothingForAnEmptyImage) {
    EXPECT_TRUE(zem::encodePreviewThumbnail(0, 192, TestView).isEmpty());
    EXPECT_TRUE(zem::encodePreviewThumbnail(192, -1, TestView).isEmpty());
    EXPECT_TRUE(zem::encodePreviewThumbnail(192, 192, {}).isEmpty());
}

}  // namespace
