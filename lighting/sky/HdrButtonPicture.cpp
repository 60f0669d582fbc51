/*
 * Renders an HDR picture as a button icon by nearest-pixel sampling and conversion to bytes.
 * showHdrOnButton first puts the button into its browse state, then finds and loads the file, fits
 * the button's width to the picture's aspect and has hdrButtonPicture draw at exactly that size.
 * No state is kept between calls, so each call reads the file again.
 */
#include "HdrButtonPicture.h"

#include "host/CCPServices.h"

#include <kyobjects/CKyHdrImage.h>
#include <kyobjects/CKyToolkit.h>

#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace zem {

namespace {

// Rounds to nearest before clamping: 0.5 gives 128, 2.0 gives 255 and a negative component ends at
// 0.
int toByte(float c) {
    return std::clamp(static_cast<int>(c * 255.0f + 0.5f), 0, 255);
}

}  // namespace

QImage hdrButtonPicture(const CKyHdrImage& image, int width, int height) {
    QImage picture(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    if (image.Width() <= 0 || image.Height() <= 0 || width <= 0 || height <= 0) {
        picture.fill(Qt::black);
        return picture;
    }
    // One scale serves both axes because showHdrOnButton derives the width from the aspect: 1024 x
    // 512 at height 120 gives width 240 and s = 4.267.
    const double s = static_cast<double>(image.Width()) / width;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // Image row 0 lands at the bottom: in that example y = 0 reads row 508 and y = 119 reads
        // row 0.
        const int iy = std::clamp(static_cast<int>((height - y - 1) * s + 0.5), 0, image.Height() - 1);
        for (int x = 0; x < width; ++x) {
            const int ix = std::clamp(static_cast<int>(x * s + 0.5), 0, image.Width() - 1);
            float rgb[3];
            image.Color(ix, iy, rgb);
            line[x] = qRgb(toByte(rgb[0]), toByte(rgb[1]), toByte(rgb[2]));
        }
    }
    return picture;
}

int showHdrOnButton(QPushButton* button, CCPServices* host, const std::u16string& name, int width,
                    const QString& browseText, const QString& browseTip) {
    const int height = button->height();
    button->setFixedWidth(width);
    // The browse state is set first so that every early return below leaves it in place, without
    // the previous icon.
    button->setIcon(QIcon());
    button->setText(browseText);
    button->setToolTip(browseTip);
    CKyToolkit* toolkit = host ? host->GetToolkit() : nullptr;
    if (!toolkit || name.empty()) return CKyHdrImage::kNone;
    KyChar path[kKyPathChars] = {};
    if (!toolkit->FindFile(name.c_str(), path)) return CKyHdrImage::kNone;
    CKyHdrImage image;
    if (!image.Init(path) || image.Width() <= 0 || image.Height() <= 0) return CKyHdrImage::kNone;
    const int pictureWidth = std::max(1, height * image.Width() / image.Height());
    button->setFixedWidth(pictureWidth);
    const QImage picture = hdrButtonPicture(image, pictureWidth, height);
    button->setIcon(QIcon(QPixmap::fromImage(picture)));
    button->setIconSize(QSize(pictureWidth - 4, height - 4));
    button->setText(QString());
    button->setToolTip(QString::fromStdU16String(name));
    return image.Kind();
}

}  // namespace zem
