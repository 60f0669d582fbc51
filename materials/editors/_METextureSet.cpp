/*
 * Holds copies of a material's maps in m_ppImage and keeps list rows, array slots and material
 * image positions on the same index. Maps come in from the material through InitValues or from
 * picked files through GetMaps. Edits go to the held copies first, and WriteMap then hands them to
 * the material. Sharpness, Fresnel and gloss are the exception: they are set on the material
 * itself. The handlers of the value boxes return while m_bIgnore is set, which lets the code fill
 * those boxes without the shown values being written back.
 */
#include "_METextureSet.h"

#include "shell/ContextMenu.h"
#include "shell/ControlKinds.h"
#include "shell/PictureFileReader.h"
#include "shell/StringCatalog.h"

#include "shell/WindowRegistry.h"

#include "materials/preview/_MEPreview.h"
#include "shell/Dialogs.h"
#include "shell/NumberBox.h"

#include <kyobjects/CKyMaterial.h>
#include <kyobjects/CKyMaterialImage.h>
#include <kyobjects/SettingsStore.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QTreeWidget>

ZEM_REGISTER_WINDOW(_METextureSet);

namespace {

QString str(const char16_t* english, int id) { return zem::localString(english, id); }

// The pointer leads into the buffer of text, so it is good only while that string lives and stays
// unchanged. Pass a named string, not one that ends before the pointer is used.
const char16_t* utf16(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

// Draws the shackle as a path and then the body over its lower end. Closed, the right leg runs
// down to y = 10, past the body's top edge at 9.5. Open, the arc sits higher and the right leg
// stops at 6.5, which leaves a visible gap of 3 pixels.
QPixmap lockPicture(bool closed) {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor metal = closed ? QColor(70, 92, 128) : QColor(128, 128, 128);
    p.setPen(QPen(metal, 2.2));
    QPainterPath arc;
    arc.moveTo(6, 10);
    arc.lineTo(6, closed ? 7 : 5.5);
    // The arc starts at the left middle of its rectangle and sweeps clockwise over the top to the
    // right middle. The line before it must therefore end at that height: 2.5 + 9 / 2 = 7 when
    // closed, 1 + 9 / 2 = 5.5 when open.
    arc.arcTo(QRectF(6, closed ? 2.5 : 1, 8, 9), 180, -180);
    arc.lineTo(14, closed ? 10 : 6.5);
    p.drawPath(arc);
    p.setPen(QPen(metal.darker(130), 1));
    p.setBrush(metal);
    p.drawRoundedRect(QRectF(4, 9.5, 12, 8.5), 1.5, 1.5);
    return pixmap;
}

}  // namespace

// Builds the list, its context menu, the tile boxes and the property boxes, then calls
// ShowProperties and showLock. Those two come last because they use the property widgets and the
// lock button, which must exist by then.
_METextureSet::_METextureSet(QWidget* parent)
    : zem::SimpleMaterialEditor("_METextureSet", tr("Edit Texture Set Material"), parent, false) {
    setEditorSize(680, 420);
    QWidget* area = valueArea();
    area->setGeometry(12, 44, 452, 326);

    listView1 = new QTreeWidget(area);
    listView1->setObjectName(QStringLiteral("listView1"));
    listView1->setGeometry(0, 0, 452, 150);
    listView1->setColumnCount(2);
    listView1->setHeaderLabels({str(u"Map", 217), str(u"Link", 218)});
    listView1->header()->resizeSection(0, 150);
    listView1->header()->resizeSection(1, 300);
    listView1->setRootIsDecorated(false);
    listView1->setSelectionMode(QAbstractItemView::SingleSelection);
    listView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView1->setAllColumnsShowFocus(true);
    listView1->setIconSize(QSize(16, 16));
    listView1->setStyleSheet(QStringLiteral("QTreeView::item { border-bottom: 1px solid #d8d8d8; }") + zem::selectedRowStyle());
    listView1->setContextMenuPolicy(Qt::CustomContextMenu);
    listView1->setAcceptDrops(true);

    contextMenuStrip1 = new QMenu(this);
    contextMenuStrip1->setObjectName(QStringLiteral("contextMenuStrip1"));
    addMapsItem = contextMenuStrip1->addAction(tr("Add Maps..."));
    addMapsItem->setObjectName(QStringLiteral("addMapsToolStripMenuItem"));
    removeMapItem = contextMenuStrip1->addAction(tr("Remove Map"));
    removeMapItem->setObjectName(QStringLiteral("removeMapToolStripMenuItem"));
    contextMenuStrip1->addSeparator();
    linkedEmbeddedItem = contextMenuStrip1->addAction(tr("Linked and Embedded"));
    linkedEmbeddedItem->setObjectName(QStringLiteral("linkedAndEmbeddedToolStripMenuItem"));
    linkedItem = contextMenuStrip1->addAction(tr("Linked"));
    linkedItem->setObjectName(QStringLiteral("linkedToolStripMenuItem"));
    embeddedItem = contextMenuStrip1->addAction(tr("Embedded"));
    embeddedItem->setObjectName(QStringLiteral("embeddedToolStripMenuItem"));
    contextMenuStrip1->addSeparator();
    // Both arrays follow the order of MapType, because the loop index k is cast to MapType when an
    // action is triggered and contextMenuStrip1_Opening picks the action to tick by the same
    // number.
    const QString kindTexts[6] = {tr("Color"), tr("Bump"), tr("Normal"), tr("Specular"), tr("Opacity"), tr("Displacement")};
    const char* kindNames[6] = {"colorToolStripMenuItem", "bumpToolStripMenuItem", "normalToolStripMenuItem",
                                "specularToolStripMenuItem", "opacityToolStripMenuItem", "displacementToolStripMenuItem"};
    for (int k = 0; k < 6; ++k) {
        kindItems[k] = contextMenuStrip1->addAction(kindTexts[k]);
        kindItems[k]->setObjectName(QString::fromLatin1(kindNames[k]));
        kindItems[k]->setCheckable(true);
        connect(kindItems[k], &QAction::triggered, this, [this, k] { kind_Click(static_cast<MapType>(k)); });
    }
    for (QAction* a : {linkedEmbeddedItem, linkedItem, embeddedItem}) a->setCheckable(true);
    connect(addMapsItem, &QAction::triggered, this, &_METextureSet::addMaps_Click);
    connect(removeMapItem, &QAction::triggered, this, &_METextureSet::removeMap_Click);
    connect(linkedEmbeddedItem, &QAction::triggered, this, [this] { storage_Click(1, 1); });
    connect(linkedItem, &QAction::triggered, this, [this] { storage_Click(1, 0); });
    connect(embeddedItem, &QAction::triggered, this, [this] { storage_Click(0, 1); });
    connect(contextMenuStrip1, &QMenu::aboutToShow, this, &_METextureSet::contextMenuStrip1_Opening);
    zem::attachContextMenu(listView1, contextMenuStrip1);
    connect(listView1, &QTreeWidget::itemSelectionChanged, this, &_METextureSet::ShowProperties);

    tileGroup = new QGroupBox(tr("Tile Size"), area);
    tileGroup->setObjectName(QStringLiteral("tileGroup"));
    tileGroup->setGeometry(0, 160, 200, 96);
    auto* widthLabel = new QLabel(tr("Width:"), tileGroup);
    widthLabel->setObjectName(QStringLiteral("TileXLabel"));
    widthLabel->setGeometry(10, 26, 52, 20);
    auto* heightLabel = new QLabel(tr("Height:"), tileGroup);
    heightLabel->setObjectName(QStringLiteral("TileYLabel"));
    heightLabel->setGeometry(10, 58, 52, 20);
    TileX = new zem::NumberBox(tileGroup);
    TileX->setObjectName(QStringLiteral("TileX"));
    TileY = new zem::NumberBox(tileGroup);
    TileY->setObjectName(QStringLiteral("TileY"));
    int row = 0;
    for (zem::NumberBox* box : {TileX, TileY}) {
        box->setGeometry(64, 22 + row++ * 32, 92, 24);
        // The lower limit keeps a typed size above zero, so the handlers can divide by the
        // previous size to get the ratio. The limits are in drawing units, not metres.
        box->setRange(0.0001, 10000000.0);
        box->setDecimals(4);
        box->setValue(1.0);
    }
    lockButton = new QToolButton(tileGroup);
    lockButton->setObjectName(QStringLiteral("lockButton"));
    lockButton->setAutoRaise(true);
    lockButton->setIconSize(QSize(20, 20));
    lockButton->setGeometry(162, 38, 28, 28);
    // Connected after both boxes got their starting 1.0, so that placeholder does not run the
    // handlers and replace the default sizes in m_TileX and m_TileY.
    connect(TileX, &zem::NumberBox::valueChanged, this, &_METextureSet::TileX_ValueChanged);
    connect(TileY, &zem::NumberBox::valueChanged, this, &_METextureSet::TileY_ValueChanged);
    connect(lockButton, &QToolButton::clicked, this, &_METextureSet::lockButton_Click);

    propGroup = new QGroupBox(tr("Map Properties"), area);
    propGroup->setObjectName(QStringLiteral("propGroup"));
    propGroup->setGeometry(210, 160, 242, 166);
    // Pointers to the members let one loop create the three label and box pairs. The boxes get no
    // range or caption here, since both depend on the kind of the selected map and are set in
    // ShowProperties.
    QLabel** labels[] = {&Prop1Label, &Prop2Label, &Prop3Label};
    zem::NumberBox** boxes[] = {&Prop1, &Prop2, &Prop3};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(propGroup);
        label->setObjectName(QStringLiteral("Prop%1Label").arg(i + 1));
        label->setGeometry(10, 26 + i * 32, 120, 20);
        auto* box = new zem::NumberBox(propGroup);
        box->setObjectName(QStringLiteral("Prop%1").arg(i + 1));
        box->setGeometry(132, 22 + i * 32, 100, 24);
        *labels[i] = label;
        *boxes[i] = box;
    }
    Glossy = new QCheckBox(tr("Glossy"), propGroup);
    Glossy->setObjectName(QStringLiteral("Glossy"));
    Glossy->setGeometry(10, 122, 200, 22);
    connect(Prop1, &zem::NumberBox::valueChanged, this, &_METextureSet::Prop1_ValueChanged);
    connect(Prop2, &zem::NumberBox::valueChanged, this, &_METextureSet::Prop2_ValueChanged);
    connect(Prop3, &zem::NumberBox::valueChanged, this, &_METextureSet::Prop3_ValueChanged);
    connect(Glossy, &QCheckBox::toggled, this, &_METextureSet::Glossy_CheckedChanged);
    // No row is selected yet, so this hides the property widgets until a map is picked.
    ShowProperties();
    showLock();
}

// The array owns what CKyMaterialImage::Create returned, so the copies are released here. The
// images set on the material are not touched.
_METextureSet::~_METextureSet() {
    for (CKyMaterialImage*& image : m_ppImage) {
        CKyMaterialImage::Destroy(image);
        image = nullptr;
    }
}

// Tests the groups in order and the first hit decides, so a path with both "_b0" and "_s0" is a
// bump map, and "_OCC" skips a file only when no earlier mark is present. Folder names count too,
// because the whole path is searched. Lower-case "_nrm" matches nothing and gives a colour map.
int _METextureSet::ClassifyPath(const QString& path) {
    auto has = [&path](std::initializer_list<const char*> parts) {
        for (const char* part : parts)
            if (path.contains(QLatin1String(part), Qt::CaseSensitive)) return true;
        return false;
    };
    if (has({"_NRM", "_NORM"})) return kNormal;
    if (has({"_b0", "_b1", "_BUMP"})) return kBump;
    if (has({"_s0", "_s1", "_SPEC"})) return kSpecular;
    if (has({"_p0", "_DSP", "_DISP"})) return kDisplacement;
    if (has({"_o0", "_o1"})) return kOpacity;
    if (has({"_OCC"})) return -1;
    return kColor;
}

// The map type is tested before the channels because a normal or displacement map may still carry
// channel flags from an earlier kind: kind_Click leaves them alone for these two. Strength is
// tested last, so a specular or opacity map whose strength is set to 0 keeps its kind, while a map
// with neither channel and strength 0 counts as bump.
_METextureSet::MapType _METextureSet::KindOf(const CKyMaterialImage& map) {
    if (map.MapType() == 2) return kDisplacement;
    if (map.MapType() == 1) return kNormal;
    if (map.SpecularChannel()) return kSpecular;
    if (map.TransparencyChannel()) return kOpacity;
    if (map.Strength() == 0.0f) return kBump;
    return kColor;
}

// Takes the picked files in order until the slots are full; further files are dropped without a
// message. A file that ClassifyPath rejects or that fails to load uses up no slot. With no
// material set, the maps are only held, and a later InitValues sees m_Index above 0 and keeps them
// instead of reading the material's own.
int _METextureSet::GetMaps() {
    // Read again on each call, so a changed setting applies to the next files added. Without a
    // stored value, maps are embedded.
    m_AutoEmbed = SettingsStore().readInt(u"Embed").value_or(1);
    const QStringList files = zem::dialogs().openFiles(
        this, str(u"Select Texture Maps", 410), m_pInitialDirectory,
        str(u"Image Files", 411) + QStringLiteral(" (*.jpg *.png *.tif *.bmp *.JPG *.PNG *.TIF *.BMP)"));
    if (files.isEmpty()) return 0;
    m_pInitialDirectory = QFileInfo(files.first()).absolutePath();
    int added = 0;
    for (const QString& path : files) {
        if (m_Index >= kMaxMaps) break;
        const int kind = ClassifyPath(path);
        if (kind < 0) continue;
        CKyMaterialImage map;
        switch (kind) {
        case kNormal: map.SetMapType(1); break;
        case kBump:
            // Strength 0 is what marks a bump map for KindOf; the bump amount itself is held
            // separately and starts at 1.
            map.SetStrength(0.0f);
            map.SetBump(1.0f);
            break;
        case kSpecular:
            map.SetColorChannel(0);
            map.SetSpecularChannel(1);
            break;
        case kDisplacement: map.SetMapType(2); break;
        case kOpacity:
            map.SetColorChannel(0);
            map.SetInvertChannels(1);
            map.SetTransparencyChannel(1);
            map.SetTransparentColorChannel(1);
            map.SetTransparentMask(1);
            if (m_pMaterial) m_pMaterial->SetIOR(1.0f);
            break;
        default: map.SetTransparentColorChannel(0); break;
        }
        map.SetEmbedded(m_AutoEmbed);
        if (map.Load(utf16(path)) <= 0) continue;
        // The first map alone sets the shared height, from its picture's proportions: with m_TileX
        // 0.3048 and a picture of 1024 by 512, m_TileY becomes 0.1524. Later maps take over that
        // size whatever their own proportions, so that they line up on the surface. The width test
        // avoids a division by zero.
        if (m_Index == 0 && map.Width() > 0)
            m_TileY = m_TileX * static_cast<float>(map.Height()) / static_cast<float>(map.Width());
        map.SetTileWidth(m_TileX);
        map.SetTileHeight(m_TileY);
        // The material and the array get the map at the same index, so m_Index must not move until
        // both are done.
        if (m_pMaterial) m_pMaterial->SetImage(m_Index, &map);
        m_ppImage[m_Index++] = CKyMaterialImage::Create(map);
        added = 1;
    }
    return added;
}

// Reads the material only while no maps are held, so calling it again does not add the same maps
// twice. Reading stops at the first position without an image. The tile size comes from map 0;
// with no maps, m_TileX and m_TileY stay as they are.
void _METextureSet::InitValues() {
    // An existing material: hold copies of its maps.
    if (m_Index == 0) {
        for (int pos = 0; pos < kMaxMaps && m_pMaterial->HasImage(pos); ++pos) {
            CKyMaterialImage map;
            m_pMaterial->GetImage(map, pos);
            m_ppImage[m_Index++] = CKyMaterialImage::Create(map);
        }
        if (m_Index > 0) {
            m_TileX = m_pMaterial->MapTileWidth(0);
            m_TileY = m_pMaterial->MapTileHeight(0);
        }
    }
    ShowTiles();
    showLock();
    FillList();
}

// Sizes are held in metres and shown in drawing units: with m_ToMeters 0.3048, a held 0.6096 shows
// as 2. The earlier m_bIgnore is put back instead of 0, so a caller that had already set it stays
// guarded.
void _METextureSet::ShowTiles() {
    const int saved = m_bIgnore;
    m_bIgnore = 1;
    TileX->setValue(static_cast<double>(m_TileX) / static_cast<double>(m_ToMeters));
    TileY->setValue(static_cast<double>(m_TileY) / static_cast<double>(m_ToMeters));
    m_bIgnore = saved;
}

// Rebuilds the rows in slot order, which selectedIndex relies on to turn a row into an index.
// Clearing the list also drops the selection, so a caller that wants the row to stay selected must
// select it again, as kind_Click does.
void _METextureSet::FillList() {
    const QString kindLabels[6] = {str(u"Color", 228),    str(u"Bump", 229),    str(u"Normal", 224),
                                   str(u"Specular", 226), str(u"Opacity", 227), str(u"Displacement", 225)};
    const int saved = m_bIgnore;
    m_bIgnore = 1;
    listView1->clear();
    for (int i = 0; i < m_Index; ++i) {
        const CKyMaterialImage& map = *m_ppImage[i];
        auto* item = new QTreeWidgetItem(listView1);
        // KindOf is used directly as an index, so kindLabels must keep the order of MapType.
        item->setText(0, kindLabels[KindOf(map)]);
        const QString link = map.HasFile() ? QString::fromUtf16(map.FileName()) : str(u"Embedded", 230);
        item->setText(1, link);
        item->setToolTip(0, link);
        item->setToolTip(1, link);
        // The picture is decoded straight to icon size instead of being read in full and shrunk.
        // If it can't be opened or read, the row stays without an icon.
        zem::PictureFileReader source(QString::fromUtf16(map.PictureFile()));
        source.reader().setScaledSize(QSize(16, 16));
        const QImage picture = source.opened() ? source.reader().read() : QImage();
        if (!picture.isNull()) item->setIcon(0, QIcon(QPixmap::fromImage(picture)));
    }
    m_bIgnore = saved;
    ShowProperties();
}

// Gives -1 for no selection and for a row at or beyond m_Index, so a result of 0 or more is a
// filled slot of m_ppImage.
int _METextureSet::selectedIndex() const {
    const QList<QTreeWidgetItem*> selected = listView1->selectedItems();
    if (selected.isEmpty()) return -1;
    const int index = listView1->indexOfTopLevelItem(selected.first());
    return index < m_Index ? index : -1;
}

// Hides the property widgets, then shows those the selected map's kind uses. The same three boxes
// change meaning with the kind, so the Prop handlers test the kind again to know what a value
// stands for.
void _METextureSet::ShowProperties() {
    for (QWidget* w : {static_cast<QWidget*>(Prop1), static_cast<QWidget*>(Prop2), static_cast<QWidget*>(Prop3),
                       static_cast<QWidget*>(Prop1Label), static_cast<QWidget*>(Prop2Label),
                       static_cast<QWidget*>(Prop3Label), static_cast<QWidget*>(Glossy)})
        w->hide();
    const int index = selectedIndex();
    if (index < 0 || !m_pMaterial) return;
    const CKyMaterialImage& map = *m_ppImage[index];
    const int saved = m_bIgnore;
    // Setting a range or value can raise valueChanged, and the handlers would then store
    // half-prepared numbers in the selected map.
    m_bIgnore = 1;
    auto show = [](QLabel* label, zem::NumberBox* box, const QString& text, double lo, double hi, double step,
                   int decimals, double value) {
        label->setText(text);
        // Range and decimals go in before the value, so the value is held against this map's
        // limits and not those of the map shown before.
        box->setRange(lo, hi);
        box->setSingleStep(step);
        box->setDecimals(decimals);
        box->setValue(value);
        label->show();
        box->show();
    };
    const double sharpness = static_cast<double>(m_pMaterial->ReflectionSharpness());
    if (map.MapType() == 0 && map.Strength() > 0.0f && map.ColorChannel()) {
        // A colour map has no properties of its own here.
    } else if (map.MapType() == 1) {
        show(Prop1Label, Prop1, str(u"Strength", 12), -3, 3, 0.01, 2, static_cast<double>(map.NormalBump()));
    } else if (map.SpecularChannel()) {
        show(Prop1Label, Prop1, str(u"Intensity:", 402), 0, 1, 0.01, 3, static_cast<double>(map.Strength()));
        // Sharpness, Fresnel and gloss are read from the material, so two specular maps in one set
        // show and change the same values.
        show(Prop2Label, Prop2, str(u"Sharpness:", 403), 0, 1, 0.01, 3, sharpness);
        show(Prop3Label, Prop3, str(u"Fresnel:", 404), 0, 1, 0.01, 3, static_cast<double>(m_pMaterial->Fresnel()));
        Glossy->setChecked(m_pMaterial->Glossy() == 1);
        Glossy->show();
    } else if (map.MapType() == 2) {
        // Height and facet size are held in metres and shown in millimetres: 0.005 appears as 5,
        // and the handlers divide by 1000 on the way back.
        show(Prop1Label, Prop1, str(u"Height(mm):", 405), 0.01, 10000000, 1, 2,
             static_cast<double>(map.DisplacementHeight()) * 1000.0);
        show(Prop2Label, Prop2, str(u"Z Offset:", 406), -1, 0, 0.01, 3, static_cast<double>(map.ZOffset()));
        show(Prop3Label, Prop3, str(u"Facet Size(mm):", 407), 0.01, 100000000, 1, 2,
             static_cast<double>(map.FacetSize()) * 1000.0);
    } else if (map.TransparencyChannel()) {
        show(Prop1Label, Prop1, str(u"Transparency:", 408), 0, 1, 0.01, 3, static_cast<double>(map.Strength()));
    } else {
        show(Prop1Label, Prop1, str(u"Strength:", 409), -3, 3, 0.01, 3, static_cast<double>(map.Bump()));
    }
    m_bIgnore = saved;
}

// Does nothing without a material or for an index outside the held maps, so callers need not check
// either first.
void _METextureSet::WriteMap(int index) {
    if (m_pMaterial && index >= 0 && index < m_Index) m_pMaterial->SetImage(index, m_ppImage[index]);
}

// Sends the value to the property that ShowProperties put in the first box for this kind.
// Displacement returns early because it refreshes the preview through Change itself; falling
// through would write and refresh a second time.
void _METextureSet::Prop1_ValueChanged() {
    const int index = selectedIndex();
    if (m_bIgnore || index < 0) return;
    CKyMaterialImage& map = *m_ppImage[index];
    const float value = static_cast<float>(Prop1->valueDouble());
    if (map.MapType() == 1) {
        map.SetNormalBump(value);
    } else if (map.MapType() == 2) {
        map.SetDisplacementHeight(value / 1000.0f);
        WriteMap(index);
        m_pPreview->Change(*m_pMaterial, 1);
        return;
    } else if (map.SpecularChannel() || map.TransparencyChannel()) {
        map.SetStrength(value);
    } else {
        map.SetBump(value);
    }
    WriteMap(index);
    materialChanged();
}

// The second box is shown for displacement and specular maps alone. The Z offset is part of the
// map and needs WriteMap; sharpness goes straight to the material, so the map stays as it was.
void _METextureSet::Prop2_ValueChanged() {
    const int index = selectedIndex();
    if (m_bIgnore || index < 0) return;
    CKyMaterialImage& map = *m_ppImage[index];
    if (map.MapType() == 2) {
        map.SetZOffset(static_cast<float>(Prop2->valueDouble()));
        WriteMap(index);
        m_pPreview->Change(*m_pMaterial, 1);
    } else if (map.SpecularChannel()) {
        m_pMaterial->SetReflectionSharpness(static_cast<float>(Prop2->valueDouble()));
        materialChanged();
    }
}

// Works like Prop2_ValueChanged: the facet size is turned from millimetres into metres and stored
// in the map, while Fresnel goes to the material.
void _METextureSet::Prop3_ValueChanged() {
    const int index = selectedIndex();
    if (m_bIgnore || index < 0) return;
    CKyMaterialImage& map = *m_ppImage[index];
    if (map.MapType() == 2) {
        map.SetFacetSize(static_cast<float>(Prop3->valueDouble()) / 1000.0f);
        WriteMap(index);
        m_pPreview->Change(*m_pMaterial, 1);
    } else if (map.SpecularChannel()) {
        m_pMaterial->SetFresnel(static_cast<float>(Prop3->valueDouble()));
        materialChanged();
    }
}

void _METextureSet::Glossy_CheckedChanged() {
    if (m_bIgnore || selectedIndex() < 0) return;
    m_pMaterial->SetGlossy(Glossy->isChecked() ? 1 : 0);
    materialChanged();
}

// Writes the shared size to each held map and its copy in the material, then reports one change
// after the loop instead of one per map.
void _METextureSet::ApplyTilesToMaps() {
    for (int i = 0; i < m_Index; ++i) {
        m_ppImage[i]->SetTileWidth(m_TileX);
        m_ppImage[i]->SetTileHeight(m_TileY);
        WriteMap(i);
    }
    if (m_pMaterial) materialChanged();
}

void _METextureSet::TileX_ValueChanged() {
    if (m_bIgnore) return;
    // The ratio must be taken before m_TileX is overwritten. With sizes 0.3048 by 0.1524 it is
    // 0.5; typing 2 with m_ToMeters 0.3048 makes the width 0.6096 and the height 0.3048, shown as
    // 1. If the old width isn't above zero, the tile becomes square.
    const float ratio = m_TileX > 0.0f ? m_TileY / m_TileX : 1.0f;
    m_TileX = static_cast<float>(TileX->valueDouble()) * m_ToMeters;
    if (m_TileLock) {
        m_TileY = m_TileX * ratio;
        // Without the guard, setting the other box would run TileY_ValueChanged, which would work
        // the width out again from the rounded height. Resetting to 0 is right here because the
        // handler has already returned if the flag was set.
        m_bIgnore = 1;
        TileY->setValue(static_cast<double>(m_TileY) / static_cast<double>(m_ToMeters));
        m_bIgnore = 0;
    }
    ApplyTilesToMaps();
}

void _METextureSet::TileY_ValueChanged() {
    if (m_bIgnore) return;
    // The mirror of TileX_ValueChanged: the old width per height is kept. From 0.3048 by 0.6096, a
    // typed height of 4 with m_ToMeters 0.3048 gives 1.2192 and a width of 0.6096, shown as 2.
    const float ratio = m_TileY > 0.0f ? m_TileX / m_TileY : 1.0f;
    m_TileY = static_cast<float>(TileY->valueDouble()) * m_ToMeters;
    if (m_TileLock) {
        m_TileX = m_TileY * ratio;
        m_bIgnore = 1;
        TileX->setValue(static_cast<double>(m_TileX) / static_cast<double>(m_ToMeters));
        m_bIgnore = 0;
    }
    ApplyTilesToMaps();
}

// Changes no size. The ratio is worked out at each edit, so locking again keeps the proportions in
// force at that moment, not those from before unlocking.
void _METextureSet::lockButton_Click() {
    m_TileLock = m_TileLock ? 0 : 1;
    showLock();
}

void _METextureSet::showLock() { lockButton->setIcon(QIcon(lockPicture(m_TileLock != 0))); }

// Works out the enabled and ticked state from the selected map each time the menu opens. This also
// undoes the tick that a checkable action flips by itself when clicked.
void _METextureSet::contextMenuStrip1_Opening() {
    addMapsItem->setEnabled(m_Index < kMaxMaps);
    const int index = selectedIndex();
    const bool selected = index >= 0;
    removeMapItem->setEnabled(selected);
    for (QAction* a : {linkedEmbeddedItem, linkedItem, embeddedItem}) {
        a->setEnabled(selected);
        a->setChecked(false);
    }
    for (QAction* a : kindItems) {
        a->setEnabled(selected);
        a->setChecked(false);
    }
    if (!selected) {
        linkedEmbeddedItem->setChecked(true);
        return;
    }
    const CKyMaterialImage& map = *m_ppImage[index];
    // The last branch takes in each map that isn't linked, whatever its embedded flag says.
    if (map.Linked() && map.Embedded()) linkedEmbeddedItem->setChecked(true);
    else if (map.Linked()) linkedItem->setChecked(true);
    else embeddedItem->setChecked(true);
    kindItems[KindOf(map)]->setChecked(true);
}

// When nothing was added, the preview and the list stay as they are. ShowTiles is needed because
// the first map may have changed the shared height.
void _METextureSet::addMaps_Click() {
    if (!GetMaps()) return;
    m_pPreview->Change(*m_pMaterial, 1);
    ShowTiles();
    FillList();
}

// Closes the gap so that the held maps stay contiguous: removing index 1 of 3 moves slot 2 into
// slot 1 and leaves m_Index at 2.
void _METextureSet::removeMap_Click() {
    const int index = selectedIndex();
    if (index < 0) return;
    CKyMaterialImage::Destroy(m_ppImage[index]);
    for (int i = index; i + 1 < m_Index; ++i) m_ppImage[i] = m_ppImage[i + 1];
    // The freed last slot must be cleared, because after the shift it still points to the same map
    // as the slot before it, and the destructor would destroy that map twice.
    m_ppImage[--m_Index] = nullptr;
    // The material's positions are emptied before the remaining maps are written back; otherwise
    // the last old position would keep its image and no longer match the list.
    for (int pos = 0; pos < kMaxMaps; ++pos)
        if (m_pMaterial->HasImage(pos)) m_pMaterial->SetImage(pos, nullptr);
    for (int i = 0; i < m_Index; ++i) WriteMap(i);
    FillList();
    materialChanged();
}

void _METextureSet::storage_Click(int linked, int embedded) {
    const int index = selectedIndex();
    if (index < 0) return;
    CKyMaterialImage& map = *m_ppImage[index];
    map.SetLinked(linked);
    map.SetEmbedded(embedded);
    // The name is copied first because Load works on the same map the name comes from. The storage
    // flags are set before the reload, the same order as in GetMaps.
    const std::u16string file = map.FileName();
    map.Load(file.c_str());
    WriteMap(index);
    FillList();
}

// Rewrites the properties that KindOf reads, so that the map is then recognised as the chosen
// kind. Strength and bump go back to the row's values: a specular map at 0.4 returns to 1 even
// when Specular is chosen again.
void _METextureSet::kind_Click(MapType kind) {
    const int index = selectedIndex();
    if (index < 0) return;
    CKyMaterialImage& map = *m_ppImage[index];
    struct Row {
        int type, color, transparentColor, transparency, specular;
        float bump, strength;
    };
    // Indexed by MapType, so the rows must keep its order. A colour of -1 means that only the map
    // type is set and the channels, bump and strength stay as they were.
    static const Row rows[6] = {
        {0, 1, 0, 0, 0, 0.0f, 1.0f},  // Color
        {0, 0, 0, 0, 0, 1.0f, 0.0f},  // Bump
        {1, -1, -1, -1, -1, -1, -1},  // Normal
        {0, 0, 0, 0, 1, 0.0f, 1.0f},  // Specular
        {0, 0, 1, 1, 0, 0.0f, 1.0f},  // Opacity
        {2, -1, -1, -1, -1, -1, -1},  // Displacement
    };
    const Row& r = rows[kind];
    map.SetMapType(r.type);
    if (r.color >= 0) {
        map.SetColorChannel(r.color);
        map.SetTransparentColorChannel(r.transparentColor);
        map.SetTransparencyChannel(r.transparency);
        map.SetSpecularChannel(r.specular);
        map.SetBump(r.bump);
        map.SetStrength(r.strength);
    }
    WriteMap(index);
    FillList();
    // FillList dropped the selection. Selecting the row again runs ShowProperties, which shows the
    // boxes for the new kind.
    listView1->topLevelItem(index)->setSelected(true);
    m_pPreview->Change(*m_pMaterial, 1);
}
