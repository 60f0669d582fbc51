/*
 * Lets the user list and edit the image maps of the material node the editor currently points to.
 * A row of the list is the map's position in the material, so the selected row is the key for both
 * reading and writing. Selecting a row fills the sub-page controls from that map; a changed
 * control mostly goes through EditMap, which writes the map back and reports to the editor. While
 * controls are being filled the editor's m_bIgnore flag is set, so their change signals do not
 * write back. Commands that change the number or order of maps write the material first and then
 * rebuild the list from it.
 */
#include "AdvancedMapsPage.h"

#include "AdvancedControls.h"
#include "AdvancedPictures.h"
#include "_MEAdvanced.h"
#include "lighting/KyColorPicker/ColorPicker1.h"
#include "lighting/KyColorPicker/ColorSwatch.h"
#include "materials/editors/_MEScaleControl2d.h"
#include "shell/ContextMenu.h"
#include "shell/ControlKinds.h"
#include "shell/Dialogs.h"
#include "shell/ToolButtonText.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"

#include <kyobjects/CKyMaterial.h>
#include <kyobjects/CKyMaterialImage.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace zem {

using namespace advanced;

namespace {
// Single precision, because the rotation is stored in radians as a float while the box shows
// degrees.
constexpr float kPi = 3.1415927f;
constexpr int kMaps = CKyMaterial::kMaxMaps;
}  // namespace

// The tab control must exist before the four sub-page builders run, since each adds its own tab to
// it. It starts hidden because nothing is selected yet; the selection handler shows it.
AdvancedMapsPage::AdvancedMapsPage(_MEAdvanced* editor) : QWidget(nullptr), m_pEditor(editor) {
    setObjectName(QStringLiteral("tabTextureMaps"));
    BuildList();
    tabControl2 = new QTabWidget(this);
    tabControl2->setObjectName(QStringLiteral("tabControl2"));
    tabControl2->setGeometry(6, 150, 354, 296);
    BuildMainSubPage();
    BuildMaskingSubPage();
    BuildChannelsSubPage();
    BuildOrientationSubPage();
    tabControl2->hide();
}

void AdvancedMapsPage::BuildList() {
    mapToolStrip = new QToolBar(this);
    mapToolStrip->setObjectName(QStringLiteral("mapToolStrip"));
    mapToolStrip->setGeometry(6, 4, 354, 28);
    mapToolStrip->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addMap = mapToolStrip->addAction(tr("Add Map..."));
    zem::keepEllipsis(addMap);
    addMap->setObjectName(QStringLiteral("addMap"));
    removeMap = mapToolStrip->addAction(tr("Remove Map"));
    removeMap->setObjectName(QStringLiteral("removeMap"));
    moveUp = mapToolStrip->addAction(tr("Move Up"));
    moveUp->setObjectName(QStringLiteral("moveUp"));
    moveDown = mapToolStrip->addAction(tr("Move Down"));
    moveDown->setObjectName(QStringLiteral("moveDown"));

    mapList = new QTreeWidget(this);
    mapList->setObjectName(QStringLiteral("mapList"));
    mapList->setGeometry(6, 34, 354, 112);
    mapList->setColumnCount(1);
    mapList->setRootIsDecorated(false);
    mapList->setSelectionMode(QAbstractItemView::SingleSelection);
    mapList->setSelectionBehavior(QAbstractItemView::SelectRows);
    mapList->setIconSize(QSize(16, 16));
    mapList->setAlternatingRowColors(true);
    markListView(mapList);

    // The menu gets the editor as its parent, not this page, so its lifetime follows the editor.
    mapMenu = storageMenu(m_pEditor, QStringLiteral("mapMenu"),
                          {QStringLiteral("linkedAndEmbeddedItem"), QStringLiteral("linkedItem"),
                           QStringLiteral("embeddedItem")},
                          linkedAndEmbeddedItem, linkedItem, embeddedItem);
    attachContextMenu(mapList, mapMenu);

    // Both a click in the list and a call of Select arrive here through the same signal, so
    // callers of Select need not fill the sub-pages themselves.
    connect(mapList, &QTreeWidget::itemSelectionChanged, this, &AdvancedMapsPage::mapList_SelectedIndexChanged);
    connect(mapMenu, &QMenu::aboutToShow, this, &AdvancedMapsPage::mapMenu_Opening);
    connect(addMap, &QAction::triggered, this, &AdvancedMapsPage::AddMaps);
    connect(removeMap, &QAction::triggered, this, &AdvancedMapsPage::RemoveMap);
    connect(moveUp, &QAction::triggered, this, [this] { MoveMap(-1); });
    connect(moveDown, &QAction::triggered, this, [this] { MoveMap(1); });
    // The pairs are the linked and embedded flags: 1,1 keeps both, 1,0 the link alone and 0,1 the
    // embedded picture alone.
    connect(linkedAndEmbeddedItem, &QAction::triggered, this, [this] { Storage_Click(1, 1); });
    connect(linkedItem, &QAction::triggered, this, [this] { Storage_Click(1, 0); });
    connect(embeddedItem, &QAction::triggered, this, [this] { Storage_Click(0, 1); });
}

// Ranges and captions given here are those of a standard map; ShowMapTypeControls replaces them
// when a map of another type is shown. Signals are connected after the boxes have been set up, so
// the starting values do not reach the handlers.
void AdvancedMapsPage::BuildMainSubPage() {
    texTabMain = new QWidget();
    texTabMain->setObjectName(QStringLiteral("texTabMain"));
    tabControl2->addTab(texTabMain, tr("Main"));
    QWidget* p = texTabMain;
    label(p, QStringLiteral("mapTypeLabel"), tr("Map Type:"), 6, 8, 100);
    mapType = comboBox(p, QStringLiteral("mapType"), {tr("Standard"), tr("Normal"), tr("Displacement")}, 108, 8, 96);
    mapStrengthLabel = label(p, QStringLiteral("mapStrengthLabel"), text(u"Strength:", 39), 6, 38, 100);
    keepText(mapStrengthLabel);
    mapStrength = numberBox(p, QStringLiteral("mapStrength"), 0, 1, 0.01, 3, 108, 38, 96);
    mapBumpLabel = label(p, QStringLiteral("mapBumpLabel"), text(u"Bump:", 40), 6, 68, 100);
    keepText(mapBumpLabel);
    mapBump = numberBox(p, QStringLiteral("mapBump"), -5, 5, 0.01, 3, 108, 68, 96);
    zOffsetLabel = label(p, QStringLiteral("zOffsetLabel"), tr("Z Offset:"), 6, 98, 100);
    zOffset = numberBox(p, QStringLiteral("zOffset"), -1, 0, 0.01, 3, 108, 98, 96);
    mirrorTiles = checkBox(p, QStringLiteral("mirrorTiles"), tr("Mirror Tiles"), 6, 128, 196);
    imageButton = new QToolButton(p);
    imageButton->setObjectName(QStringLiteral("imageButton"));
    imageButton->setGeometry(210, 8, 100, 100);
    imageButton->setIconSize(QSize(94, 94));
    // An empty place for the tile size control, which the editor makes; the page reaches that
    // control through m_pEditor->texTileSize and tests it for null first.
    texTileSizeHolder = new QWidget(p);
    texTileSizeHolder->setObjectName(QStringLiteral("texTileSizeHolder"));
    texTileSizeHolder->setGeometry(6, 154, 180, 100);
    tileSizeApplyAll = new QPushButton(tr("Apply To All Maps"), p);
    tileSizeApplyAll->setObjectName(QStringLiteral("tileSizeApplyAll"));
    tileSizeApplyAll->setGeometry(192, 200, 120, 26);

    connect(mapType, &QComboBox::currentIndexChanged, this, &AdvancedMapsPage::mapType_SelectedIndexChanged);
    connect(mapStrength, &NumberBox::valueChanged, this, &AdvancedMapsPage::mapStrength_ValueChanged);
    connect(mapBump, &NumberBox::valueChanged, this, &AdvancedMapsPage::mapBump_ValueChanged);
    connect(zOffset, &NumberBox::valueChanged, this, [this] {
        const float v = static_cast<float>(zOffset->valueDouble());
        // The 1 marks this as a change of geometry, as for the height and facet size of a
        // displacement map; the default of EditMap is 0.
        EditMap([v](CKyMaterialImage& map) { map.SetZOffset(v); }, 1);
    });
    connect(mirrorTiles, &QCheckBox::toggled, this, [this](bool on) {
        EditMap([on](CKyMaterialImage& map) { map.SetMirrorTiles(on ? 1 : 0); });
    });
    connect(tileSizeApplyAll, &QPushButton::clicked, this, &AdvancedMapsPage::tileSizeApplyAll_Click);
    connect(imageButton, &QToolButton::clicked, this, &AdvancedMapsPage::imageButton_Click);
}

void AdvancedMapsPage::BuildMaskingSubPage() {
    texTabMasking = new QWidget();
    texTabMasking->setObjectName(QStringLiteral("texTabMasking"));
    tabControl2->addTab(texTabMasking, tr("Masking"));
    QWidget* p = texTabMasking;
    label(p, QStringLiteral("maskTypeLabel"), tr("Mask Type:"), 6, 8, 100);
    maskType = comboBox(p, QStringLiteral("maskType"), {tr("None"), tr("Color"), tr("Alpha")}, 108, 8, 96);
    maskColor = new KyColorPicker::ColorSwatch(p);
    maskColor->setObjectName(QStringLiteral("maskColor"));
    maskColor->setGeometry(210, 8, 60, 24);
    frameAround(maskColor);
    label(p, QStringLiteral("maskBlurLabel"), tr("Blur:"), 6, 38, 100);
    maskBlur = numberBox(p, QStringLiteral("maskBlur"), 0, 1, 0.01, 3, 108, 38, 96);
    label(p, QStringLiteral("maskSensitivityLabel"), tr("Sensitivity:"), 6, 68, 100);
    maskSensitivity = numberBox(p, QStringLiteral("maskSensitivity"), 0, 1, 0.01, 3, 108, 68, 96);
    reverseMask = checkBox(p, QStringLiteral("reverseMask"), tr("Reverse"), 6, 100, 200);
    transparentMask = checkBox(p, QStringLiteral("transparentMask"), tr("Transparent"), 6, 126, 200);

    connect(maskType, &QComboBox::currentIndexChanged, this, &AdvancedMapsPage::maskType_SelectedIndexChanged);
    connect(maskColor, &QPushButton::clicked, this, &AdvancedMapsPage::maskColor_Click);
    connect(maskBlur, &NumberBox::valueChanged, this, [this] {
        const float v = static_cast<float>(maskBlur->valueDouble());
        EditMap([v](CKyMaterialImage& map) { map.SetMaskBlur(v); });
    });
    connect(maskSensitivity, &NumberBox::valueChanged, this, [this] {
        const float v = static_cast<float>(maskSensitivity->valueDouble());
        EditMap([v](CKyMaterialImage& map) { map.SetMaskSensitivity(v); });
    });
    connect(reverseMask, &QCheckBox::toggled, this,
            [this](bool on) { EditMap([on](CKyMaterialImage& map) { map.SetReverseMask(on ? 1 : 0); }); });
    connect(transparentMask, &QCheckBox::toggled, this,
            [this](bool on) { EditMap([on](CKyMaterialImage& map) { map.SetTransparentMask(on ? 1 : 0); }); });
}

void AdvancedMapsPage::BuildChannelsSubPage() {
    texTabChannels = new QWidget();
    texTabChannels->setObjectName(QStringLiteral("texTabChannels"));
    tabControl2->addTab(texTabChannels, tr("Channels"));
    // One row per check box: its object name, its caption, the page's field that receives the box
    // and the setter that stores its state. A further channel needs a row here, a field, and its
    // line in FillSubPages to show the stored value.
    struct Channel {
        const char* name;
        QString caption;
        QCheckBox** out;
        void (CKyImageMap::*set)(int);
    };
    const Channel channels[] = {
        {"colorChannel", tr("Color"), &colorChannel, &CKyImageMap::SetColorChannel},
        {"specularChannel", tr("Specular Intensity"), &specularChannel, &CKyImageMap::SetSpecularChannel},
        {"specularColorChannel", tr("Specular Color"), &specularColorChannel, &CKyImageMap::SetSpecularColorChannel},
        {"transparencyChannel", tr("Transparency"), &transparencyChannel, &CKyImageMap::SetTransparencyChannel},
        {"transparentColorChannel", tr("Transparent Color"), &transparentColorChannel,
         &CKyImageMap::SetTransparentColorChannel},
        {"invertChannels", tr("Invert Channels"), &invertChannels, &CKyImageMap::SetInvertChannels},
    };
    // Rows are 26 pixels apart, so the six boxes stand at 8, 34, 60, 86, 112 and 138.
    int y = 8;
    for (const Channel& c : channels) {
        *c.out = checkBox(texTabChannels, QString::fromLatin1(c.name), c.caption, 6, y, 260);
        y += 26;
        // The setter is copied out of the table because the table is local and gone when a box is
        // toggled; the lambda must not hold a reference to c.
        auto set = c.set;
        connect(*c.out, &QCheckBox::toggled, this,
                [this, set](bool on) { EditMap([set, on](CKyMaterialImage& map) { (map.*set)(on ? 1 : 0); }); });
    }
}

void AdvancedMapsPage::BuildOrientationSubPage() {
    texTabOrientation = new QWidget();
    texTabOrientation->setObjectName(QStringLiteral("texTabOrientation"));
    tabControl2->addTab(texTabOrientation, tr("Orientation"));
    QWidget* p = texTabOrientation;
    label(p, QStringLiteral("texRotationLabel"), tr("Rotation:"), 6, 8, 100);
    texRotation = numberBox(p, QStringLiteral("texRotation"), -360, 360, 1, 3, 108, 8, 96);
    label(p, QStringLiteral("textOffsetXLabel"), tr("Offset X:"), 6, 38, 100);
    textOffsetX = numberBox(p, QStringLiteral("textOffsetX"), 0, 1, 0.01, 3, 108, 38, 96);
    label(p, QStringLiteral("texOffsetYLabel"), tr("Offset Y:"), 6, 68, 100);
    texOffsetY = numberBox(p, QStringLiteral("texOffsetY"), 0, 1, 0.01, 3, 108, 68, 96);
    connect(texRotation, &NumberBox::valueChanged, this, [this] {
        // Degrees to radians: 90 in the box is stored as about 1.5708. FillSubPages does the
        // reverse, so both places must use the same unit.
        const float radians = static_cast<float>(texRotation->valueDouble()) * kPi / 180.0f;
        EditMap([radians](CKyMaterialImage& map) { map.SetRotation(radians); });
    });
    connect(textOffsetX, &NumberBox::valueChanged, this, [this] {
        const float v = static_cast<float>(textOffsetX->valueDouble());
        EditMap([v](CKyMaterialImage& map) { map.SetOffsetX(v); });
    });
    connect(texOffsetY, &NumberBox::valueChanged, this, [this] {
        const float v = static_cast<float>(texOffsetY->valueDouble());
        EditMap([v](CKyMaterialImage& map) { map.SetOffsetY(v); });
    });
}

void AdvancedMapsPage::FillColumns() {
    mapList->setHeaderLabels({text(u"Map", 192)});
    mapList->setColumnWidth(0, 320);
}

// The list allows a single selected row, so the first selected item is the whole selection.
int AdvancedMapsPage::SelectedIndex() const {
    const QList<QTreeWidgetItem*> selected = mapList->selectedItems();
    return selected.isEmpty() ? -1 : mapList->indexOfTopLevelItem(selected.first());
}

// An index outside the list finds no item and leaves the selection as it is. A new selection runs
// mapList_SelectedIndexChanged before this returns.
void AdvancedMapsPage::Select(int index) {
    if (QTreeWidgetItem* item = mapList->topLevelItem(index)) mapList->setCurrentItem(item);
}

// Clearing the list drops the selection, so a caller that wants an entry shown must call Select
// afterwards. Without that the closing handler call hides the sub-pages and switches off the
// commands that need a selected map.
void AdvancedMapsPage::FillList() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    {
        IgnoreGuard ignore(m_pEditor->m_bIgnore);
        mapList->clear();
        // A null material gives an empty list. The loop stops at the first position without a map
        // instead of skipping it, which keeps row and position equal; a map behind a gap would not
        // be listed.
        for (int pos = 0; m && pos < kMaps; ++pos) {
            CKyMaterialImage map;
            if (!m->GetImage(map, pos)) break;
            // A map without a file name is listed under a fixed word, so several such maps share
            // the same text and differ by their picture and row.
            const QString entry = map.HasFile() ? QString::fromUtf16(map.FileName()) : text(u"Embedded", 230);
            auto* item = new QTreeWidgetItem(mapList, {entry});
            const QPixmap pixmap = picture(map, mapList->iconSize());
            if (!pixmap.isNull()) item->setIcon(0, QIcon(pixmap));
        }
    }
    mapList_SelectedIndexChanged();
}

// Brings the commands and the sub-pages in line with the list's size and selection. It reads both
// afresh, so it can be called directly after a refill as well as by the signal.
void AdvancedMapsPage::mapList_SelectedIndexChanged() {
    // Not guarded by m_bIgnore: a list refilled while the window fills itself must still show or
    // hide the sub-pages of the entry it ends with.
    const int count = mapList->topLevelItemCount();
    const int index = SelectedIndex();
    addMap->setEnabled(count < kMaps);
    const bool selected = index >= 0;
    tabControl2->setVisible(selected);
    removeMap->setEnabled(selected);
    for (QAction* a : {linkedAndEmbeddedItem, linkedItem, embeddedItem}) a->setEnabled(selected);
    moveUp->setEnabled(selected && index > 0);
    // The test of selected matters here: with three maps and no selection, index is -1, and -1 < 2
    // alone would enable the command.
    moveDown->setEnabled(selected && index < count - 1);
    if (selected) FillSubPages();
}

// Copies the selected map into the controls of all four sub-pages. The guard covers the whole
// fill, since setting a value can raise the same change signals as the user's input and EditMap
// would then write half-shown values back.
void AdvancedMapsPage::FillSubPages() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    CKyMaterialImage map;
    if (!m || !m->GetImage(map, SelectedIndex())) return;
    IgnoreGuard ignore(m_pEditor->m_bIgnore);
    // A stored type outside 0 to 2 is shown as the first entry; ShowMapTypeControls and the switch
    // below treat it as a standard map too.
    mapType->setCurrentIndex(map.MapType() >= 0 && map.MapType() <= 2 ? map.MapType() : 0);
    // Must come before the values are set: the boxes are shared between the types, and a height of
    // 5 mm does not fit the range 0 to 1 that a standard map uses.
    ShowMapTypeControls(map.MapType());
    switch (map.MapType()) {
    case CKyImageMap::kNormal: mapBump->setValue(static_cast<double>(map.NormalBump())); break;
    case CKyImageMap::kDisplacement:
        // Heights and facet sizes are stored in units a thousand times larger than shown: a stored
        // 0.005 appears as 5.00 mm. The two value handlers divide by 1000 on the way back.
        mapStrength->setValue(static_cast<double>(map.DisplacementHeight()) * 1000.0);
        mapBump->setValue(static_cast<double>(map.FacetSize()) * 1000.0);
        zOffset->setValue(static_cast<double>(map.ZOffset()));
        break;
    default:
        mapStrength->setValue(static_cast<double>(map.Strength()));
        mapBump->setValue(static_cast<double>(map.Bump()));
        break;
    }
    mirrorTiles->setChecked(map.MirrorTiles() != 0);
    if (m_pEditor->texTileSize) {
        const float tile[2] = {map.TileWidth(), map.TileHeight()};
        m_pEditor->texTileSize->SetScale(tile);
    }
    // Applying a tile size to all maps has an effect beyond the selected one when there are at
    // least two.
    tileSizeApplyAll->setEnabled(mapList->topLevelItemCount() > 1);
    const QPixmap pixmap = picture(map, QSize(94, 94));
    imageButton->setIcon(pixmap.isNull() ? QIcon() : QIcon(pixmap));

    maskType->setCurrentIndex(map.MaskType() >= 0 && map.MaskType() <= 2 ? map.MaskType() : 0);
    float mask[3];
    map.MaskColor(mask);
    maskColor->SetRGB(mask);
    maskColor->update();
    maskBlur->setValue(static_cast<double>(map.MaskBlur()));
    maskSensitivity->setValue(static_cast<double>(map.MaskSensitivity()));
    reverseMask->setChecked(map.ReverseMask() != 0);
    transparentMask->setChecked(map.TransparentMask() != 0);

    colorChannel->setChecked(map.ColorChannel() != 0);
    specularChannel->setChecked(map.SpecularChannel() != 0);
    specularColorChannel->setChecked(map.SpecularColorChannel() != 0);
    transparencyChannel->setChecked(map.TransparencyChannel() != 0);
    transparentColorChannel->setChecked(map.TransparentColorChannel() != 0);
    invertChannels->setChecked(map.InvertChannels() != 0);

    texRotation->setValue(static_cast<double>(map.Rotation() * 180.0f / kPi));
    textOffsetX->setValue(static_cast<double>(map.OffsetX()));
    texOffsetY->setValue(static_cast<double>(map.OffsetY()));
    // Comes last and takes the map read above, so the enabled states match the values just shown.
    EnableForMap(map);
}

// Gives the two shared number boxes the caption, range, decimals and step of the map type. The
// strength box serves as strength or height and is hidden for a normal map; the bump box serves as
// bump, normal bump or facet size. Changing a range may change a box's value, so call this under
// the ignore guard, as FillSubPages does.
void AdvancedMapsPage::ShowMapTypeControls(int type) {
    const bool normal = type == CKyImageMap::kNormal;
    const bool displacement = type == CKyImageMap::kDisplacement;
    mapStrength->setVisible(!normal);
    mapStrengthLabel->setVisible(!normal);
    zOffset->setVisible(displacement);
    zOffsetLabel->setVisible(displacement);
    if (displacement) {
        mapStrengthLabel->setText(text(u"Height (mm):", 37));
        mapBumpLabel->setText(text(u"Facet Size (mm):", 38));
        for (NumberBox* b : {mapStrength, mapBump}) {
            b->setDecimals(2);
            b->setRange(0.01, 1.0e10);
            b->setSingleStep(1.0);
        }
    } else if (normal) {
        mapBumpLabel->setText(text(u"Bump:", 36));
        mapBump->setDecimals(3);
        mapBump->setRange(-5.0, 5.0);
        mapBump->setSingleStep(0.01);
    } else {
        mapStrengthLabel->setText(text(u"Strength:", 39));
        mapBumpLabel->setText(text(u"Bump:", 40));
        mapStrength->setDecimals(3);
        mapStrength->setRange(0.0, 1.0);
        mapStrength->setSingleStep(0.01);
        mapBump->setDecimals(3);
        mapBump->setRange(-5.0, 5.0);
        mapBump->setSingleStep(0.01);
    }
}

// Colour, blur and sensitivity are usable when the mask goes by colour. The transparent mask and
// the five channel boxes need a standard map, whereas inverting the channels stays available for
// the other types.
void AdvancedMapsPage::EnableForMap(const CKyMaterialImage& map) {
    const bool standard = map.MapType() == CKyImageMap::kStandard;
    const bool byColour = map.MaskType() == CKyImageMap::kMaskColor;
    for (QWidget* w : std::initializer_list<QWidget*>{maskColor, maskBlur, maskSensitivity}) w->setEnabled(byColour);
    transparentMask->setEnabled(standard);
    for (QCheckBox* c : {colorChannel, specularChannel, specularColorChannel, transparencyChannel,
                         transparentColorChannel})
        c->setEnabled(standard);
    invertChannels->setEnabled(true);
}

// The callback runs before this returns, so it may capture the caller's locals by reference.
// Nothing is written or reported while the editor is filling controls, without a material, or when
// no map is selected or readable. Pass 1 for bGeometryChange when the edit alters the shape and
// not just the look.
void AdvancedMapsPage::EditMap(const std::function<void(CKyMaterialImage&)>& change, int bGeometryChange) {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    const int index = SelectedIndex();
    CKyMaterialImage map;
    if (m_pEditor->m_bIgnore || !m || index < 0 || !m->GetImage(map, index)) return;
    change(map);
    m->SetImage(index, &map);
    m_pEditor->materialChanged(bGeometryChange);
}

// Does not go through EditMap because more has to happen between storing the map and reporting the
// change: the sub-pages are refilled, and the preview shape may change.
void AdvancedMapsPage::mapType_SelectedIndexChanged(int index) {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    const int selected = SelectedIndex();
    CKyMaterialImage map;
    if (m_pEditor->m_bIgnore || !m || index < 0 || selected < 0 || !m->GetImage(map, selected)) return;
    map.SetMapType(index);
    m->SetImage(selected, &map);
    // Reads the map again from the material, so it must follow SetImage; otherwise the controls
    // would still show the old type.
    FillSubPages();
    // Set before materialChanged, so that the report already finds the cube as the preview shape.
    if (index == CKyImageMap::kDisplacement) m->m_PreviewGeometry = CKyMaterial::kCube;
    m_pEditor->materialChanged(1);
}

// The type shown in the combo box decides what the number means. A standard map takes 0.5 as it
// is; for a displacement map 5 mm is stored as 0.005 and reported as a geometry change. A normal
// map hides this box.
void AdvancedMapsPage::mapStrength_ValueChanged() {
    const double v = mapStrength->valueDouble();
    const bool standard = mapType->currentIndex() == CKyImageMap::kStandard;
    EditMap(
        [v, standard](CKyMaterialImage& map) {
            if (standard) map.SetStrength(static_cast<float>(v));
            else map.SetDisplacementHeight(static_cast<float>(v / 1000.0));
        },
        mapType->currentIndex() == CKyImageMap::kDisplacement ? 1 : 0);
}

// The same box feeds three different fields, chosen by the type in the combo box. Facet size alone
// is converted from millimetres and counts as geometry.
void AdvancedMapsPage::mapBump_ValueChanged() {
    const double v = mapBump->valueDouble();
    const int type = mapType->currentIndex();
    EditMap(
        [v, type](CKyMaterialImage& map) {
            if (type == CKyImageMap::kNormal) map.SetNormalBump(static_cast<float>(v));
            else if (type == CKyImageMap::kDisplacement) map.SetFacetSize(static_cast<float>(v / 1000.0));
            else map.SetBump(static_cast<float>(v));
        },
        type == CKyImageMap::kDisplacement ? 1 : 0);
}

// Both tile sides are written in one edit, so a change of scale causes a single report.
void AdvancedMapsPage::texTileSize_ScaleChanged() {
    if (!m_pEditor->texTileSize) return;
    float tile[2];
    m_pEditor->texTileSize->GetScale(tile);
    EditMap([tile](CKyMaterialImage& map) {
        map.SetTileWidth(tile[0]);
        map.SetTileHeight(tile[1]);
    });
}

void AdvancedMapsPage::tileSizeApplyAll_Click() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m || !m_pEditor->texTileSize) return;
    float tile[2];
    m_pEditor->texTileSize->GetScale(tile);
    // Maps are filled from position 0 without gaps, so the first failed read marks the end. The
    // change is reported once after the loop, not per map.
    for (int pos = 0; pos < kMaps; ++pos) {
        CKyMaterialImage map;
        if (!m->GetImage(map, pos)) break;
        map.SetTileWidth(tile[0]);
        map.SetTileHeight(tile[1]);
        m->SetImage(pos, &map);
    }
    m_pEditor->materialChanged(0);
}

void AdvancedMapsPage::imageButton_Click() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    const int index = SelectedIndex();
    if (m_pEditor->m_bIgnore || !m || index < 0) return;
    const QString path = dialogs().openFile(m_pEditor, text(u"Select Texture Map", 42), m_pEditor->m_pInitialDirectory,
                                            imageFilter());
    // A cancelled dialog returns an empty path and leaves both the map and the remembered folder
    // untouched.
    if (path.isEmpty()) return;
    m_pEditor->m_pInitialDirectory = QFileInfo(path).absolutePath();
    // The map is read after the dialog has closed, so the new picture goes into the settings as
    // they are then; tile size, mask and the rest are not reset here.
    CKyMaterialImage map;
    if (!m->GetImage(map, index)) return;
    map.Load(utf16(path));  // a picture that does not load leaves the map as it was
    m->SetImage(index, &map);
    // The refill renews the row's text and picture but loses the selection, so the same row is
    // selected again, which also refreshes the image button.
    FillList();
    Select(index);
    m_pEditor->materialChanged(0);
}

void AdvancedMapsPage::maskType_SelectedIndexChanged(int index) {
    if (index < 0) return;
    EditMap([index](CKyMaterialImage& map) { map.SetMaskType(index); });
    // Read again after the edit so that the enabled states follow the stored mask type, not the
    // requested one.
    CKyMaterialImage map;
    if (m_pEditor->m_pMaterial && m_pEditor->m_pMaterial->GetImage(map, SelectedIndex())) EnableForMap(map);
}

// The map follows the picker while it is open, so the choice can be judged at once. The old colour
// is kept aside and written back if the dialog ends other than by acceptance.
void AdvancedMapsPage::maskColor_Click() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    const int index = SelectedIndex();
    CKyMaterialImage map;
    if (m_pEditor->m_bIgnore || !m || index < 0 || !m->GetImage(map, index)) return;
    float saved[3];
    map.MaskColor(saved);
    auto show = [this](const float* rgb) {
        maskColor->SetRGB(rgb);
        maskColor->update();
    };
    ColorPicker1 picker(m_pEditor);
    picker.SetColor(saved);
    // Connected after SetColor, so handing over the starting colour does not count as an edit.
    // Capturing locals by reference works because the picker is itself a local that runs inside
    // exec and dies with them.
    connect(&picker, &ColorPicker1::ColorChanged, this, [&](QObject*) {
        float rgb[3];
        picker.GetColor(rgb);
        show(rgb);
        EditMap([&rgb](CKyMaterialImage& edited) { edited.SetMaskColor(rgb); });
    });
    if (picker.exec() != QDialog::Accepted) {
        show(saved);
        EditMap([&saved](CKyMaterialImage& edited) { edited.SetMaskColor(saved); });
    }
}

void AdvancedMapsPage::mapMenu_Opening() {
    CKyMaterialImage map;
    // With no readable map the three ticks are cleared, so the menu does not keep those of the map
    // shown before.
    if (!m_pEditor->m_pMaterial || !m_pEditor->m_pMaterial->GetImage(map, SelectedIndex())) {
        for (QAction* a : {linkedAndEmbeddedItem, linkedItem, embeddedItem}) a->setChecked(false);
        return;
    }
    tickStorage(map, linkedAndEmbeddedItem, linkedItem, embeddedItem);
}

void AdvancedMapsPage::Storage_Click(int linked, int embedded) {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    const int index = SelectedIndex();
    CKyMaterialImage map;
    if (!m || index < 0 || !m->GetImage(map, index)) return;
    applyStorage(map, linked, embedded);
    m->SetImage(index, &map);  // the preview is not told
}

// Puts the chosen files behind the existing maps, up to the limit. With two maps present and three
// files that load, the first two take positions 2 and 3 and the third is dropped.
void AdvancedMapsPage::AddMaps() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (!m) return;
    m_pEditor->m_AutoEmbed = autoEmbed();
    const QStringList files = dialogs().openFiles(m_pEditor, text(u"Select Texture Maps", 41),
                                                  m_pEditor->m_pInitialDirectory, imageFilter());
    if (files.isEmpty()) return;
    m_pEditor->m_pInitialDirectory = QFileInfo(files.first()).absolutePath();
    int n = mapList->topLevelItemCount();
    for (const QString& file : files) {
        if (n >= kMaps) break;
        auto* map = CKyMaterialImage::Create();
        map->SetEmbedded(m_pEditor->m_AutoEmbed);
        if (map->Load(utf16(file)) > 0 && map->Width() > 0) {
            // Keeps the picture's proportions: the width comes from the editor's m_TileX, and the
            // height follows. With a width of 2, a picture of 400 by 200 pixels gets a height of
            // 1. The test for a width above zero protects this division.
            m_pEditor->m_TileY = m_pEditor->m_TileX * static_cast<float>(map->Height()) / static_cast<float>(map->Width());
            map->SetTileWidth(m_pEditor->m_TileX);
            map->SetTileHeight(m_pEditor->m_TileY);
            m->SetImage(n, map);
            // Advances for a stored picture alone, so a file that fails to load leaves no gap and
            // the next one takes its position.
            ++n;
        }
        CKyMaterialImage::Destroy(map);
    }
    FillList();
    // Selects the last map in the list; with an empty list there is nothing to select.
    if (n > 0) Select(n - 1);
    m_pEditor->materialChanged(0);
}

void AdvancedMapsPage::RemoveMap() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    const int index = SelectedIndex();
    if (!m || index < 0) return;
    m->SetImage(index, nullptr);
    // Closes the gap by moving each later map down one position. Removing position 1 of four moves
    // 2 to 1 and 3 to 2 and leaves 3 empty. Without this the list would end at the gap.
    for (int k = index; k + 1 < kMaps; ++k) {
        CKyMaterialImage next;
        if (!m->GetImage(next, k + 1)) break;
        m->SetImage(k, &next);
        m->SetImage(k + 1, nullptr);
    }
    FillList();
    m_pEditor->materialChanged(0);
}

// Swaps the selected map with its neighbour; a step of -1 goes up, 1 goes down. Both maps are read
// before either is written, and a neighbour that does not exist ends the call with nothing
// changed.
void AdvancedMapsPage::MoveMap(int step) {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    const int index = SelectedIndex();
    const int other = index + step;
    CKyMaterialImage a;
    CKyMaterialImage b;
    if (!m || index < 0 || other < 0 || !m->GetImage(a, index) || !m->GetImage(b, other)) return;
    m->SetImage(other, &a);
    m->SetImage(index, &b);
    {
        IgnoreGuard ignore(m_pEditor->m_bIgnore);
        FillList();
        // The selection follows the moved map, so repeated clicks carry it further in the same
        // direction.
        Select(other);
    }
    // Judged by the new position: a map moved from 1 to 0 can go no higher, so Move Up is switched
    // off.
    moveUp->setEnabled(other > 0);
    moveDown->setEnabled(other < mapList->topLevelItemCount() - 1);
    m_pEditor->materialChanged(0);
}

}  // namespace zem
