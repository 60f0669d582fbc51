/*
 * Lets the user choose a background image and set its projection and rotation, and draws the image
 * on the browse button. A chosen file goes into the document first, and ShowPicture then reads the
 * name back from there, so a click and a refill take the same path to the button. Unlike a click
 * in the HDR forms, a click here emits no BackgroundChanged.
 */
#include "ImageSkyForm.h"

#include "shell/PictureFileReader.h"

#include "ProjectionControls.h"
#include "SkyAngles.h"

#include "host/CCPServices.h"
#include "lighting/tab/DropDownList.h"
#include "shell/FileFilter.h"
#include "shell/Dialogs.h"
#include "shell/NumberBox.h"
#include "shell/WindowRegistry.h"
#include "shell/ZemStringTable.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyImageMap.h>
#include <kyobjects/CKyToolkit.h>

#include <QImageReader>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

ZEM_REGISTER_WINDOW(ImageSkyForm);

ImageSkyForm::ImageSkyForm(QWidget* parent)
    : SkyPictureForm(parent, "ImageSkyForm", 0, "imageButton", tr("Select Image..."), kButtonWidth, kButtonHeight,
                     "ImageAz") {
    imageButton = m_picture;
    ImageAz = m_rotation;
    LayOutProjected("labelImageAz");
    setFixedWidth(260);

    connect(imageButton, &QPushButton::clicked, this, &ImageSkyForm::imageButton_Click);
    BindRotation(&CKyDoc::GetBgImageRotation, &CKyDoc::SetBgImageRotation, false, false);
    // The list index is the stored projection itself, with no background type involved; a stored
    // value outside 0..2 shows the nearest entry.
    m_values
        .list(Projection, [this](const CKyDoc& d) { return std::clamp(d.GetBackgroundProjection(m_Which), 0, 2); },
              [this](CKyDoc& d, int projection) { d.SetBackgroundProjection(projection, m_Which); })
        .then([this] { SetVisibility(); });
}

void ImageSkyForm::Load() {
    // A picture already on the button keeps it; only the browse text and tip are translated.
    const QString text = imageButton->text();
    const QString tip = imageButton->toolTip();
    Localize();
    // Empty text is the sign that ShowPicture has put a picture on the button. Localize may have
    // filled in the browse text, so the saved text and the tip with the file path are put back.
    if (text.isEmpty()) {
        imageButton->setText(text);
        imageButton->setToolTip(tip);
    }
}

void ImageSkyForm::Refilled(const CKyDoc& d) { FillProjection(d); }

void ImageSkyForm::ShowPicture() {
    // The browse state is restored first, so each early return below leaves a readable button of
    // standard size and not the previous picture.
    imageButton->setIcon(QIcon());
    imageButton->setFixedSize(kButtonWidth, kButtonHeight);
    imageButton->setText(m_BrowseText);
    imageButton->setToolTip(m_BrowseTip);
    CKyDoc* d = doc();
    CKyToolkit* toolkit = m_pHost ? m_pHost->GetToolkit() : nullptr;
    if (!d || !toolkit) return;
    const std::u16string& name = d->GetBackgroundImage(m_Which);
    if (name.empty()) return;
    KyChar path[kKyPathChars] = {};
    if (!toolkit->FindFile(name.c_str(), path)) return;
    const QString found = QString::fromUtf16(path);
    zem::PictureFileReader source(found);
    // Has to be set before read(), so that an orientation stored in the file is applied and width
    // and height are those of the upright picture.
    source.reader().setAutoTransform(true);
    const QImage picture = source.opened() ? source.reader().read() : QImage();
    if (picture.isNull() || picture.height() <= 0) return;
    // The height stays at 120 and the width follows the aspect: 1600 x 800 gives 240. A very
    // narrow picture, such as 10 x 2000, would come to 0 in integer division, hence the minimum of
    // 1.
    const int width = std::max(1, kButtonHeight * picture.width() / picture.height());
    imageButton->setFixedSize(width, kButtonHeight);
    imageButton->setIcon(QIcon(QPixmap::fromImage(picture.scaled(width, kButtonHeight))));
    // Leaves 2 pixels of button on each side of the icon, so a 240 x 120 button shows it at 236 x
    // 116.
    imageButton->setIconSize(QSize(width - 4, kButtonHeight - 4));
    imageButton->setText(QString());
    imageButton->setToolTip(found);
}

void ImageSkyForm::imageButton_Click() {
    CKyDoc* d = doc();
    if (!d) return;
    QString path;
    {
        // The inner block ends the keeper's life as soon as the dialog has closed, before the
        // image is loaded.
        zem::CurrentFolderKeeper keeper;
        path = zem::dialogs().openFile(this, QString(), QString::fromStdU16String(d->GetBackgroundImage(m_Which)),
                                       zem::qtFileFilter(QString::fromUtf16(ZemStringTable::LocalizeString(
                                           u"Image Files|*.jpg;*.png;*.tif;*.bmp", 89))));
    }
    // An empty path means the dialog was cancelled, and the current background stays.
    if (path.isEmpty()) return;
    const std::u16string file = path.toStdU16String();
    CKyImageMap image;
    const int loaded = image.Load(file.c_str());
    d = doc();
    d->SetBackgroundImage(image, m_Which);
    // A picture that does not load is still the chosen background; it shows once it can be read.
    if (loaded <= 0) d->SetBackgroundImageFile(file, m_Which);
    ShowPicture();
}
