// The "Lighting" page of the control panel: lighting presets and schemes, the drawing's lights
// and the fog switch. UI thread only. Created and owned by the control panel, which sets
// m_pHost (never owned) before every Reset; the host lists lights back through the panel's
// AddLight, which appends rows to LightList, and schemes through AddPreset.
#pragma once

#include <QWidget>

class CCPServices;
class QCheckBox;
class QComboBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class tabLighting : public QWidget {
    Q_OBJECT
public:
    // Columns of LightList.
    enum LightColumn { OnColumn, NameColumn, PatternColumn, OutputColumn, StrengthColumn };

    explicit tabLighting(QWidget* parent = nullptr);

    // Rebuilds the lights list from the host.
    void Reset();
    // Empties LightList, sets up its columns and has the host list every light (ListLights).
    void UpdateLightingLights();
    // Appends a stored lighting scheme's name to the preset list.
    void AddPreset(const QString& name);
    // Selects or deselects the first row whose tag is Id.
    void SelectLight(int Id, int bSelect);
    void SelectAllLights(int bSelect);
    // Removes the first row whose tag is Id; 1 if a row was removed.
    int RemoveLight(int Id);
    // Appends a row built by the control panel; the list takes it.
    void AddLightRow(QTreeWidgetItem* row);
    // The host Id attached to a row.
    static int RowId(const QTreeWidgetItem* row);
    static void SetRowId(QTreeWidgetItem* row, int Id);

    CCPServices* m_pHost = nullptr;
    int m_bIgnore = 0;
    int m_bNoPick = 0;

    QComboBox* lightingPreset = nullptr;
    QTabWidget* lightsTabControl = nullptr;
    QTreeWidget* LightList = nullptr;
    QCheckBox* Fog = nullptr;

private:
    QTreeWidgetItem* findRow(int Id) const;
};
