// The lighting tab's "Backgrounds" page: for the visible, reflected or refracted background its
// type (colour and image, HDR picture, the sky, or the visible background) and intensity, and the
// panel of the chosen type. Changes of the embedded panels are reported as BackgroundChanged.
// UI thread only; owned by the tab.
#pragma once

#include "LightingPage.h"

#include <QWidget>

class QGroupBox;

class BackgroundsPage : public QWidget {
    Q_OBJECT
public:
    BackgroundsPage(zem::LightingPageContext& context, QWidget* parent = nullptr);

    // Fills the page for the channel shown and embeds the panel of its type.
    void Fill();

    const zem::SettingBindings<CKyDoc>& Bindings() const { return m_bindings; }

signals:
    // An embedded panel changed a value.
    void BackgroundChanged(QObject* sender);

private:
    CCPServices* host() const;
    CKyDoc* doc() const;
    void bgChannel_SelectedIndexChanged();
    void bgType_SelectedIndexChanged();

    zem::LightingPageContext& m_context;
    int& m_bIgnore;
    // The channel shown: 0 visible, 1 reflected, 2 refracted.
    int m_bgChannel = 0;

    zem::DropDownList* bgChannel = nullptr;
    QGroupBox* bgGroup = nullptr;
    zem::DropDownList* bgType = nullptr;
    zem::NumberBox* bgIntensity = nullptr;
    QWidget* panel1 = nullptr;

    zem::SettingBindings<CKyDoc> m_bindings{m_bIgnore, [this] { return doc(); }};
};
