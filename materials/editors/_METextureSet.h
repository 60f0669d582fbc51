// "Edit Texture Set Material": a material made from up to four pictures of one surface (colour,
// bump, normal, specular, opacity and displacement maps) whose roles are guessed from the file
// names. Every change to a held map is written to the material at the same position. The maps
// share one tile size. UI thread only.
#pragma once

#include "materials/editors/SimpleMaterialEditor.h"

#include <QString>

class CKyMaterialImage;
class QAction;
class QCheckBox;
class QGroupBox;
class QMenu;
class QToolButton;
class QTreeWidget;

class _METextureSet : public zem::SimpleMaterialEditor {
    Q_OBJECT
public:
    enum MapType { kColor = 0, kBump = 1, kNormal = 2, kSpecular = 3, kOpacity = 4, kDisplacement = 5 };
    static constexpr int kMaxMaps = 4;

    explicit _METextureSet(QWidget* parent = nullptr);
    ~_METextureSet() override;

    // Asks for picture files and adds them as maps; 1 when at least one map was added.
    int GetMaps();
    // The kind of a map, from its properties (first match wins).
    static MapType KindOf(const CKyMaterialImage& map);
    // The kind a picture file is given by its full path (case-sensitive); -1: the file is skipped.
    static int ClassifyPath(const QString& path);

    QString m_pInitialDirectory;
    float m_TileX = 0.3048f;  // metres, shared by every map
    float m_TileY = 0.3048f;
    CKyMaterialImage* m_ppImage[kMaxMaps] = {};
    int m_Index = 0;
    int m_TileLock = 1;
    int m_AutoEmbed = 1;

    QTreeWidget* listView1 = nullptr;
    QMenu* contextMenuStrip1 = nullptr;
    QGroupBox* tileGroup = nullptr;
    zem::NumberBox* TileX = nullptr;
    zem::NumberBox* TileY = nullptr;
    QToolButton* lockButton = nullptr;
    QGroupBox* propGroup = nullptr;
    QLabel* Prop1Label = nullptr;
    QLabel* Prop2Label = nullptr;
    QLabel* Prop3Label = nullptr;
    zem::NumberBox* Prop1 = nullptr;
    zem::NumberBox* Prop2 = nullptr;
    zem::NumberBox* Prop3 = nullptr;
    QCheckBox* Glossy = nullptr;

    QAction* addMapsItem = nullptr;
    QAction* removeMapItem = nullptr;
    QAction* linkedEmbeddedItem = nullptr;
    QAction* linkedItem = nullptr;
    QAction* embeddedItem = nullptr;
    QAction* kindItems[6] = {};  // by MapType

protected:
    void InitValues() override;

private:
    int selectedIndex() const;
    void FillList();
    void ShowProperties();
    void ShowTiles();
    void WriteMap(int index);
    void ApplyTilesToMaps();
    void contextMenuStrip1_Opening();
    void addMaps_Click();
    void removeMap_Click();
    void storage_Click(int linked, int embedded);
    void kind_Click(MapType kind);
    void Prop1_ValueChanged();
    void Prop2_ValueChanged();
    void Prop3_ValueChanged();
    void Glossy_CheckedChanged();
    void TileX_ValueChanged();
    void TileY_ValueChanged();
    void lockButton_Click();
    void showLock();
};
