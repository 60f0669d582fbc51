// The "Materials" page of the control panel: the drawing's materials as named thumbnails and the
// drawing's layers with the material attached to each. Every command passes a material's name to
// the host; the only materials the page handles itself are the new ones it builds before handing
// them to the host (destroyed here when the host declines them). UI thread only. Created and owned
// by the control panel, which sets m_pHost and m_pInput (neither owned) before every Reset.
#pragma once

#include "host/ZemTypes.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

class CCPInput;
class CCPServices;
class CKyDoc;
class CKyMaterial;
class QAction;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class MaterialThumbnails;

class tabMaterials : public QWidget {
    Q_OBJECT
public:
    explicit tabMaterials(QWidget* parent = nullptr);

    // Rebuilds the material list, then the layer list.
    void Reset();
    // Rebuilds the layer list.
    void ResetLayers();
    // One material listed by the host; returns 1.
    int AddItem(const ZChar* pName, const CKyMaterial* pMat, int bSelected);
    // One layer and its material's name listed by the host; returns 1.
    int AddLayer(const ZChar* pName, const ZChar* pMat);

    // The 50 x 50 picture of a material: its stored thumbnail, else a square of its base colour.
    static QImage Thumbnail(const CKyMaterial* pMat);
    // Renders the thumbnails of listed materials that have none, in the background; each
    // replaces the colour square of its item when done.
    MaterialThumbnails* m_pThumbnails = nullptr;

    CCPServices* m_pHost = nullptr;
    CCPInput* m_pInput = nullptr;
    int m_bIgnore = 0;
    int m_bCaptured = 0;
    QPoint m_CapturedLocation;
    QListWidgetItem* m_pCapturedItem = nullptr;
    QString openMaterialPath;
    QString saveMaterialPath;

    QToolBar* materialStrip = nullptr;
    QToolButton* newMaterial = nullptr;
    QAction* simpleMaterial = nullptr;
    QAction* metalMaterial = nullptr;
    QAction* glassMaterial = nullptr;
    QAction* plasticMaterial = nullptr;
    QAction* glossyMaterial = nullptr;
    QAction* glazedMaterial = nullptr;
    QAction* texturedMaterial = nullptr;
    QAction* textureSetMaterial = nullptr;
    QAction* advancedMaterial = nullptr;
    QAction* materialOpen = nullptr;
    QAction* saveMaterial = nullptr;
    QAction* materialEdit = nullptr;
    QAction* attachMaterial = nullptr;
    QAction* removeMaterial = nullptr;
    QAction* materialMapping = nullptr;
    QAction* simpleMapping = nullptr;
    QSplitter* splitter1 = nullptr;
    QListWidget* materialList = nullptr;
    QMenu* materialMenu = nullptr;
    QAction* showList = nullptr;
    QAction* showIcons = nullptr;
    QAction* RefreshMaterials = nullptr;
    QAction* materialSave = nullptr;
    QAction* editMaterial = nullptr;
    QAction* copyMaterial = nullptr;
    QAction* reloadMaterial = nullptr;
    QToolBar* layerStrip = nullptr;
    QAction* attachToLayer = nullptr;
    QAction* detachFromLayer = nullptr;
    QAction* layerScheme = nullptr;
    QTreeWidget* layerList = nullptr;
    QMenu* layerMenu = nullptr;
    QAction* RefreshLayers = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CKyDoc* doc() const;
    QString selectedName() const;  // empty unless exactly one material is selected
    void materialList_SelectedIndexChanged();
    void layerList_SelectedIndexChanged();
    void NewFromTemplate(int editorTemplate, const char16_t* defaultName, int nameId,
                         void (*settings)(CKyMaterial*));
    void NewTextured();
    void NewTextureSet();
    // Steps 3-4 of a new material: the template's default name, made unique, set on the material.
    void NameNewMaterial(CKyMaterial* pMat, const char16_t* defaultName, int nameId);
    // Steps 5-7: the host edits and adds it, then it is listed; destroyed when declined.
    void OfferNewMaterial(CKyMaterial* pMat);
    void materialOpen_Click();
    void reloadMaterial_Click();
    void saveMaterial_Click();
    void attachToLayer_Click();
    void detachFromLayer_Click();
    void showList_Click();
    void showIcons_Click();
    void RefreshMaterials_Click();
};
