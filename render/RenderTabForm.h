// The resolution and depth-of-field part of the "Render Settings" page: how large the rendered
// image is (a pixel budget shaped like the viewport, explicit pixels, or a print size at a density)
// and how strongly it is blurred around which focal distance. It edits the host's render view
// (GetRenderView) directly and keeps no copy of its values. UI thread only. Owned by
// tabRenderSettings through Qt parenting; m_pHost is set before every Reset and never owned.
#pragma once

#include "shell/SettingBindings.h"

#include <QWidget>

class CCPServices;
class CKyView;
class CRaytraceView;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace zem {
class NumberBox;
}

class RenderTabForm : public QWidget {
    Q_OBJECT
public:
    explicit RenderTabForm(QWidget* parent = nullptr);

    // Fills every control from the render view; changes nothing in the view. Without a render
    // view the control is disabled.
    void Reset();

    CCPServices* m_pHost = nullptr;
    int m_bIgnore = 0;

    QGroupBox* resolutionGroup = nullptr;
    QRadioButton* radioViewport = nullptr;
    QRadioButton* radioPixels = nullptr;
    QRadioButton* radioPrint = nullptr;
    QLabel* labelTotalPixels = nullptr;
    zem::NumberBox* totalPixels = nullptr;
    QLabel* labelPixelX = nullptr;
    zem::NumberBox* pixelWidth = nullptr;
    QLabel* labelPixelY = nullptr;
    zem::NumberBox* pixelHeight = nullptr;
    QLabel* labelUnits = nullptr;
    QComboBox* pageUnits = nullptr;
    QLabel* labelPageX = nullptr;
    zem::NumberBox* pageWidth = nullptr;
    QLabel* labelPageY = nullptr;
    zem::NumberBox* pageHeight = nullptr;
    QLabel* labelDensity = nullptr;
    zem::NumberBox* pageDensity = nullptr;
    QGroupBox* depthGroup = nullptr;
    QLabel* labelStrength = nullptr;
    zem::NumberBox* DepthOfField = nullptr;
    QLabel* labelFocalDistance = nullptr;
    zem::NumberBox* FocalDistance = nullptr;
    QPushButton* PickDistance = nullptr;

    // Handlers, public so the page can be driven as a user would.
    void pageUnits_DropDown();
    void pageUnits_DropDownClosed();
    void PickDistance_Click();

    // The controls bound to the render view; "Pick" has a handler of its own.
    const zem::SettingBindings<CRaytraceView>& Bindings() const { return m_bindings; }

private:
    CRaytraceView* view() const;
    void bindControls();
    void EnableResolutionControls(int type);
    void EnableFocalControls();
    void settingsChanged();

    zem::SettingBindings<CRaytraceView> m_bindings{m_bIgnore, [this] { return view(); }};
};
