// The lighting tab's "Lights" page: the drawing's lights as the host lists them (one row each,
// tagged with the host's Id), new lights of each kind, and aiming, editing, removing and deleting
// the selected ones. A selection made here is passed to the host; one the host makes is shown
// without being echoed. UI thread only; owned by the tab.
#pragma once

#include "LightingPage.h"

#include <QString>
#include <QWidget>

#include <vector>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class LightsPage : public QWidget {
    Q_OBJECT
public:
    LightsPage(zem::LightingPageContext& context, QWidget* parent = nullptr);

    // Empties the list, sets up its columns and has the host list every light.
    void UpdateLightingLights();
    // Appends a row built by the control panel; the list takes it.
    void AddLightRow(QTreeWidgetItem* row);
    // Selects or deselects the first row whose tag is Id; not echoed to the host.
    void SelectLight(int Id, int bSelect);
    void SelectAllLights(int bSelect);
    // Removes the first row whose tag is Id; 1 if a row was removed.
    int RemoveLight(int Id);

    // Set while the host's own selection is shown: the list then tells the host nothing.
    int m_bNoPick = 0;
    // Folder of the last chosen photometry file: where the next file dialog starts.
    QString iesPath;

private:
    CCPServices* host() const;
    CKyDoc* doc() const;
    // Sizes the list's columns to their contents, the name taking the rest.
    void fitLightColumns();
    QTreeWidgetItem* findRow(int Id) const;
    std::vector<int> SelectedIds() const;
    void NewLight(int distribution);
    void RemoveOrDeleteSelected();
    void AimFirstSelected();
    void EditSelectedLights();
    void LightList_SelectedIndexChanged();
    void omniLight_Click();
    void spotLight_Click();
    void areaLight_Click();
    void photometricLight_Click();
    void aimLight_Click();
    void lightProperties_Click();
    void LightList_DoubleClick();
    void deleteLight_Click();
    void removeLightMenuItem_Click();

    zem::LightingPageContext& m_context;
    int& m_bIgnore;

    QToolBar* lightToolbar = nullptr;
    QToolButton* newLight = nullptr;
    QAction* newLightAction = nullptr;
    QAction* omniLight = nullptr;
    QAction* spotLight = nullptr;
    QAction* areaLight = nullptr;
    QAction* photometricLight = nullptr;
    QAction* lightProperties = nullptr;
    QAction* aimLight = nullptr;
    QAction* deleteLight = nullptr;
    QTreeWidget* LightList = nullptr;
    QMenu* lightContextMenu = nullptr;
    QAction* removeLightMenuItem = nullptr;
    QAction* aimLightMenuItem = nullptr;
    QAction* propertiesMenuItem = nullptr;
};
