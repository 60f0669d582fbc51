// The WalkAbout window's "Main" page: projection, field of view, motion and its increment, the
// display mode, the render region and the resolution of the rendered view. It edits the host's
// WalkAbout camera and view at once and has the window redraw. UI thread only; owned by its
// window, whose camera, host and flags it shares.
#pragma once

#include "host/CNavInfo.h"
#include "shell/SettingBindings.h"

#include <QWidget>

class CCPServices;
class CKyView;
class NavForm;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace zem {
class NumberBox;
}  // namespace zem

class WalkAboutMainPage : public QWidget {
    Q_OBJECT
public:
    explicit WalkAboutMainPage(NavForm& form);

    // Fills the page from the camera and its view.
    void Fill();
    // Enables the resolution controls of the view's resolution type.
    void SetResolutionControls();
    // Whether the render region is switched on.
    bool RegionChecked() const;
    // "Select" is offered while the region is switched on.
    void EnableRegionSelection();

    // The camera's and the WalkAbout view's values bound to the page; the render region is drawn
    // from the switch and written when a render starts.
    const zem::SettingBindings<CNavInfo>& CameraBindings() const { return m_camera; }
    const zem::SettingBindings<CKyView>& ViewBindings() const { return m_view; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindControls();
    void RenderRegion_CheckedChanged();
    void selectRegion_Click();

    NavForm& m_form;
    CNavInfo*& m_pInfo;
    CCPServices*& m_pHost;
    int& m_Initialized;
    int& m_bIgnore;

    QComboBox* Projection = nullptr;
    QSlider* FOV = nullptr;
    zem::NumberBox* FOVSpin = nullptr;
    QComboBox* MotionDropdown = nullptr;
    QSlider* Speed = nullptr;
    QLabel* SpeedVal = nullptr;
    QComboBox* Display = nullptr;
    QCheckBox* RenderRegion = nullptr;
    QPushButton* selectRegion = nullptr;
    QRadioButton* radioViewport = nullptr;
    QRadioButton* radioPixels = nullptr;
    QRadioButton* radioPrint = nullptr;
    QLabel* totalPixelsLabel = nullptr;
    QSpinBox* totalPixels = nullptr;
    QLabel* pixelWidthLabel = nullptr;
    QSpinBox* pixelWidth = nullptr;
    QLabel* pixelHeightLabel = nullptr;
    QSpinBox* pixelHeight = nullptr;
    QLabel* pageUnitsLabel = nullptr;
    QComboBox* pageUnits = nullptr;
    QLabel* pageWidthLabel = nullptr;
    zem::NumberBox* pageWidth = nullptr;
    QLabel* pageHeightLabel = nullptr;
    zem::NumberBox* pageHeight = nullptr;
    QLabel* pageDensityLabel = nullptr;
    QSpinBox* pageDensity = nullptr;

    zem::SettingBindings<CNavInfo> m_camera{m_bIgnore, [this] { return m_pInfo; }};
    zem::SettingBindings<CKyView> m_view{m_bIgnore, [this] { return m_pInfo ? m_pInfo->m_pNavView : nullptr; }};
};
