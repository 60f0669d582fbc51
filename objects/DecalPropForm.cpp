/*
 * Runs a modal-style dialog that edits one decal: its strength, reflective finish, masking and
 * projection, with a picture button that previews the result. Init takes the decal and host, fills
 * the controls, then sizes and draws the preview. Mask, projection, mirror and double-sided
 * changes go to the decal as soon as a control changes, while strength and finish values wait in
 * their spinners and boxes until OK. The handlers share an ignore flag, raised while code fills
 * the controls, and a dropper flag that decides whether the picture button opens a file or samples
 * a mask colour.
 */
#include "DecalPropForm.h"

#include "ObjectsText.h"
#include "PictureButton.h"

#include "host/CCPServices.h"
#include "lighting/KyColorPicker/ColorPicker1.h"
#include "shell/Dialogs.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"
#include "shell/FileFilter.h"

#include <kyobjects/CKyDecal.h>
#include <kyobjects/CKyToolkit.h>
#include <kyobjects/KyText.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>

ZEM_REGISTER_WINDOW(DecalPropForm);

using zem::objects::str;

namespace {

// The range and two decimals set here are what limits the values the handlers later read, since
// those pass valueDouble on without checking it again.
zem::NumberBox* spinner(QWidget* parent, const char* name, double minimum, double maximum, int x, int y) {
    auto* box = new zem::NumberBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(minimum, maximum);
    box->setSingleStep(0.01);
    box->setDecimals(2);
    box->setGeometry(x, y, 70, 22);
    return box;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int w = 80) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, 22);
    return l;
}

QCheckBox* check(QWidget* parent, const char* name, const QString& text, int x, int y, int w = 160) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(x, y, w, 22);
    return box;
}

// The file the toolkit finds for a support file name, or empty.
QString supportFile(CCPServices* host, const char16_t* name) {
    // A missing host or toolkit counts as "not found", so callers need to test just for an empty
    // string.
    CKyToolkit* toolkit = host ? host->GetToolkit() : nullptr;
    if (!toolkit) return {};
    KyChar path[kKyPathChars] = {};
    if (!toolkit->FindFile(name, path)) return {};
    return QString::fromUtf16(path);
}

// The hot spot a cursor file records in its first directory entry; the bottom-left corner when
// the file does not say.
QPoint cursorHotSpot(const QString& path, QSize size) {
    QFile file(path);
    // Qt counts rows downwards, so height - 1 is the bottom row; the max keeps the point at 0 for
    // an empty picture.
    const QPoint fallback(0, std::max(size.height() - 1, 0));
    if (!file.open(QIODevice::ReadOnly)) return fallback;
    // Fourteen bytes cover the 6-byte directory header and the first entry up to the end of its
    // hot spot fields.
    const QByteArray head = file.read(14);
    // The cast to unsigned keeps bytes above 127 from turning negative and spoiling the shifts
    // below.
    const auto byte = [&head](int i) { return int(static_cast<unsigned char>(head[i])); };
    // The size test has to come first, because the short circuit is what stops byte() from
    // indexing past a short read. The rest checks for a reserved word of 0 and type 2, which marks
    // a cursor; an icon has type 1 and gets the fallback.
    if (head.size() < 14 || byte(0) != 0 || byte(1) != 0 || byte(2) != 2 || byte(3) != 0) return fallback;
    // Both fields are little-endian 16-bit numbers: bytes 5 and 1 give 5 + 256 = 261.
    const int x = byte(10) | (byte(11) << 8), y = byte(12) | (byte(13) << 8);
    if (x >= size.width() || y >= size.height()) return fallback;
    return {x, y};
}

// Cuts off the fraction instead of rounding, so 0.5 gives 127 and only 1.0 or more reaches 255.
// Values outside 0 to 1 are clamped: 1.2 becomes 306, then 255.
int truncateByte(float c) { return std::clamp(int(c * 255.0f), 0, 255); }

}  // namespace

// The order matters: buildControls creates the widgets first, so that they exist when the form is
// localized. The form holds no decal yet; Init has to supply one.
DecalPropForm::DecalPropForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DecalPropForm"));
    setWindowTitle(tr("Decal Properties"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(427, 502);
    buildControls();
    WinFormsLocalizer::LocalizeForm(this);
}

DecalPropForm::~DecalPropForm() = default;

void DecalPropForm::buildControls() {
    imageButton = new zem::objects::PictureButton(this);
    imageButton->setObjectName(QStringLiteral("imageButton"));
    imageButton->setGeometry(13, 13, kButtonWidth, kButtonHeight);
    connect(imageButton, &QAbstractButton::clicked, this, &DecalPropForm::imageButton_Click);
    connect(imageButton, &zem::objects::PictureButton::released, this, &DecalPropForm::imageButton_MouseUp);

    strengthGroup = new QGroupBox(tr("Strength"), this);
    strengthGroup->setObjectName(QStringLiteral("strengthGroup"));
    strengthGroup->setGeometry(230, 8, 184, 84);
    label(strengthGroup, "colorLabel", tr("Color:"), 10, 22);
    colorSpinner = spinner(strengthGroup, "colorSpinner", 0.0, 1.0, 100, 22);
    label(strengthGroup, "bumpLabel", tr("Bump:"), 10, 52);
    bumpSpinner = spinner(strengthGroup, "bumpSpinner", -5.0, 5.0, 100, 52);

    finishGroup = new QGroupBox(tr("Reflective Finish"), this);
    finishGroup->setObjectName(QStringLiteral("finishGroup"));
    finishGroup->setGeometry(230, 98, 184, 130);
    Glossy = check(finishGroup, "Glossy", tr("Glossy"), 10, 20);
    metallicCheck = check(finishGroup, "metallicCheck", tr("Metallic"), 10, 44);
    label(finishGroup, "intensityLabel", tr("Intensity:"), 10, 70);
    specularSpinner = spinner(finishGroup, "specularSpinner", 0.0, 1.0, 100, 70);
    label(finishGroup, "sharpnessLabel", tr("Sharpness:"), 10, 98);
    sharpnessSpinner = spinner(finishGroup, "sharpnessSpinner", 0.0, 1.0, 100, 98);

    maskGroup = new QGroupBox(tr("Masking"), this);
    maskGroup->setObjectName(QStringLiteral("maskGroup"));
    maskGroup->setGeometry(13, 234, 204, 210);
    maskType = new QComboBox(maskGroup);
    maskType->setObjectName(QStringLiteral("maskType"));
    // The item order is part of the logic: the index is passed unchanged to SetMaskType and is set
    // from MaskType, so entries can't be reordered or inserted without a mapping.
    maskType->addItems({tr("None"), tr("Color"), tr("Alpha")});
    maskType->setGeometry(10, 22, 184, 24);
    reverseCheck = check(maskGroup, "reverseCheck", tr("Reverse"), 10, 54, 90);
    transparentCheck = check(maskGroup, "transparentCheck", tr("Transparent"), 100, 54, 100);
    maskColor = new QPushButton(maskGroup);
    maskColor->setObjectName(QStringLiteral("maskColor"));
    maskColor->setGeometry(10, 84, 140, 28);
    pickColor = new QPushButton(maskGroup);
    pickColor->setObjectName(QStringLiteral("pickColor"));
    pickColor->setGeometry(158, 84, 36, 28);
    sensitivityLabel = label(maskGroup, "sensitivityLabel", tr("Sensitivity:"), 10, 124, 98);
    Sensitivity = spinner(maskGroup, "Sensitivity", 0.0, 1.0, 110, 124);
    blurLabel = label(maskGroup, "blurLabel", tr("Blur:"), 10, 154);
    Blur = spinner(maskGroup, "Blur", 0.0, 1.0, 110, 154);

    advancedGroup = new QGroupBox(tr("Advanced"), this);
    advancedGroup->setObjectName(QStringLiteral("advancedGroup"));
    advancedGroup->setGeometry(230, 234, 184, 210);
    label(advancedGroup, "projectionLabel", tr("Projection Direction:"), 10, 20, 164);
    ProjectionDir = new QComboBox(advancedGroup);
    ProjectionDir->setObjectName(QStringLiteral("ProjectionDir"));
    // Init and ProjectionDir_SelectedIndexChanged both rely on this order: 0 is both directions, 1
    // forward, 2 backward.
    ProjectionDir->addItems({tr("Forward & Backward"), tr("Forward"), tr("Backward")});
    ProjectionDir->setGeometry(10, 44, 164, 24);
    DoubleSided = check(advancedGroup, "DoubleSided", tr("Double Sided"), 10, 76);
    Mirror = check(advancedGroup, "Mirror", tr("Mirror"), 10, 100);
    label(advancedGroup, "transparencyLabel", tr("Transparency:"), 10, 132, 100);
    Transparency = spinner(advancedGroup, "Transparency", 0.0, 1.0, 110, 132);
    label(advancedGroup, "iorLabel", tr("IOR:"), 10, 164, 100);
    IOR = spinner(advancedGroup, "IOR", 1.0, 3.0, 110, 164);

    okButton = new QPushButton(tr("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(252, 464, 75, 25);
    okButton->setDefault(true);
    okButton->setAutoDefault(true);
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(339, 464, 75, 25);
    connect(okButton, &QPushButton::clicked, this, &DecalPropForm::okButton_Click);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // These connections are made after the combo boxes are filled, so adding the items doesn't
    // call the handlers. The strength and finish controls have no connection here because
    // okButton_Click reads them.
    connect(pickColor, &QPushButton::clicked, this, &DecalPropForm::pickColor_Click);
    connect(maskColor, &QPushButton::clicked, this, &DecalPropForm::maskColor_Click);
    connect(maskType, &QComboBox::currentIndexChanged, this, &DecalPropForm::maskType_SelectedIndexChanged);
    connect(reverseCheck, &QCheckBox::toggled, this, &DecalPropForm::reverseCheck_CheckedChanged);
    connect(transparentCheck, &QCheckBox::toggled, this, &DecalPropForm::transparentCheck_CheckedChanged);
    connect(Sensitivity, &zem::NumberBox::valueChanged, this, &DecalPropForm::Sensitivity_ValueChanged);
    connect(Blur, &zem::NumberBox::valueChanged, this, &DecalPropForm::Blur_ValueChanged);
    connect(ProjectionDir, &QComboBox::currentIndexChanged, this, &DecalPropForm::ProjectionDir_SelectedIndexChanged);
    connect(Mirror, &QCheckBox::toggled, this, &DecalPropForm::Mirror_CheckedChanged);
    connect(DoubleSided, &QCheckBox::toggled, this, &DecalPropForm::DoubleSided_CheckedChanged);
}

// Must be called before the form is of use; the decal and host are kept as plain pointers and have
// to outlive the editing. With a null decal the controls keep their defaults, and the handlers
// return without doing anything.
void DecalPropForm::Init(CKyDecal* decal, CCPServices* host) {
    m_pDecal = decal;
    m_pHost = host;
    m_Dropper = 0;
    if (!m_pDecal) return;
    {
        // Without the guard, each setValue, setChecked or setCurrentIndex below could fire its
        // handler and write a half-loaded form back to the decal. The block ends before the
        // preview and mask steps; SetMaskControls raises its own guard.
        zem::IgnoreGuard ignore(m_bIgnore);
        const CKyMaterial& finish = m_pDecal->Material();
        colorSpinner->setValue(double(m_pDecal->Strength()));
        bumpSpinner->setValue(double(m_pDecal->Bump()));
        specularSpinner->setValue(double(finish.ReflectionIntensity()));
        Transparency->setValue(double(finish.Transparency()));
        IOR->setValue(double(finish.IOR()));
        sharpnessSpinner->setValue(double(finish.ReflectionSharpness()));
        Sensitivity->setValue(double(m_pDecal->MaskSensitivity()));
        Blur->setValue(double(m_pDecal->MaskBlur()));
        metallicCheck->setChecked(finish.HighlightType() == CKyMaterial::kMetallic);
        Glossy->setChecked(finish.Glossy() != 0);
        const int flags = m_pDecal->Flags();
        const bool backward = flags & CKyDecal::kProjectBackward;
        const bool forward = flags & CKyDecal::kProjectForward;
        // Both flags give index 0 and backward alone gives 2. Forward alone gives 1, and so does a
        // decal with neither flag set.
        ProjectionDir->setCurrentIndex(backward && forward ? 0 : backward ? 2 : 1);
        // Double-sidedness can be changed for planar projection only, though the box still shows
        // the stored flag for the other projections.
        DoubleSided->setEnabled(m_pDecal->Projection() == CKyDecal::kPlanar);
        DoubleSided->setChecked(flags & CKyDecal::kDoubleSided);
        Mirror->setChecked(flags & CKyDecal::kMirror);
    }
    ResetImage();
    SetMaskControls();
    LoadDropper();
}

// Both files are optional. Without the icon the button stays blank, and without the cursor
// m_pDropperCursor is left as it was, which pickColor_Click allows for.
void DecalPropForm::LoadDropper() {
    const QString icon = supportFile(m_pHost, u"dropper.ico");
    if (!icon.isEmpty()) {
        const QIcon dropper(icon);
        if (!dropper.isNull()) {
            pickColor->setIcon(dropper);
            pickColor->setIconSize(QSize(16, 16));
        }
    }
    const QString cursor = supportFile(m_pHost, u"dropper.cur");
    if (!cursor.isEmpty()) {
        const QPixmap picture(cursor);
        if (!picture.isNull()) {
            const QPoint hotSpot = cursorHotSpot(cursor, picture.size());
            m_pDropperCursor = std::make_unique<QCursor>(picture, hotSpot.x(), hotSpot.y());
        }
    }
}

// Fits the picture's proportions into the kButtonWidth by kButtonHeight box, trying full width
// first and falling back to full height. If the box were 200 by 150, a 400 by 100 picture would
// give 200 by 50, while a 100 by 300 one would need a height of 600 and so become 50 by 150. Very
// thin pictures keep at least one pixel, and one without a size gets the whole box.
QSize DecalPropForm::ButtonSizeFor(int pictureWidth, int pictureHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0) return {kButtonWidth, kButtonHeight};
    const double aspect = double(pictureHeight) / double(pictureWidth);
    const int h = int(kButtonWidth * aspect);
    if (h <= kButtonHeight) return {kButtonWidth, std::max(h, 1)};
    return {std::max(int(kButtonHeight / aspect), 1), kButtonHeight};
}

// Needs a decal; both callers check for one. An empty picture name leaves the earlier file name
// and tooltip in place.
void DecalPropForm::ResetImage() {
    const QString file = QString::fromUtf16(m_pDecal->PictureFile());
    if (!file.isEmpty()) {
        m_pFileName = file;
        imageButton->setToolTip(file);
    }
    const QSize size = ButtonSizeFor(m_pDecal->Width(), m_pDecal->Height());
    // The resize has to precede SetImageButton, which composes the preview at the button's current
    // size.
    imageButton->setGeometry(13, 13, size.width(), size.height());
    SetImageButton();
}

// Samples the nearest decal pixel for each button pixel and blends it over a checkerboard by its
// opacity, so masked areas show the checks. It reads the decal's current mask state on each call,
// which is why handlers that alter the mask call SetImageButton afterwards.
QImage DecalPropForm::ComposeButtonImage(const CKyDecal& decal, QSize button) {
    const int bw = std::max(button.width(), 1), bh = std::max(button.height(), 1);
    QImage image(bw, bh, QImage::Format_RGB32);
    const int pw = decal.Width(), ph = decal.Height();
    // One scale serves both axes, which relies on the button having the picture's proportions, as
    // ButtonSizeFor arranges.
    const double s = double(pw) / double(bw);
    for (int y = 0; y < bh; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The row is flipped, so the decal's row 0 lands at the bottom of the button. The clamp
        // matters when enlarging: for a 50-pixel side shown on 200, s is 0.25 and position 199
        // gives 50.25, cut to 50, one past the last index 49.
        const int py = std::clamp(int((bh - y - 1) * s + 0.5), 0, std::max(ph - 1, 0));
        for (int x = 0; x < bw; ++x) {
            const int px = std::clamp(int(x * s + 0.5), 0, std::max(pw - 1, 0));
            unsigned char c[3] = {0, 0, 0};
            decal.PixelColor(px, py, c);
            const float a = decal.PixelOpacity(px, py);
            // Squares of 8 by 8 pixels alternate between 127 and 255: x 0 to 7 with y 0 to 7 is
            // grey, and the next square, from x = 8, is white.
            const int b = ((x / 8) ^ (y / 8)) & 1 ? 255 : 127;
            int out[3];
            // Each part is truncated before the sum: colour 200 at opacity 0.5 over grey 127 gives
            // 100 + 63 = 163.
            for (int k = 0; k < 3; ++k) out[k] = std::clamp(int(float(c[k]) * a) + int(float(b) * (1.0f - a)), 0, 255);
            line[x] = qRgb(out[0], out[1], out[2]);
        }
    }
    return image;
}

void DecalPropForm::SetImageButton() {
    if (m_pDecal) imageButton->setPicture(ComposeButtonImage(*m_pDecal, imageButton->size()));
}

// Brings the whole mask group in line with the decal, which must not be null. The guard is needed
// because setCurrentIndex would otherwise run maskType_SelectedIndexChanged, which calls this
// method again.
void DecalPropForm::SetMaskControls() {
    zem::IgnoreGuard ignore(m_bIgnore);
    reverseCheck->setChecked(m_pDecal->ReverseMask() != 0);
    transparentCheck->setChecked(m_pDecal->TransparentMask() != 0);
    ShowMaskColor();
    const int type = m_pDecal->MaskType();
    maskType->setCurrentIndex(std::clamp(type, 0, 2));
    // Visibility follows the decal's own type, not the clamped index. Reverse and Transparent
    // apply to colour and alpha masks; the colour, dropper, sensitivity and blur controls show for
    // a colour mask alone.
    const bool masked = type == CKyImageMap::kMaskColor || type == CKyImageMap::kMaskAlpha;
    const bool colour = type == CKyImageMap::kMaskColor;
    reverseCheck->setVisible(masked);
    transparentCheck->setVisible(masked);
    for (QWidget* w : {static_cast<QWidget*>(maskColor), static_cast<QWidget*>(pickColor),
                       static_cast<QWidget*>(sensitivityLabel), static_cast<QWidget*>(Sensitivity),
                       static_cast<QWidget*>(blurLabel), static_cast<QWidget*>(Blur)})
        w->setVisible(colour);
}

void DecalPropForm::ShowMaskColor() {
    float rgb[3] = {0, 0, 0};
    m_pDecal->MaskColor(rgb);
    const QColor c(truncateByte(rgb[0]), truncateByte(rgb[1]), truncateByte(rgb[2]));
    // The selector names the button by its object name, so renaming maskColor would lose the
    // swatch's colour.
    maskColor->setStyleSheet(QStringLiteral("QPushButton#maskColor { background-color: %1; border: 1px solid #606060; }")
                                 .arg(c.name()));
}

// ---- Handlers -------------------------------------------------------------------------------------

void DecalPropForm::imageButton_Click() {
    // In dropper mode a click on the picture must not open the file dialog; imageButton_MouseUp
    // deals with that same click.
    if (m_bIgnore || m_Dropper || !m_pDecal) return;
    QString path;
    {
        // The inner block ends the keeper's life before the load, so the process is back in its
        // former folder by then.
        zem::CurrentFolderKeeper keeper;
        path = zem::dialogs().openFile(this, QString(), m_pFileName,
                                       zem::Dialogs::fromPairs(str(u"Image Files|*.jpg;*.png;*.tif;*.bmp", 56)));
    }
    if (path.isEmpty()) return;
    m_pFileName = path;
    // The button is rebuilt only if Load returns more than 0. The chosen path is remembered either
    // way and is where the next dialog starts.
    if (m_pDecal->Load(zem::objects::utf16(path)) > 0) ResetImage();
}

// Takes the mask colour from the screen under the released mouse, so the sample is the colour as
// displayed there. It does nothing outside dropper mode, and leaves that mode on so that further
// samples can be taken until pickColor is clicked again.
void DecalPropForm::imageButton_MouseUp(QPoint global) {
    if (m_bIgnore || !m_Dropper || !m_pDecal) return;
    QScreen* screen = QGuiApplication::screenAt(global);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // The grab counts from the screen's own corner: with a second screen starting at x = 1920, a
    // global x of 2000 becomes 80.
    const QPoint local = global - screen->geometry().topLeft();
    const QImage pixel = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
    // A grab can fail and return an empty image; the mask colour then stays as it was.
    if (pixel.isNull() || pixel.width() < 1 || pixel.height() < 1) return;
    const QColor c = pixel.pixelColor(0, 0);
    m_pDecal->SetMaskColor(float(c.red()) / 255.0f, float(c.green()) / 255.0f, float(c.blue()) / 255.0f);
    SetMaskControls();
    SetImageButton();
}

// Switches dropper mode on and off. The flat, pressed look is the sign that the mode is on, and
// the cursor changes over the picture button only; if no cursor was loaded, the mode works with
// the ordinary one.
void DecalPropForm::pickColor_Click() {
    if (m_bIgnore) return;
    m_Dropper = m_Dropper ? 0 : 1;
    pickColor->setFlat(m_Dropper != 0);
    pickColor->setDown(m_Dropper != 0);
    if (m_Dropper && m_pDropperCursor)
        imageButton->setCursor(*m_pDropperCursor);
    else
        imageButton->unsetCursor();
}

void DecalPropForm::maskColor_Click() {
    if (m_bIgnore || !m_pDecal) return;
    float rgb[3] = {0, 0, 0};
    m_pDecal->MaskColor(rgb);
    ColorPicker1 picker(this);
    picker.SetColor(rgb);
    // Nothing has reached the decal at this point, so cancelling the picker keeps the old mask
    // colour.
    if (picker.exec() != QDialog::Accepted) return;
    picker.GetColor(rgb);
    m_pDecal->SetMaskColor(rgb);
    ShowMaskColor();
    SetImageButton();
}

void DecalPropForm::maskType_SelectedIndexChanged() {
    if (m_bIgnore || !m_pDecal) return;
    m_pDecal->SetMaskType(maskType->currentIndex());
    // The new type decides which mask controls are visible, so the group is refreshed before the
    // preview is redrawn.
    SetMaskControls();
    SetImageButton();
}

void DecalPropForm::reverseCheck_CheckedChanged() {
    if (m_bIgnore || !m_pDecal) return;
    m_pDecal->SetReverseMask(reverseCheck->isChecked() ? 1 : 0);
    SetImageButton();
}

void DecalPropForm::transparentCheck_CheckedChanged() {
    if (m_bIgnore || !m_pDecal) return;
    m_pDecal->SetTransparentMask(transparentCheck->isChecked() ? 1 : 0);
}

void DecalPropForm::Sensitivity_ValueChanged() {
    if (m_bIgnore || !m_pDecal) return;
    m_pDecal->SetMaskSensitivity(float(Sensitivity->valueDouble()));
    SetImageButton();
}

void DecalPropForm::Blur_ValueChanged() {
    if (m_bIgnore || !m_pDecal) return;
    m_pDecal->SetMaskBlur(float(Blur->valueDouble()));
    SetImageButton();
}

// The inverse of the mapping in Init. The second argument of SetFlags turns the given bits on or
// off, so a single direction needs two calls: index 2 clears forward and sets backward. Each
// choice leaves at least one direction on.
void DecalPropForm::ProjectionDir_SelectedIndexChanged() {
    if (m_bIgnore || !m_pDecal) return;
    switch (ProjectionDir->currentIndex()) {
    case 0: m_pDecal->SetFlags(CKyDecal::kProjectBackward | CKyDecal::kProjectForward, 1); break;
    case 1:
        m_pDecal->SetFlags(CKyDecal::kProjectForward, 1);
        m_pDecal->SetFlags(CKyDecal::kProjectBackward, 0);
        break;
    case 2:
        m_pDecal->SetFlags(CKyDecal::kProjectForward, 0);
        m_pDecal->SetFlags(CKyDecal::kProjectBackward, 1);
        break;
    default: break;
    }
}

void DecalPropForm::Mirror_CheckedChanged() {
    if (m_bIgnore || !m_pDecal) return;
    m_pDecal->SetFlags(CKyDecal::kMirror, Mirror->isChecked() ? 1 : 0);
}

void DecalPropForm::DoubleSided_CheckedChanged() {
    if (m_bIgnore || !m_pDecal) return;
    m_pDecal->SetFlags(CKyDecal::kDoubleSided, DoubleSided->isChecked() ? 1 : 0);
}

// Writes the values that no handler has stored yet, then closes the dialog as accepted. Without a
// decal it just closes.
void DecalPropForm::okButton_Click() {
    if (m_pDecal) {
        m_pDecal->SetStrength(float(colorSpinner->valueDouble()));
        m_pDecal->SetBump(float(bumpSpinner->valueDouble()));
        // This has to be a reference: the setters below must change the decal's own material and
        // not a copy.
        CKyMaterial& finish = m_pDecal->Material();
        finish.SetReflectionIntensity(float(specularSpinner->valueDouble()));
        finish.SetReflectionSharpness(float(sharpnessSpinner->valueDouble()));
        finish.SetTransparency(float(Transparency->valueDouble()));
        finish.SetIOR(float(IOR->valueDouble()));
        finish.SetHighlightType(metallicCheck->isChecked() ? CKyMaterial::kMetallic : CKyMaterial::kWhite);
        finish.SetGlossy(Glossy->isChecked() ? 1 : 0);
    }
    accept();
}
