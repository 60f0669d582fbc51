// Shows an HDR picture on a form's browse button: the button keeps its height, takes the
// picture's aspect and shows the tone-mapped picture, or reads "Browse..." with a tool tip when
// the file cannot be found or loaded. UI thread only.
#pragma once

#include <QImage>
#include <QString>

#include <string>

class CCPServices;
class CKyHdrImage;
class QPushButton;

namespace zem {

// The picture drawn on a button of width x height pixels: pixel (x, y) takes the image colour at
// (nearest(x s), nearest((height - y - 1) s)), s = image width / button width, clamped into the
// image; components 0..1 become 0..255 (values outside are clamped).
QImage hdrButtonPicture(const CKyHdrImage& image, int width, int height);

// Finds `name` with the host's toolkit and loads it onto `button`. Returns the picture's kind
// (CKyHdrImage::HdrKind), kNone when nothing could be shown. `width` is the button's width
// without a picture.
int showHdrOnButton(QPushButton* button, CCPServices* host, const std::u16string& name, int width,
                    const QString& browseText, const QString& browseTip);

}  // namespace zem
