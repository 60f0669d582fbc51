#include "ImageSkyForm.h"

#include "shell/PictureFileReader.h"

#include "ProjectionControls.h"
#include "SkyAngles.h"

#include "host/CCPServices.h"
#include "lighting/sun/AzDisplay.h"
#include "lighting/tab/DropDownList.h"
#include "lighting/tab/FileFilter.h"
#include "shell/Dialogs.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"
#include "shell/ZemStringTable.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyImageMap.h>
#include <kyobjects/CKyToolkit.h>

#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ZEM_REGISTER_WINDOW(ImageSkyForm);

ImageSkyForm::ImageSkyForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ImageSkyForm"));
    m_BrowseText = tr("Browse...");
    m_BrowseTip = tr("Select Image...");
    imageButton = new QPushButton(m_BrowseText, this);
    imageButton->setObjectName(QStringLiteral("imageButton"));
    imageButton->setToolTip(m_BrowseTip);
    imageButton->setFixedSize(kButtonWidth, kButtonHeight);
    Projection = new zem::DropDownList(this);
    Projection->setObjectName(QStringLiteral("Projection"));
    Projection->addItems({tr("Planar"), tr("Cylindrical"), tr("Spherical")});
    ImageAz = new zem::NumberBox(this);
    ImageAz->setObjectName(QStringLiteral("ImageAz"));
    ImageAz->setRange(-180, 180);
    ImageAz->setSingleStep(1.0);
    ImageAz->setDecimals(2);
    m_pAzDisplay = new KyAzDisplay::AzDisplay(this);
    m_pAzDisplay->setObjectName(QStringLiteral("azDisplay"));
    m_pAzDisplay->setFixedSize(120, 120);
    labelImageAz = new QLabel(tr("Rotation:"), this);
    labelImageAz->setObjectName(QStringLiteral("labelImageAz"));
    auto* labelProjection = new QLabel(tr("Projection:"), this);
    labelProjection->setObjectName(QStringLiteral("labelProjection"));

    auto* grid = new QGridLayout();
    grid->addWidget(imageButton, 0, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(labelProjection, 1, 0);
    grid->addWidget(Projection, 1, 1);
    grid->addWidget(m_pAzDisplay, 2, 0, 1, 2, Qt::AlignHCenter);
    grid->addWidget(labelImageAz, 3, 0);
    grid->addWidget(ImageAz, 3, 1);
    placement = new zem::ProjectionControls(this, grid, 4, [this] { return doc(); }, m_bIgnore, m_Which);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(grid);
    layout->addStretch(1);
    setFixedWidth(260);

    connect(imageButton, &QPushButton::clicked, this, &ImageSkyForm::imageButton_Click);
    connect(Projection, &QComboBox::currentIndexChanged, this, &ImageSkyForm::Projection_SelectedIndexChanged);
    connect(Projection, &zem::DropDownList::DropDown, this, [this] {
        if (m_pHost) m_pHost->SetDropDownOpen(1);
    });
    connect(Projection, &zem::DropDownList::DropDownClosed, this, [this] {
        if (m_pHost) m_pHost->SetDropDownOpen(0);
    });
    connect(ImageAz, &zem::NumberBox::valueChanged, this, &ImageSkyForm::ImageAz_ValueChanged);
    connect(m_pAzDisplay, &KyAzDisplay::AzDisplay::AngleChosen, this, [this](double degrees) { ImageAz->setValue(degrees); });
}

void ImageSkyForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_bLoaded) return;
    m_bLoaded = true;
    ImageSkyForm_Load();
}

void ImageSkyForm::ImageSkyForm_Load() {
    const QString text = imageButton->text();
    const QString tip = imageButton->toolTip();
    imageButton->setText(m_BrowseText);
    imageButton->setToolTip(m_BrowseTip);
    WinFormsLocalizer::LocalizeForm(this);
    m_BrowseText = imageButton->text();
    m_BrowseTip = imageButton->toolTip();
    if (text.isEmpty()) {
        imageButton->setText(text);
        imageButton->setToolTip(tip);
    }
}

CKyDoc* ImageSkyForm::doc() const { return m_pHost ? m_pHost->GetDoc() : nullptr; }

void ImageSkyForm::Reset() {
    CKyDoc* d = doc();
    if (!d) return;
    zem::IgnoreGuard ignore(m_bIgnore);
    ImageAz->setRange(-180, 180);
    ImageAz->setSingleStep(1.0);
    ImageAz->setDecimals(2);
    ImageAz->setValue(zem::toDegrees(d->GetBgImageRotation(m_Which)));
    ImageAz_ValueChanged();
    RefreshImageButton();
    Projection->setCurrentIndex(std::clamp(d->GetBackgroundProjection(m_Which), 0, 2));
    SetVisibility();
    placement->Fill(*d);
}

void ImageSkyForm::SetVisibility() {
    const int projection = Projection->currentIndex();
    const bool around = projection == zem::ProjectionControls::Cylindrical ||
                        projection == zem::ProjectionControls::Spherical;
    ImageAz->setVisible(around);
    m_pAzDisplay->setVisible(around);
    labelImageAz->setVisible(around);
    placement->SetVisibility(projection);
}

void ImageSkyForm::RefreshImageButton() {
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
    source.reader().setAutoTransform(true);
    const QImage picture = source.opened() ? source.reader().read() : QImage();
    if (picture.isNull() || picture.height() <= 0) return;
    const int width = std::max(1, kButtonHeight * picture.width() / picture.height());
    imageButton->setFixedSize(width, kButtonHeight);
    imageButton->setIcon(QIcon(QPixmap::fromImage(picture.scaled(width, kButtonHeight))));
    imageButton->setIconSize(QSize(width - 4, kButtonHeight - 4));
    imageButton->setText(QString());
    imageButton->setToolTip(found);
}

void ImageSkyForm::imageButton_Click() {
    CKyDoc* d = doc();
    if (!d) return;
    QString path;
    {
        zem::CurrentFolderKeeper keeper;
        path = zem::dialogs().openFile(this, QString(), QString::fromStdU16String(d->GetBackgroundImage(m_Which)),
                                       zem::qtFileFilter(QString::fromUtf16(ZemStringTable::LocalizeString(
                                           u"Image Files|*.jpg;*.png;*.tif;*.bmp", 89))));
    }
    if (path.isEmpty()) return;
    const std::u16string file = path.toStdU16String();
    CKyImageMap image;
    const int loaded = image.Load(file.c_str());
    d = doc();
    d->SetBackgroundImage(image, m_Which);
    // A picture that does not load is still the chosen background; it shows once it can be read.
    if (loaded <= 0) d->SetBackgroundImageFile(file, m_Which);
    RefreshImageButton();
}

void ImageSkyForm::Projection_SelectedIndexChanged() {
    CKyDoc* d = doc();
    if (m_bIgnore || !d || Projection->currentIndex() < 0) return;
    d->SetBackgroundProjection(Projection->currentIndex(), m_Which);
    SetVisibility();
}

void ImageSkyForm::ImageAz_ValueChanged() {
    // The dial follows the box while the form fills itself too.
    m_pAzDisplay->m_Azimuth = zem::toRadians(ImageAz->valueDouble());
    m_pAzDisplay->update();
    CKyDoc* d = doc();
    if (m_bIgnore || !d) return;
    d->SetBgImageRotation(zem::toRadians(ImageAz->valueDouble()), m_Which);
}
