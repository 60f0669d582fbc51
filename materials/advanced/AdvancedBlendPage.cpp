/*
 * Carries the blend settings of the editor's current node between the material and the widgets.
 * Fill copies them from the node into the controls; when the user changes a value, its handler
 * writes it to the node and then calls materialChanged. Both directions share the editor's
 * m_bIgnore: code that sets a control raises it through IgnoreGuard, and the value handlers return
 * early while it is set. The node is fetched from m_pEditor->m_pMaterial at each use and may be
 * null, in which case nothing is written.
 */
#include "AdvancedBlendPage.h"

#include "AdvancedControls.h"
#include "AdvancedPictures.h"
#include "_MEAdvanced.h"
#include "materials/editors/_MEScaleControl2d.h"
#include "shell/ContextMenu.h"
#include "shell/Dialogs.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"

#include <kyobjects/CKyMaterial.h>
#include <kyobjects/CKyMaterialImage.h>

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

namespace zem {

using namespace advanced;

// Signals are connected last, once the controls have their ranges and storageMenu has filled the
// three action pointers, so building the page cannot run a handler.
AdvancedBlendPage::AdvancedBlendPage(_MEAdvanced* editor) : QWidget(nullptr), m_pEditor(editor) {
    setObjectName(QStringLiteral("tabBlend"));
    useImage = checkBox(this, QStringLiteral("useImage"), tr("Use Image"), 10, 8, 150);
    blendImage = new QToolButton(this);
    blendImage->setObjectName(QStringLiteral("blendImage"));
    blendImage->setGeometry(10, 34, 100, 100);
    blendImage->setIconSize(QSize(94, 94));
    blendMirrorTiles = checkBox(this, QStringLiteral("blendMirrorTiles"), tr("Mirror Tiles"), 120, 36, 200);
    blendUseAlpha = checkBox(this, QStringLiteral("blendUseAlpha"), tr("Use Alpha Channel"), 120, 62, 200);
    blendReverse = checkBox(this, QStringLiteral("blendReverse"), tr("Reverse"), 120, 88, 200);
    blendTileSizeHolder = new QWidget(this);
    blendTileSizeHolder->setObjectName(QStringLiteral("blendTileSizeHolder"));
    blendTileSizeHolder->setGeometry(10, 142, 180, 100);
    label(this, QStringLiteral("blendBumpLabel"), tr("Bump:"), 10, 252);
    blendBump = numberBox(this, QStringLiteral("blendBump"), -1, 1, 0.01, 3, 100, 252);
    label(this, QStringLiteral("blendBlendLabel"), tr("Blend:"), 10, 284);
    blendBlend = numberBox(this, QStringLiteral("blendBlend"), 0, 100, 0.01, 3, 100, 284);
    blendBlendSlider = slider(this, QStringLiteral("blendBlendSlider"), 0, 100, 176, 284, 144, 10);

    // The menu is a child of the editor, not of this page; the actions come back through the three
    // reference arguments.
    blendImageMenu = storageMenu(editor, QStringLiteral("blendImageMenu"),
                                 {QStringLiteral("blendLinkedAndEmbeddedItem"), QStringLiteral("blendLinkedItem"),
                                  QStringLiteral("blendEmbeddedItem")},
                                 linkedAndEmbeddedItem, linkedItem, embeddedItem);
    attachContextMenu(blendImage, blendImageMenu);

    connect(useImage, &QCheckBox::toggled, this, &AdvancedBlendPage::useImage_CheckedChanged);
    connect(blendImage, &QToolButton::clicked, this, &AdvancedBlendPage::blendImage_Click);
    connect(blendImageMenu, &QMenu::aboutToShow, this, &AdvancedBlendPage::blendImageMenu_Opening);
    // The pairs are the linked and embedded flags. QAction emits triggered only on activation, not
    // on setChecked, so ticking these entries from code stores nothing.
    connect(linkedAndEmbeddedItem, &QAction::triggered, this, [this] { Storage_Click(1, 1); });
    connect(linkedItem, &QAction::triggered, this, [this] { Storage_Click(1, 0); });
    connect(embeddedItem, &QAction::triggered, this, [this] { Storage_Click(0, 1); });
    connect(blendMirrorTiles, &QCheckBox::toggled, this,
            [this] { Check_CheckedChanged(blendMirrorTiles, &CKyMaterial::SetBlendMirrorTiles); });
    connect(blendUseAlpha, &QCheckBox::toggled, this,
            [this] { Check_CheckedChanged(blendUseAlpha, &CKyMaterial::SetBlendUseAlpha); });
    connect(blendReverse, &QCheckBox::toggled, this,
            [this] { Check_CheckedChanged(blendReverse, &CKyMaterial::SetBlendReverse); });
    connect(blendBump, &NumberBox::valueChanged, this, &AdvancedBlendPage::blendBump_ValueChanged);
    connect(blendBlend, &NumberBox::valueChanged, this, &AdvancedBlendPage::blendBlend_ValueChanged);
    connect(blendBlendSlider, &QSlider::valueChanged, this, &AdvancedBlendPage::blendBlendSlider_Scroll);
}

// Picture and proportion exclude each other: with UseImage on, the picture controls are enabled
// and the proportion box and slider disabled, and the reverse with it off. The tile size control
// is made by the editor, so it may still be null here.
void AdvancedBlendPage::Fill() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (!m) return;
    const bool byImage = m->UseImage() != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{blendImage, blendMirrorTiles, blendUseAlpha, blendReverse,
                                                      m_pEditor->blendTileSize, blendBump})
        if (w) w->setEnabled(byImage);
    blendBlend->setEnabled(!byImage);
    blendBlendSlider->setEnabled(!byImage);

    // The setters below emit the same signals as the user's edits. Without the guard the rounded
    // slider would write back into the node, turning a proportion of 0.374 into 0.37, and ticking
    // useImage could open the file dialog.
    IgnoreGuard ignore(m_pEditor->m_bIgnore);
    useImage->setChecked(byImage);
    ShowPicture();
    blendMirrorTiles->setChecked(m->BlendMirrorTiles() != 0);
    blendUseAlpha->setChecked(m->BlendUseAlpha() != 0);
    blendReverse->setChecked(m->BlendReverse() != 0);
    blendBlend->setValue(static_cast<double>(m->Proportion()));
    blendBlendSlider->setValue(nearest(static_cast<double>(m->Proportion()) * 100.0));
    blendBump->setValue(static_cast<double>(m->NodeBump()));
    if (m_pEditor->blendTileSize) {
        const float tile[2] = {m->BlendTileWidth(), m->BlendTileHeight()};
        m_pEditor->blendTileSize->SetScale(tile);
    }
}

// With no node or no blend image the pixmap stays null and the icon is cleared, so the picture of
// a previously shown node does not linger.
void AdvancedBlendPage::ShowPicture() {
    CKyMaterialImage map;
    QPixmap pixmap;
    if (m_pEditor->m_pMaterial && m_pEditor->m_pMaterial->BlendImage(map)) pixmap = picture(map, QSize(94, 94));
    blendImage->setIcon(pixmap.isNull() ? QIcon() : QIcon(pixmap));
}

// Returns false without touching the node when there is no node, the dialog is cancelled or the
// file does not load. The start directory is updated as soon as a path is chosen, even if loading
// then fails.
bool AdvancedBlendPage::ChooseBlendImage() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (!m) return false;
    m_pEditor->m_AutoEmbed = autoEmbed();
    const QString path = dialogs().openFile(m_pEditor, text(u"Select Texture Map", 43), m_pEditor->m_pInitialDirectory,
                                            imageFilter());
    if (path.isEmpty()) return false;
    m_pEditor->m_pInitialDirectory = QFileInfo(path).absolutePath();
    CKyMaterialImage map;
    map.SetEmbedded(m_pEditor->m_AutoEmbed);
    // The width test also protects the division below from zero.
    if (map.Load(utf16(path)) <= 0 || map.Width() <= 0) return false;
    // Keeps the tile width and derives the height from the picture's proportions: a 512 by 256
    // picture on a tile 2 wide gets a height of 2 * 256 / 512 = 1.
    m->SetBlendTileHeight(m->BlendTileWidth() * static_cast<float>(map.Height()) / static_cast<float>(map.Width()));
    m->SetBlendImage(&map);
    ShowPicture();
    m_pEditor->materialChanged(0);
    return true;
}

// Picture mode needs a picture, so ticking the box on a node without one asks for it first. If
// none is loaded, the tick is taken back under the guard and the node's UseImage stays as it was.
// Otherwise Fill runs after the flag is stored, because it decides which controls are enabled.
void AdvancedBlendPage::useImage_CheckedChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    CKyMaterialImage existing;
    if (useImage->isChecked() && !m->BlendImage(existing) && !ChooseBlendImage()) {
        IgnoreGuard ignore(m_pEditor->m_bIgnore);
        useImage->setChecked(false);
        return;
    }
    m->SetUseImage(useImage->isChecked() ? 1 : 0);
    Fill();
    m_pEditor->materialChanged(0);
}

void AdvancedBlendPage::blendImage_Click() {
    if (m_pEditor->m_bIgnore) return;
    ChooseBlendImage();
}

void AdvancedBlendPage::blendImageMenu_Opening() {
    CKyMaterialImage map;
    if (!m_pEditor->m_pMaterial || !m_pEditor->m_pMaterial->BlendImage(map)) {
        for (QAction* a : {linkedAndEmbeddedItem, linkedItem, embeddedItem}) a->setChecked(false);
        return;
    }
    tickStorage(map, linkedAndEmbeddedItem, linkedItem, embeddedItem);
}

// The flags are applied to a local image object, which is then handed back to the node; without a
// blend image there is nothing to change.
void AdvancedBlendPage::Storage_Click(int linked, int embedded) {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    CKyMaterialImage map;
    if (!m || !m->BlendImage(map)) return;
    applyStorage(map, linked, embedded);
    m->SetBlendImage(&map);  // the preview is not told
}

// Shared by the three tick boxes; each connection passes its box and the CKyMaterial setter that
// takes its state as 1 or 0.
void AdvancedBlendPage::Check_CheckedChanged(QCheckBox* box, void (CKyMaterial::*set)(int)) {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    (m->*set)(box->isChecked() ? 1 : 0);
    m_pEditor->materialChanged(0);
}

// Index 0 is the width and 1 the height, the same order Fill passes to SetScale. Both are stored
// as given, with no tie to the picture's proportions.
void AdvancedBlendPage::blendTileSize_ScaleChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m || !m_pEditor->blendTileSize) return;
    float tile[2];
    m_pEditor->blendTileSize->GetScale(tile);
    m->SetBlendTileWidth(tile[0]);
    m->SetBlendTileHeight(tile[1]);
    m_pEditor->materialChanged(0);
}

void AdvancedBlendPage::blendBump_ValueChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    m->SetNodeBump(static_cast<float>(blendBump->valueDouble()));
    m_pEditor->materialChanged(0);
}

void AdvancedBlendPage::blendBlend_ValueChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    m->SetProportion(static_cast<float>(blendBlend->valueDouble()));
    {
        // The slider holds whole hundredths. Unguarded, moving it would call
        // blendBlendSlider_Scroll and replace a typed 0.374 by 37 / 100 = 0.37. The inner block
        // ends the guard before materialChanged is called.
        IgnoreGuard ignore(m_pEditor->m_bIgnore);
        blendBlendSlider->setValue(nearest(static_cast<double>(m->Proportion()) * 100.0));
    }
    m_pEditor->materialChanged(0);
}

void AdvancedBlendPage::blendBlendSlider_Scroll(int position) {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    // Dividing by 100.0 keeps the fraction, so position 37 gives 0.37; an integer division would
    // give 0 for positions below 100.
    m->SetProportion(static_cast<float>(position / 100.0));
    {
        IgnoreGuard ignore(m_pEditor->m_bIgnore);
        blendBlend->setValue(static_cast<double>(m->Proportion()));
    }
    m_pEditor->materialChanged(0);
}

}  // namespace zem
