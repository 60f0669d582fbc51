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
#include "lighting/tab/LightingPage.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class AdvancedPage;
class BackgroundsPage;
class CCPServices;
class CKyDoc;
class CKyLight;
class HdrSkyForm;
class LightsPage;
class SunForm2;
class QAction;
class QComboBox;
class QLabel;
class QTabWidget;
class QToolBar;
class QTreeWidgetItem;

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
    // The texts of a light's row as this tab refreshes it after an edit; photometricName, when
    // given, names a light from a photometry file instead of this tab's own name for it.
    static QStringList LightRowTexts(const CKyLight& light, const QString& photometricName = {});
    // Whether a sub-page is part of the strip now.
    bool IsPageShown(Page page) const;

    // Shows the fog switch of the Advanced page as the host reports it.
    void ShowFog(bool on);
    // An embedded form changed a value: a stored scheme no longer describes the lighting.
    void BackgroundChanged(QObject* sender);

    // The Advanced page's and the Backgrounds page's controls bound to the document.
    const zem::SettingBindings<CKyDoc>& AdvancedBindings() const;
    const zem::SettingBindings<CKyDoc>& BackgroundBindings() const;

    CCPServices* m_pHost = nullptr;
    int m_bIgnore = 0;
    // Folders where the next scheme dialogs start.
    QString saveLightingSchemePath;
    QString openLightingSchemePath;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CKyDoc* doc() const;
    void tabLighting_Load();
    void buildPresetStrip();

    // Presets.
    void RebuildPresets();
    void SelectDocumentPreset();
    void SelectCustomPreset();
    void LeaveStoredScheme();
    void applyPresetRule(zem::PresetRule rule);
    void ApplyPreset(int index);
    void EnablePresetButtons();
    int FindPreset(const QString& name) const;
    bool IsReservedPresetName(const QString& name) const;
    void lightingPreset_SelectedIndexChanged();
    void storePreset_Click();
    void removePreset_Click();
    void saveLightingScheme_Click();
    void openLightingScheme_Click();

    // Sub-pages.
    bool IsPageAdmitted(Page page) const;
    void RebuildPages();
    void UpdatePages(bool skyChanged, bool lightsChanged);
    void ShowPage(Page page);
    void HidePage(Page page);
    void FillSunPage();
    void FillSkyPage();
    // After the number of lighting channels changed: the sun and sky pages.
    void ChannelsChanged();

    void repaintPanel();

    zem::LightingPageContext m_context{m_bIgnore, [this] { return m_pHost; },
                                       [this](zem::PresetRule rule) { applyPresetRule(rule); },
                                       [this] { repaintPanel(); }};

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
    ::LightsPage* lightsTab = nullptr;
    ::BackgroundsPage* backgroundTab = nullptr;
    ::AdvancedPage* advancedTab = nullptr;
    SunForm2* m_pSunForm = nullptr;
    QPointer<HdrSkyForm> pHdrForm;

    QWidget* m_pages[PageCount] = {};
    QString m_pageTitles[PageCount];
    bool m_bLoaded = false;
};
