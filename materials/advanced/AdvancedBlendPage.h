// The "Blend" page of the advanced editor: the blend of two children either by a proportion or by
// a picture (its brightness or alpha), with the picture's tiling, storage and the blend's bump.
// UI thread only; owns its controls (the tile size control is made by the editor at
// blendTileSizeHolder).
#pragma once

#include <QWidget>

class CKyMaterial;
class QAction;
class QCheckBox;
class QMenu;
class QSlider;
class QToolButton;
class _MEAdvanced;

namespace zem {

class NumberBox;

class AdvancedBlendPage : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedBlendPage(_MEAdvanced* editor);

    void Fill();
    // Asks for a picture and makes it the node's blend image; true when one was loaded.
    bool ChooseBlendImage();
    void blendTileSize_ScaleChanged();

    QCheckBox* useImage = nullptr;
    QToolButton* blendImage = nullptr;
    QMenu* blendImageMenu = nullptr;
    QAction* linkedAndEmbeddedItem = nullptr;
    QAction* linkedItem = nullptr;
    QAction* embeddedItem = nullptr;
    QCheckBox* blendMirrorTiles = nullptr;
    QCheckBox* blendUseAlpha = nullptr;
    QCheckBox* blendReverse = nullptr;
    QWidget* blendTileSizeHolder = nullptr;
    NumberBox* blendBump = nullptr;
    NumberBox* blendBlend = nullptr;
    QSlider* blendBlendSlider = nullptr;

private:
    void ShowPicture();
    void useImage_CheckedChanged();
    void blendImage_Click();
    void blendImageMenu_Opening();
    void Storage_Click(int linked, int embedded);
    void Check_CheckedChanged(QCheckBox* box, void (CKyMaterial::*set)(int));
    void blendBump_ValueChanged();
    void blendBlend_ValueChanged();
    void blendBlendSlider_Scroll(int position);

    _MEAdvanced* m_pEditor;
};

}  // namespace zem
