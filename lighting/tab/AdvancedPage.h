// The lighting tab's "Advanced" page: which sources light the scene, the engine and its global
// illumination, bounces, lighting channels and the glow channel, and fog. Its values are bound
// to the document through one table; the glow channel's list (the channel names) and the fog
// dialog have handlers of their own. A change of the light sources or of the number of channels
// is reported for the tab to rebuild its other pages. UI thread only; owned by the tab.
#pragma once

#include "LightingPage.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;

class AdvancedPage : public QWidget {
    Q_OBJECT
public:
    AdvancedPage(zem::LightingPageContext& context, QWidget* parent = nullptr);

    // Fills every control from the document and enables what the engine allows.
    void Fill();
    // Refills the glow channel's list with the document's channel names.
    void FillGlowChannels();
    // Shows the fog switch as the host reports it.
    void ShowFog(bool on);
    // Edits the glow channel's name typed into its list (on leaving the list).
    void MaterialGlowChannel_Leave();

    const zem::SettingBindings<CKyDoc>& Bindings() const { return m_bindings; }

signals:
    // The sun, sky or artificial lights were switched; sky or lights name what changed.
    void SourcesChanged(bool skyChanged, bool lightsChanged);
    // The number of lighting channels changed.
    void LightingChannelsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CCPServices* host() const;
    CKyDoc* doc() const;
    void bindControls();
    void EnableControls();
    void ChannelsChanged();
    void MaterialGlowChannel_SelectedIndexChanged();
    void MaterialGlowChannel_TextChanged();
    void MoreFog_Click();

    zem::LightingPageContext& m_context;
    int& m_bIgnore;
    // The glow channel's name was typed into and is written when the list is left.
    int m_GlowTextChanged = 0;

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

    zem::SettingBindings<CKyDoc> m_bindings{m_bIgnore, [this] { return doc(); }};
};
