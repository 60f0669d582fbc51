/*
 * Edits a material that uses one picture, kept at image position 0, together with its tile size,
 * mirroring and reflection values. InitValues fills the controls from the material. The picture,
 * mirror and tile handlers then each fetch the image into a local map, change it, set it back at
 * position 0 and report the change. The local map is separate from the material, so an edit
 * without the final SetImage would be lost.
 */
#include "_METextured.h"

#include "shell/PictureFileReader.h"

#include "shell/WindowRegistry.h"

#include "_MEScaleControl2d.h"
#include "materials/preview/_MEPreview.h"
#include "shell/Dialogs.h"
#include "shell/NumberBox.h"

#include <kyobjects/CKyMaterial.h>
#include <kyobjects/CKyMaterialImage.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QImageReader>
#include <QToolButton>

ZEM_REGISTER_WINDOW(_METextured);

_METextured::_METextured(QWidget* parent)
    : zem::SimpleMaterialEditor("_METextured", tr("Textured Material"), parent, false) {
    setEditorSize(484, 356);
    QWidget* area = valueArea();
    area->setGeometry(12, 44, 258, 262);

    imageButton = new QToolButton(area);
    imageButton->setObjectName(QStringLiteral("imageButton"));
    imageButton->setGeometry(0, 0, 100, 100);
    imageButton->setIconSize(QSize(94, 94));
    imageButton->setToolTip(tr("Choose the picture"));
    mirrorTiles = new QCheckBox(tr("Mirror Tiles"), area);
    mirrorTiles->setObjectName(QStringLiteral("mirrorTiles"));
    mirrorTiles->setGeometry(110, 4, 140, 22);

    texTileSize = new _MEScaleControl2d(area);
    texTileSize->setObjectName(QStringLiteral("texTileSize"));
    texTileSize->move(0, 106);
    texTileSize->SetLocked(true);
    connect(texTileSize, &_MEScaleControl2d::ScaleChanged, this, &_METextured::texTileSize_ScaleChanged);

    const ValuePair intensity = addValuePair(
        "specIntensity", "specIntensitySlider", tr("Intensity:"), 0,
        [](CKyMaterial* m, float v) { m->SetReflectionIntensity(v); },
        [](const CKyMaterial* m) { return m->ReflectionIntensity(); });
    const ValuePair sharpness = addValuePair(
        "Sharpness", "sharpnessSlider", tr("Shininess:"), 1,
        [](CKyMaterial* m, float v) { m->SetReflectionSharpness(v); },
        [](const CKyMaterial* m) { return m->ReflectionSharpness(); });
    specIntensity = intensity.box;
    specIntensitySlider = intensity.slider;
    Sharpness = sharpness.box;
    sharpnessSlider = sharpness.slider;
    // The value pairs sit below the scale control.
    for (QWidget* w : area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w == imageButton || w == mirrorTiles || w == texTileSize) continue;
        w->move(w->x(), w->y() + 200);
    }

    connect(imageButton, &QToolButton::clicked, this, &_METextured::imageButton_Click);
    connect(mirrorTiles, &QCheckBox::toggled, this, &_METextured::mirrorTiles_CheckedChanged);
}

void _METextured::InitValues() {
    // The unit factor goes in before the scale, since the control needs it to show metres as
    // drawing units.
    texTileSize->SetToMeters(m_ToMeters);
    CKyMaterialImage map;
    m_pMaterial->GetImage(map, 0);
    const float tile[2] = {map.TileWidth(), map.TileHeight()};
    texTileSize->SetScale(tile);
    mirrorTiles->setChecked(map.MirrorTiles() != 0);
    showPair({specIntensity, specIntensitySlider}, m_pMaterial->ReflectionIntensity());
    showPair({Sharpness, sharpnessSlider}, m_pMaterial->ReflectionSharpness());
    showPicture();
}

// Starts from an empty icon, so a missing or unreadable picture clears the button instead of
// leaving the previous one. The picture keeps its proportions within 94 by 94: one of 400 by 200
// is drawn at 94 by 47.
void _METextured::showPicture() {
    CKyMaterialImage map;
    QIcon icon;
    if (m_pMaterial && m_pMaterial->GetImage(map, 0)) {
        const QString file = QString::fromUtf16(map.PictureFile());
        zem::PictureFileReader source(file);
        // Applies the orientation stored in the picture file, so a rotated photo appears upright.
        source.reader().setAutoTransform(true);
        const QImage picture = source.opened() ? source.reader().read() : QImage();
        if (!picture.isNull())
            icon = QIcon(QPixmap::fromImage(picture.scaled(94, 94, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    imageButton->setIcon(icon);
}

// Loads into a copy of the current image, so settings that Load leaves alone carry over to the new
// picture. A cancelled dialog changes nothing. If loading fails, the material and the button stay
// as they were, but the next dialog still opens in the folder just used.
void _METextured::imageButton_Click() {
    if (!m_pMaterial) return;
    const QString path = zem::dialogs().openFile(
        this, tr("Select Texture Map"), m_pInitialDirectory,
        tr("Image Files(*.BMP;*.JPG;*.GIF)") + QStringLiteral(" (*.bmp *.jpg *.jpeg *.gif *.BMP *.JPG *.JPEG *.GIF);;") +
            tr("All files (*.*)") + QStringLiteral(" (*)"));
    if (path.isEmpty()) return;
    m_pInitialDirectory = QFileInfo(path).absolutePath();
    CKyMaterialImage map;
    m_pMaterial->GetImage(map, 0);
    if (map.Load(reinterpret_cast<const char16_t*>(path.utf16())) > 0) {
        m_pMaterial->SetImage(0, &map);
        showPicture();
        materialChanged();
    }
}

void _METextured::mirrorTiles_CheckedChanged() {
    if (m_bIgnore || !m_pMaterial) return;
    CKyMaterialImage map;
    m_pMaterial->GetImage(map, 0);
    map.SetMirrorTiles(mirrorTiles->isChecked() ? 1 : 0);
    m_pMaterial->SetImage(0, &map);
    materialChanged();
}

// The control gives metres, width first and then height, so the values go into the map without
// conversion. Both are written even if one changed, as the control reports no axis.
void _METextured::texTileSize_ScaleChanged() {
    if (m_bIgnore || !m_pMaterial) return;
    float tile[2];
    texTileSize->GetScale(tile);
    CKyMaterialImage map;
    m_pMaterial->GetImage(map, 0);
    map.SetTileWidth(tile[0]);
    map.SetTileHeight(tile[1]);
    m_TileX = tile[0];
    m_TileY = tile[1];
    m_pMaterial->SetImage(0, &map);
    materialChanged();
}
