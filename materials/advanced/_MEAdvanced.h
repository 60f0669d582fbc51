// "Advanced Material": the full material editor. The material is a tree of nodes; the tree view on
// the left moves the material's current node, and the pages on the right edit that node: "Main",
// "Transparency", "Texture Maps" and "Bumps" for a plain material, one page of its kind for a
// procedure. Tree commands create, remove, load, save and match nodes. Every edit is written into
// the material at once and handed to the live preview; Cancel restores nothing. UI thread only;
// the editor does not own the material, and owns its controls, pages and preview.
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

class CKyMaterial;
class ColorControl;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class _MEPreview;
class _MEScaleControl;
class _MEScaleControl2d;

namespace zem {
class AdvancedMainPage;
class AdvancedTransparencyPage;
class AdvancedMapsPage;
class AdvancedBumpsPage;
class AdvancedNodePage;
class AdvancedAngularBlendPage;
class AdvancedTilePage;
class AdvancedBlendPage;
}  // namespace zem

class _MEAdvanced : public QDialog {
    Q_OBJECT
public:
    explicit _MEAdvanced(QWidget* parent = nullptr);
    ~_MEAdvanced() override;

    // Stores the factor and gives it to the preview and the six scale controls.
    void SetToMeters(float toMeters);
    // Replaces the edited material; with bChange the preview shows it at once.
    void SetMaterial(CKyMaterial* material, int bChange);
    CKyMaterial* Material() const { return m_pMaterial; }

    // Hands the material to the preview (bGeometryChange: the scene is rebuilt and restarted).
    void materialChanged(int bGeometryChange);
    // The packed position (depth in the low 16 bits, path in the high 16 bits) of a tree entry.
    static int packedPosition(const QTreeWidgetItem* item);
    // Shows the pages that fit the current node again, filled from the material.
    void RefillPages();
    // The title of the "Node" page for a procedure type.
    static QString NodeTitle(int type);
    // The timer's work: the sub-surface controls follow the current node's transparency.
    void timer1_Tick();

    // The tree commands, as the menu and the tool strip run them.
    void NewProcedure(int type);
    void RemoveProcedure();
    void LoadNode();
    void SaveNode();
    void MatchSibling();

    CKyMaterial* m_pMaterial = nullptr;
    float m_ToMeters = 1.0f;
    _MEPreview* m_pPreview = nullptr;
    ColorControl* colorControl = nullptr;
    _MEScaleControl* scaleControl = nullptr;
    _MEScaleControl* bumpScale = nullptr;
    _MEScaleControl2d* tileScale = nullptr;
    _MEScaleControl2d* jointScale = nullptr;
    _MEScaleControl2d* texTileSize = nullptr;
    _MEScaleControl2d* blendTileSize = nullptr;
    int m_bIgnore = 0;
    QString m_pInitialDirectory;  // folder of the last picture chosen
    int m_AutoEmbed = 1;
    float m_TileX = 0.3048f;  // metres
    float m_TileY = 0.3048f;
    QString m_MaterialDirectory;  // folder of the last material file loaded or saved

    QLabel* nameLabel = nullptr;
    QLineEdit* nameEdit = nullptr;
    QLabel* templateLabel = nullptr;
    QComboBox* Template = nullptr;
    QToolBar* toolStrip1 = nullptr;
    QToolButton* addProcedureButton = nullptr;
    QAction* addProcedure = nullptr;
    QAction* removeProcedure = nullptr;
    QTreeWidget* treeView1 = nullptr;
    QMenu* contextMenuStrip1 = nullptr;
    QMenu* newToolStripMenuItem = nullptr;
    QAction* removeToolStripMenuItem = nullptr;
    QAction* loadToolStripMenuItem = nullptr;
    QAction* saveToolStripMenuItem = nullptr;
    QAction* matchSiblingToolStripMenuItem = nullptr;
    QTabWidget* tabControl1 = nullptr;
    QWidget* PreviewPlaceHolder = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QTimer timer1;

    zem::AdvancedMainPage* mainPage = nullptr;
    zem::AdvancedTransparencyPage* transparencyPage = nullptr;
    zem::AdvancedMapsPage* mapsPage = nullptr;
    zem::AdvancedBumpsPage* bumpsPage = nullptr;
    zem::AdvancedNodePage* nodePage = nullptr;
    zem::AdvancedAngularBlendPage* angularBlendPage = nullptr;
    zem::AdvancedTilePage* tilePage = nullptr;
    zem::AdvancedBlendPage* blendPage = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void BuildTreeCommands();
    void Load();
    void FirstShown();
    void CreateScaleControls();
    void CreateColorControl();
    void BuildTree();
    void AddNode(QTreeWidgetItem* parent, const QString& label);
    void ShowPages();
    void AddPage(QWidget* page, const QString& title);

    void nameEdit_TextChanged(const QString& text);
    void Template_SelectedIndexChanged(int index);
    void treeView1_AfterSelect();
    void contextMenuStrip1_Opening();
    void m_pPreview_PreviewGeometryChanged();
    void CopyPreviewSettings();
    void okButton_Click();

    QList<QWidget*> m_Pages;      // every page, in the order they were built
    QList<QString> m_PageTitles;  // their localised titles
    bool m_bShown = false;
    bool m_bBuilding = false;
};
