// The "Lighting" page of the control panel: the lighting preset and stored lighting schemes, which
// sources light the scene (sun, sky, artificial lights), the render engine and its global
// illumination, lighting channels and the glow channel, fog, the drawing's lights and the
// backgrounds. Every value lives in the document (CCPServices::GetDoc, fetched anew for each
// access); the tab keeps no copy. UI thread only. Created and owned by the control panel, which
// sets m_pHost (never owned) before every Reset; the host lists lights back through the panel's
// AddLight, which appends rows to LightList, and stored schemes through AddPreset. The embedded
// sky and background forms are owned by the page that shows them.
#pragma once

#include "lighting/tab/DropDownList.h"
#include "shell/SettingBindings.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class CCPServices;
class CKyDoc;
class CKyLight;
class HdrSkyForm;
class SunForm2;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zem {
class NumberBox;
}  // namespace zem

class tabLighting : public QWidget {
    Q_OBJECT
public:
    // Columns of LightList.
    enum LightColumn { OnColumn, NameColumn, PatternColumn, OutputColumn, StrengthColumn };
    // Entries of the preset list before the stored schemes.
    enum PresetEntry { StudioEntry, ExteriorEntry, InteriorDaylightEntry, InteriorLightingEntry, CustomEntry };
    // The sub-pages, in the order a rebuild shows them.
    enum Page { SunPage, SkyPage, LightsPage, BackgroundsPage, AdvancedPage, PageCount };
    // Lights edited at once by the properties dialog; a larger selection edits its first rows.
    static constexpr int kMaxEditedLights = 2048;
    // Longest lighting-preset name the document keeps.
    static constexpr int kMaxPresetNameChars = 255;

    explicit tabLighting(QWidget* parent = nullptr);
    ~tabLighting() override;

    // Reset(1).
    void Reset();
    // With bPresets the preset list is rebuilt; then the document's preset is selected, the
    // sub-page set rebuilt, every shown sub-page filled and the Backgrounds page filled.
    void Reset(int bPresets);
    // Appends a stored lighting scheme's name to the preset list.
    void AddPreset(const QString& name);
    // Empties LightList, sets up its columns and has the host list every light (ListLights).
    void UpdateLightingLights();
    // Selects or deselects the first row whose tag is Id; not echoed to the host.
    void SelectLight(int Id, int bSelect);
    void SelectAllLights(int bSelect);
    // Removes the first row whose tag is Id; 1 if a row was removed.
    int RemoveLight(int Id);
    // Refreshes the channel lists of the embedded forms and the glow-channel list.
    void tabLighting_InitChannels();
    // Appends a row built by the control panel; the list takes it.
    void AddLightRow(QTreeWidgetItem* row);
    // The host Id attached to a row.
    static int RowId(const QTreeWidgetItem* row);
    static void SetRowId(QTreeWidgetItem* row, int Id);
    // The texts of a light's row as this tab refreshes it after an edit.
    static QStringList LightRowTexts(const CKyLight& light);
    // Whether a sub-page is part of the strip now.
    bool IsPageShown(Page page) const;

    CCPServices* m_pHost = nullptr;
    int m_bIgnore = 0;
    int m_bNoPick = 0;
    int m_bgChannel = 0;
    SunForm2* m_pSunForm = nullptr;
    QPointer<HdrSkyForm> pHdrForm;
    QString iesPath;
    QString saveLightingSchemePath;
    QString openLightingSchemePath;
    int m_GlowTextChanged = 0;

    // Tool strip.
    QToolBar* presetStrip = nullptr;
    QLabel* presetLabel = nullptr;
    zem::DropDownList* lightingPreset = nullptr;
    QAction* storePreset = nullptr;
    QAction* removePreset = nullptr;
    QAction* saveLightingScheme = nullptr;
    QAction* openLightingScheme = nullptr;

    QTabWidget* lightsTabControl = nullptr;
    QWidget* sunTab = nullptr;
    QWidget* skyTab = nullptr;
    QWidget* lightsTab = nullptr;
    QWidget* backgroundTab = nullptr;
    QWidget* advancedTab = nullptr;

    // Advanced page.
    zem::DropDownList* Engine = nullptr;
    zem::DropDownList* SkyLight = nullptr;
    zem::DropDownList* SunLight = nullptr;
    zem::DropDownList* ArtificialLights = nullptr;
    zem::DropDownList* Indirect = nullptr;
    QSpinBox* indirectBounces = nullptr;
    zem::DropDownList* Ambient = nullptr;
    zem::NumberBox* AmbientMultiplier = nullptr;
    QCheckBox* Studio = nullptr;
    QCheckBox* AutoDaylight = nullptr;
    QCheckBox* MonteCarlo = nullptr;
    QCheckBox* DisableCaustics = nullptr;
    QCheckBox* NoTransAlpha = nullptr;
    QSpinBox* ReflectiveBounces = nullptr;
    QSpinBox* RefractiveBounces = nullptr;
    QSpinBox* LightsPerPass = nullptr;
    QSpinBox* Channels = nullptr;
    QComboBox* MaterialGlowChannel = nullptr;
    zem::NumberBox* ColorBleed = nullptr;
    QGroupBox* fogGroup = nullptr;
    QCheckBox* Fog = nullptr;
    zem::NumberBox* fogScatter = nullptr;
    QPushButton* MoreFog = nullptr;

    // Lights page.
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

    // Backgrounds page.
    zem::DropDownList* bgChannel = nullptr;
    QGroupBox* bgGroup = nullptr;
    zem::DropDownList* bgType = nullptr;
    zem::NumberBox* bgIntensity = nullptr;
    QWidget* panel1 = nullptr;

    // Handlers.
    void lightingPreset_SelectedIndexChanged();
    void storePreset_Click();
    void removePreset_Click();
    void saveLightingScheme_Click();
    void openLightingScheme_Click();
    void MaterialGlowChannel_SelectedIndexChanged();
    void MaterialGlowChannel_TextChanged();
    void MaterialGlowChannel_Leave();
    void MoreFog_Click();
    void bgChannel_SelectedIndexChanged();
    void bgType_SelectedIndexChanged();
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
    // An embedded form changed a value: a stored scheme no longer describes the lighting.
    void BackgroundChanged(QObject* sender);

    // The Advanced page's and the Backgrounds page's controls bound to the document.
    const zem::SettingBindings<CKyDoc>& AdvancedBindings() const { return m_advanced; }
    const zem::SettingBindings<CKyDoc>& BackgroundBindings() const { return m_backgrounds; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sizes the light list's columns to their contents, the name taking the rest.
    void fitLightColumns();
    CKyDoc* doc() const;
    void tabLighting_Load();
    void buildPresetStrip();
    void buildAdvancedPage();
    void buildLightsPage();
    void buildBackgroundsPage();
    // Binds the Advanced and Backgrounds pages' controls to the document.
    void bindPages();
    void applyPresetRule(zem::PresetRule rule);
    void refreshHost();
    // After the number of lighting channels changed: the sun and sky pages and the glow list.
    void ChannelsChanged();
    void connectDropDown(zem::DropDownList* list, bool repaintOnClose);

    // Presets.
    void RebuildPresets();
    void SelectDocumentPreset();
    void SelectCustomPreset();
    void LeaveStoredScheme();
    void ApplyPreset(int index);
    void EnablePresetButtons();
    int FindPreset(const QString& name) const;
    bool IsReservedPresetName(const QString& name) const;

    // Sub-pages.
    bool IsPageAdmitted(Page page) const;
    void RebuildPages();
    void UpdatePages(bool skyChanged, bool lightsChanged);
    void ShowPage(Page page);
    void HidePage(Page page);
    void FillSunPage();
    void FillSkyPage();
    void FillAdvancedPage();
    void EnableLightingAdvancedControls();
    void FillGlowChannels();
    void FillBackgroundsPage();

    // Lights.
    QTreeWidgetItem* findRow(int Id) const;
    std::vector<int> SelectedIds() const;
    void NewLight(int distribution);
    void RemoveOrDeleteSelected();
    void AimFirstSelected();
    void EditSelectedLights();

    void repaintPanel();

    zem::SettingBindings<CKyDoc> m_advanced{m_bIgnore, [this] { return doc(); }};
    zem::SettingBindings<CKyDoc> m_backgrounds{m_bIgnore, [this] { return doc(); }};
    QWidget* m_pages[PageCount] = {};
    QString m_pageTitles[PageCount];
    bool m_bLoaded = false;
};
