// The docked control panel: a toolbar across the top and four collapsible sections holding the
// object-properties, render-settings, materials and lighting pages. It routes the host's update
// calls to the pages, runs the toolbar and menu commands (most are host services) and keeps the
// list of open WalkAbout windows. UI thread only. Created by CControlPanelDlg::CreateControlPanel
// and released by the bridge. m_pHost is never owned; m_pInput and the pages are.
#pragma once

#include "host/ZemTypes.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class CCPInput;
class CCPServices;
class CGenericFormPtr;
class CKyLight;
class CKyMaterial;
class CNavInfo;
class LegacyLib;
class QAction;
class QMenu;
class QToolBar;
class QTreeWidgetItem;
class WindowShadePanel;
class WindowShadesControl;
class tabLighting;
class tabMaterials;
class tabObjectProps;
class tabRenderSettings;

class ControlPanelForm : public QWidget {
    Q_OBJECT
public:
    explicit ControlPanelForm(QWidget* parent = nullptr);
    ~ControlPanelForm() override;

    // Operations the bridge forwards.
    void Reset();
    void UpdateMaterials();
    void UpdateLayers();
    void UpdateLighting();
    void UpdateRenderSettings();
    void UpdateLights();
    void UpdateObjectProperties();
    void UpdateGroundPlane();
    void AddLight(const CKyLight* pLight, int Id);
    void RemoveLight(int Id);
    void SelectAllLights(int bSelect);
    void SelectLight(int Id, int bSelect);
    void ResetChannelNames();
    void AddLightingScheme(const ZChar* pName);
    void CloseForm(CGenericFormPtr* pForm);
    void ShowForm(CGenericFormPtr* pForm);
    void Nav(CNavInfo* pInfo);
    void EnableNavForms(bool bEnable);

    // The lights-list row of a light: "On", "Name", "Pattern", "Output" and "Strength".
    static QTreeWidgetItem* LightRow(const CKyLight& light, int Id);

    // Called through CCPInput while the host lists materials and layers.
    void AddMaterialItem(const ZChar* pName, const CKyMaterial* pMat, int bSelected);
    int AddLayerItem(const ZChar* pName, const ZChar* pMat);

    CCPServices* m_pHost = nullptr;
    CCPInput* m_pInput = nullptr;
    int m_bIgnore = 0;

    tabObjectProps* pTabObjectProps = nullptr;
    tabRenderSettings* pTabRenderSettings = nullptr;
    tabMaterials* pTabMaterials = nullptr;
    tabLighting* pTabLighting = nullptr;

    // Open WalkAbout windows; each removes itself when it closes. pNav is the newest.
    QList<QPointer<QWidget>>* pOpenNavForms = nullptr;
    QPointer<QWidget> pNav;

    // Starting folders of the plant and HDR-conversion file dialogs.
    QString pPlantPath;
    QString pConvertHdrPath;
    QString pMaterialLibPath;
    // The legacy plant library browser, kept so that it shows the last library again.
    QPointer<LegacyLib> pPlantLib;

    QToolBar* toolStrip1 = nullptr;
    WindowShadesControl* shades = nullptr;

    // Toolbar and menu handlers.
    void raytraceButton_Click();
    void raytraceWindow_Click();
    void OnlineHelp_Click();
    void About_Click();
    void Options_Click();
    void walkAbout_Click();
    void GroundPlane_Click();
    void addClippingPlane_Click();
    void addToolStripMenuItem_Click();
    void convertToAutoCADMeshToolStripMenuItem_Click();
    void updateLegacy_Click();
    void convertToHDRIToolStripMenuItem_Click();
    void toolStripMenuItem3_Click();
    void addGroundcoverToolStripMenuItem_Click();
    void removeGroundcoverToolStripMenuItem_Click();
    void editLegacyPlantToolStripMenuItem_Click();
    void addLegacyPlantToolStripMenuItem_Click();
    void convertKYMaterialLibrary_Click();
    void toolStripMenuItem2_Click();
    void randomizePlant_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ControlPanelForm_Load();
    // Converts a chosen picture: the luminance dialog, the target file, the HDR write.
    void ConvertImageToHdr(const QString& source);
    void buildToolbar();
    QMenu* buildWidgetsMenu();
    QMenu* buildPlantsMenu(QMenu* parent);
    void buildSections();
    WindowShadePanel* addSection(const QString& title, QWidget* page);
    QAction* addMenuItem(QMenu* menu, const char* name, const QString& text,
                         void (ControlPanelForm::*handler)());
    // Asks for a plant or groundcover file starting in pPlantPath; remembers its folder.
    QString choosePlantFile(const QString& filter);

    QList<QPixmap> windowShadeImages;
    bool m_bLoaded = false;
};
