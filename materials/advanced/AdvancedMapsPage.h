// The "Texture Maps" page of the advanced editor for a plain material node: up to four image maps
// (positions 0 to 3, filled from 0 without gaps) listed with their pictures, added, removed,
// reordered and stored linked and/or embedded, and the selected map's sub-pages "Main",
// "Masking", "Channels" and "Orientation". The page keeps no map: every change reads the
// selected map from the material, changes it and writes it back. UI thread only; owns its
// controls (the tile size control is made by the editor at texTileSizeHolder).
#pragma once

#include <QWidget>

#include <functional>

class CKyMaterialImage;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class _MEAdvanced;

namespace KyColorPicker {
class ColorSwatch;
}

namespace zem {

class NumberBox;

class AdvancedMapsPage : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedMapsPage(_MEAdvanced* editor);

    // The list's column (when the window loads).
    void FillColumns();
    // Lists the current node's maps, then runs the selection handler.
    void FillList();
    // The selected entry (= map position), -1 when none.
    int SelectedIndex() const;
    void Select(int index);
    void texTileSize_ScaleChanged();

    // The tool strip's and the storage menu's commands.
    void AddMaps();
    void RemoveMap();
    void MoveMap(int step);
    void Storage_Click(int linked, int embedded);

    QTreeWidget* mapList = nullptr;
    QToolBar* mapToolStrip = nullptr;
    QAction* addMap = nullptr;
    QAction* removeMap = nullptr;
    QAction* moveUp = nullptr;
    QAction* moveDown = nullptr;
    QMenu* mapMenu = nullptr;
    QAction* linkedAndEmbeddedItem = nullptr;
    QAction* linkedItem = nullptr;
    QAction* embeddedItem = nullptr;
    QTabWidget* tabControl2 = nullptr;

    QWidget* texTabMain = nullptr;
    QComboBox* mapType = nullptr;
    QLabel* mapStrengthLabel = nullptr;
    NumberBox* mapStrength = nullptr;
    QLabel* mapBumpLabel = nullptr;
    NumberBox* mapBump = nullptr;
    QLabel* zOffsetLabel = nullptr;
    NumberBox* zOffset = nullptr;
    QCheckBox* mirrorTiles = nullptr;
    QWidget* texTileSizeHolder = nullptr;
    QPushButton* tileSizeApplyAll = nullptr;
    QToolButton* imageButton = nullptr;

    QWidget* texTabMasking = nullptr;
    QComboBox* maskType = nullptr;
    KyColorPicker::ColorSwatch* maskColor = nullptr;
    NumberBox* maskBlur = nullptr;
    NumberBox* maskSensitivity = nullptr;
    QCheckBox* reverseMask = nullptr;
    QCheckBox* transparentMask = nullptr;

    QWidget* texTabChannels = nullptr;
    QCheckBox* colorChannel = nullptr;
    QCheckBox* specularChannel = nullptr;
    QCheckBox* specularColorChannel = nullptr;
    QCheckBox* transparencyChannel = nullptr;
    QCheckBox* transparentColorChannel = nullptr;
    QCheckBox* invertChannels = nullptr;

    QWidget* texTabOrientation = nullptr;
    NumberBox* texRotation = nullptr;
    NumberBox* textOffsetX = nullptr;
    NumberBox* texOffsetY = nullptr;

private:
    void BuildList();
    void BuildMainSubPage();
    void BuildMaskingSubPage();
    void BuildChannelsSubPage();
    void BuildOrientationSubPage();
    void FillSubPages();
    void ShowMapTypeControls(int type);
    void EnableForMap(const CKyMaterialImage& map);

    void mapList_SelectedIndexChanged();
    void mapMenu_Opening();
    // Reads the selected map, lets `change` edit it, writes it back and tells the preview.
    void EditMap(const std::function<void(CKyMaterialImage&)>& change, int bGeometryChange = 0);
    void mapType_SelectedIndexChanged(int index);
    void mapStrength_ValueChanged();
    void mapBump_ValueChanged();
    void tileSizeApplyAll_Click();
    void imageButton_Click();
    void maskType_SelectedIndexChanged(int index);
    void maskColor_Click();

    _MEAdvanced* m_pEditor;
};

}  // namespace zem
