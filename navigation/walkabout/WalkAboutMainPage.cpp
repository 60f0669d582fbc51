/*
 * Edits the camera's projection, field of view, motion, speed and display mode, and the output
 * resolution of its view. Two binding sets carry the values: m_camera for the camera record and
 * m_view for the view it points to; the region tick box is handled by hand. An edit writes the
 * value first and then runs its follow-up, such as a redraw or a new frame. Fill goes the other
 * way under m_bIgnore, and which resolution controls are visible, enabled or relabelled depends on
 * the projection.
 */
#include "WalkAboutMainPage.h"

#include "NavDisplay.h"
#include "NavForm.h"
#include "WalkAboutControls.h"

#include "host/CNavInfo.h"
#include "host/WindowWrapper.h"
#include "shell/ControlKinds.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/StringCatalog.h"

#include <kyobjects/CKyView.h>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <utility>

using namespace zem::walkabout;

// Controls are created with their ranges and starting values first, and connected and bound at the
// end, so the setup calls reach no handler and write nothing to the camera.
WalkAboutMainPage::WalkAboutMainPage(NavForm& form)
    : m_form(form), m_pInfo(form.m_pInfo), m_pHost(form.m_pHost), m_Initialized(form.m_Initialized),
      m_bIgnore(form.m_bIgnore) {
    setObjectName(QStringLiteral("tabPage1"));
    QWidget* page = this;
    auto* row = new QHBoxLayout(page);

    auto* camera = new QGridLayout();
    // r is the current grid row. The last control of a row advances it with r++, so a control
    // added to a row has to go in before that one.
    int r = 0;
    camera->addWidget(label(page, "projectionLabel", tr("Projection:")), r, 0);
    Projection = new QComboBox(page);
    Projection->setObjectName(QStringLiteral("Projection"));
    // The entries must stay in the order of the projection constants, because the list index is
    // used as the projection value in bindControls.
    Projection->addItems({tr("Perspective"), tr("Two-point Perspective"), tr("Panorama")});
    camera->addWidget(Projection, r++, 1, 1, 2);
    camera->addWidget(label(page, "fovLabel", tr("Field of View:")), r, 0);
    FOV = new QSlider(Qt::Horizontal, page);
    FOV->setObjectName(QStringLiteral("FOV"));
    // The limits 5 and 150 degrees are repeated in the FOVSpin range and in the clamps of
    // bindControls; change them together.
    FOV->setRange(5, 150);
    FOV->setTickInterval(15);
    FOV->setTickPosition(QSlider::TicksBelow);
    camera->addWidget(FOV, r, 1);
    FOVSpin = numberBox(page, "FOVSpin", 5, 150, 1, 2);
    FOVSpin->setFixedWidth(72);
    camera->addWidget(FOVSpin, r++, 2);
    camera->addWidget(label(page, "motionLabel", tr("Motion:")), r, 0);
    MotionDropdown = new QComboBox(page);
    MotionDropdown->setObjectName(QStringLiteral("MotionDropdown"));
    MotionDropdown->addItems({tr("Walkthrough"), tr("Flyover")});
    camera->addWidget(MotionDropdown, r++, 1, 1, 2);
    camera->addWidget(label(page, "speedLabel", tr("Increment:")), r, 0);
    Speed = new QSlider(Qt::Horizontal, page);
    Speed->setObjectName(QStringLiteral("Speed"));
    // The slider counts hundredths of the speed: position 125 sets 1.25 and shows "1.25". Reading
    // back rounds instead of truncating, since a speed of 0.29 held as a float times 100 falls
    // just short of 29 and would otherwise land on 28.
    Speed->setRange(1, 300);
    Speed->setTickInterval(30);
    Speed->setTickPosition(QSlider::TicksBelow);
    Speed->setValue(100);
    camera->addWidget(Speed, r, 1);
    SpeedVal = label(page, "SpeedVal", QStringLiteral("0.00"));
    camera->addWidget(SpeedVal, r++, 2);
    camera->addWidget(label(page, "displayLabel", tr("Display:")), r, 0);
    Display = new QComboBox(page);
    Display->setObjectName(QStringLiteral("Display"));
    Display->addItems({tr("Shaded"), tr("Wireframe")});
    camera->addWidget(Display, r++, 1, 1, 2);
    RenderRegion = new QCheckBox(tr("Render Region"), page);
    RenderRegion->setObjectName(QStringLiteral("RenderRegion"));
    camera->addWidget(RenderRegion, r, 0, 1, 2);
    selectRegion = new QPushButton(tr("Select"), page);
    selectRegion->setObjectName(QStringLiteral("selectRegion"));
    camera->addWidget(selectRegion, r++, 2);
    row->addLayout(camera, 3);

    auto* resolution = new QGroupBox(tr("Resolution"), page);
    resolution->setObjectName(QStringLiteral("resolutionBox"));
    auto* grid = new QGridLayout(resolution);
    radioViewport = new QRadioButton(tr("Viewport"), resolution);
    radioViewport->setObjectName(QStringLiteral("radioViewport"));
    radioPixels = new QRadioButton(tr("Pixels"), resolution);
    radioPixels->setObjectName(QStringLiteral("radioPixels"));
    // Matches SetResolutionControls, which falls back to the pixel type when there is no view.
    radioPixels->setChecked(true);
    radioPrint = new QRadioButton(tr("Print"), resolution);
    radioPrint->setObjectName(QStringLiteral("radioPrint"));
    r = 0;
    grid->addWidget(radioViewport, r, 0);
    totalPixelsLabel = label(resolution, "totalPixelsLabel", zem::localString(u"Total Pixels:", 74));
    grid->addWidget(totalPixelsLabel, r, 1);
    totalPixels = spinBox(resolution, "totalPixels", 10000, 30000000, 10000);
    grid->addWidget(totalPixels, r++, 2, 1, 3);
    grid->addWidget(radioPixels, r, 0);
    pixelWidthLabel = label(resolution, "pixelWidthLabel", tr("X:"));
    grid->addWidget(pixelWidthLabel, r, 1);
    pixelWidth = spinBox(resolution, "pixelWidth", 16, 16000, 2);
    grid->addWidget(pixelWidth, r, 2);
    pixelHeightLabel = label(resolution, "pixelHeightLabel", tr("Y:"));
    grid->addWidget(pixelHeightLabel, r, 3);
    pixelHeight = spinBox(resolution, "pixelHeight", 16, 16000, 2);
    grid->addWidget(pixelHeight, r++, 4);
    grid->addWidget(radioPrint, r, 0);
    pageUnitsLabel = label(resolution, "pageUnitsLabel", tr("Units:"));
    grid->addWidget(pageUnitsLabel, r, 1);
    pageUnits = new QComboBox(resolution);
    pageUnits->setObjectName(QStringLiteral("pageUnits"));
    pageUnits->addItems({zem::localString(u"Inches", 167), zem::localString(u"Centimeters", 168)});
    zem::keepText(pageUnits);
    grid->addWidget(pageUnits, r, 2);
    pageDensityLabel = label(resolution, "pageDensityLabel", tr("Density:"));
    grid->addWidget(pageDensityLabel, r, 3);
    pageDensity = spinBox(resolution, "pageDensity", 0, 10000, 10);
    grid->addWidget(pageDensity, r++, 4);
    pageWidthLabel = label(resolution, "pageWidthLabel", tr("X:"));
    grid->addWidget(pageWidthLabel, r, 1);
    pageWidth = numberBox(resolution, "pageWidth", 0, 1000, 2, 2);
    grid->addWidget(pageWidth, r, 2);
    pageHeightLabel = label(resolution, "pageHeightLabel", tr("Y:"));
    grid->addWidget(pageHeightLabel, r, 3);
    pageHeight = numberBox(resolution, "pageHeight", 0, 1000, 2, 2);
    grid->addWidget(pageHeight, r++, 4);
    row->addWidget(resolution, 4);

    Speed->installEventFilter(this);
    connect(RenderRegion, &QCheckBox::toggled, this, &WalkAboutMainPage::RenderRegion_CheckedChanged);
    connect(selectRegion, &QPushButton::clicked, this, &WalkAboutMainPage::selectRegion_Click);
    bindControls();
}

// Enables one group of resolution inputs and disables the other two. A panorama uses the total box
// whatever type the view stores, so the stored type is left untouched and applies again when the
// projection changes back. With no view the pixel group is enabled.
void WalkAboutMainPage::SetResolutionControls() {
    const bool panorama = m_pInfo && m_pInfo->GetProjection() == CNavInfo::kPanorama;
    CKyView* view = m_pInfo ? m_pInfo->m_pNavView : nullptr;
    const int type = view ? view->ResolutionType() : CKyView::kResolutionPixels;
    const bool total = panorama || type == CKyView::kResolutionViewport;
    const bool pixels = !panorama && type == CKyView::kResolutionPixels;
    const bool print = !panorama && type == CKyView::kResolutionPrint;
    for (QWidget* w : {static_cast<QWidget*>(totalPixels), static_cast<QWidget*>(totalPixelsLabel)}) w->setEnabled(total);
    for (QWidget* w : std::initializer_list<QWidget*>{pixelWidth, pixelHeight, pixelWidthLabel, pixelHeightLabel})
        w->setEnabled(pixels);
    for (QWidget* w : std::initializer_list<QWidget*>{pageUnits, pageUnitsLabel, pageWidth, pageWidthLabel, pageHeight,
                                                     pageHeightLabel, pageDensity, pageDensityLabel})
        w->setEnabled(print);
}

void WalkAboutMainPage::Fill() {
    if (!m_pInfo) return;
    // Changing a spin box's range can clamp its value and emit a change, and setChecked emits
    // toggled. The raised flag keeps these from being written back to the view as if the user had
    // made them.
    zem::IgnoreGuard guard(m_bIgnore);
    const int projection = m_pInfo->GetProjection();
    CKyView* view = m_pInfo->m_pNavView;
    const bool panorama = projection == CNavInfo::kPanorama;
    const std::initializer_list<QWidget*> resolutionControls{
        radioViewport, radioPixels,   radioPrint,     pixelWidth, pixelHeight,     pixelWidthLabel, pixelHeightLabel,
        pageUnits,     pageUnitsLabel, pageWidth,     pageWidthLabel, pageHeight, pageHeightLabel, pageDensity,
        pageDensityLabel};
    // The total box and its label are not in this list: they stay visible in a panorama, where
    // they hold its width.
    for (QWidget* w : resolutionControls) w->setVisible(!panorama);
    // A panorama is as wide as its width; other views hold a pixel budget.
    if (panorama) {
        // The range has to be switched before m_view.fill puts the value in. Under the pixel
        // budget's range a panorama width of 4000 would be raised to 10000.
        totalPixels->setRange(100, 20000);
        totalPixels->setSingleStep(2);
        totalPixelsLabel->setText(zem::localString(u"Width:", 75));
    } else {
        totalPixels->setRange(10000, 30000000);
        totalPixels->setSingleStep(10000);
        totalPixelsLabel->setText(zem::localString(u"Total Pixels:", 74));
    }
    m_camera.fill();
    // The label shows the camera's own speed, not the slider's position: a speed of 5 reads "5.00"
    // while the slider stops at 300.
    SpeedVal->setText(QString::number(double(m_pInfo->GetSpeed()), 'f', 2));
    m_view.fill();
    if (view) RenderRegion->setChecked(view->UseRegion() != 0);
    SetResolutionControls();
    // The tick box's enabled state is settled first, because the Select button's state on the next
    // line is derived from it.
    RenderRegion->setEnabled(projection == CNavInfo::kPerspective || projection == CNavInfo::kTwoPointPerspective);
    selectRegion->setEnabled(RenderRegion->isEnabled() && RenderRegion->isChecked());
}

// Ties each control to its getter, its setter and a follow-up. Most bindings wait until
// m_Initialized is set; the speed binding has no such condition.
void WalkAboutMainPage::bindControls() {
    auto attached = [this] { return m_Initialized != 0; };
    auto leaveView = [this] { m_form.clearViewSelection(); };
    // The clamp keeps an out-of-range projection from selecting an entry that does not exist.
    m_camera
        .list(Projection, [](CNavInfo& r) { return std::clamp(r.GetProjection(), CNavInfo::kPerspective, CNavInfo::kPanorama); },
              &CNavInfo::SetProjection)
        .when(attached)
        .then([this] {
            // The display is resized before the redraw, so the host draws into the widget at its
            // new size.
            m_form.SizeDisplay();
            m_pInfo->RedrawDisplay(zem::WindowWrapper::handleOf(m_form.m_pDisplay));
            // A panorama has no background picture; leaving it brings the picture back.
            if (Projection->currentIndex() == CNavInfo::kPanorama) {
                m_pInfo->ShowBackground(0);
            } else {
                m_pInfo->ShowBackground(1);
                // The picture is placed again after it is shown, because the display may have
                // changed size with the projection.
                m_form.PositionBackground();
            }
            m_form.Draw();
            m_form.SetControls();
            m_form.clearViewSelection();
        });
    // The slider and the box show the same field of view, in degrees; the camera keeps radians.
    m_camera
        .number(FOV, [](CNavInfo& r) { return std::clamp(roundHalf(r.GetFOV() * 180.0f / kPi), 5, 150); },
                [](CNavInfo& r, int degrees) { r.SetFOV(float(degrees) * kPi / 180.0f); })
        .when(attached)
        .then([this] {
            {
                // Without the guard, setting the box would fire its own binding, which would write
                // the field of view a second time.
                zem::IgnoreGuard guard(m_bIgnore);
                FOVSpin->setValue(double(FOV->value()));
            }
            m_form.Draw();
            m_form.clearViewSelection();
            // Gives the keyboard back to the display, so keyboard navigation goes on after the
            // slider is used.
            m_form.focusDisplay();
        });
    m_camera
        .number(FOVSpin, [](CNavInfo& r) { return std::clamp(double(r.GetFOV() * 180.0f / kPi), 5.0, 150.0); },
                [](CNavInfo& r, double degrees) { r.SetFOV(float(degrees) * kPi / 180.0f); })
        .when(attached)
        .then([this] {
            {
                // The slider holds whole degrees. Typing 62.7 stores 62.7 degrees in the camera
                // and moves the slider to 63; without the guard the slider's binding would write
                // 63 back over the finer value.
                zem::IgnoreGuard guard(m_bIgnore);
                FOV->setValue(std::clamp(roundHalf(m_pInfo->GetFOV() * 180.0f / kPi), 5, 150));
            }
            m_form.clearViewSelection();
        });
    m_camera
        .list(MotionDropdown,
              [](CNavInfo& r) { return std::clamp(r.GetMotion(), CNavInfo::kWalkthrough, CNavInfo::kFlyover); },
              &CNavInfo::SetMotion)
        .when(attached)
        .then([this] { m_form.focusDisplay(); });
    // The increment is set before the window is attached too; it shows as a number beside.
    m_camera
        .number(Speed, [](CNavInfo& r) { return std::clamp(roundHalf(double(r.GetSpeed()) * 100.0), 1, 300); },
                [](CNavInfo& r, int percent) { r.SetSpeed(float(percent) * 0.01f); })
        .then([this] { SpeedVal->setText(QString::number(double(float(Speed->value()) * 0.01f), 'f', 2)); });
    // The mode is clamped on writing as well, so an index of -1, which a combo box gives when
    // nothing is selected, becomes shaded. The entries must keep the order of the mode constants.
    m_camera
        .list(Display,
              [](CNavInfo& r) { return std::clamp(r.GetDisplayMode(), CNavInfo::kShaded, CNavInfo::kWireframe); },
              [](CNavInfo& r, int mode) { r.SetDisplayMode(std::clamp(mode, CNavInfo::kShaded, CNavInfo::kWireframe)); })
        .when(attached)
        .then([this] { m_form.Draw(); });

    // Follow-up for settings that can change the shape of the final frame: the frame is refreshed,
    // then the stored view is deselected.
    auto reframe = [this] {
        m_form.refreshFrame();
        m_form.clearViewSelection();
    };
    // The buttons and the codes in the map are matched by position, so both lists must keep the
    // same order.
    m_view
        .choice({radioViewport, radioPixels, radioPrint}, &CKyView::ResolutionType, &CKyView::SetResolutionType,
                zem::CodeMap{CKyView::kResolutionViewport, CKyView::kResolutionPixels, CKyView::kResolutionPrint})
        .when(attached)
        .then([this, reframe] {
            SetResolutionControls();
            reframe();
        });
    // A panorama's width, or the pixel budget of the other projections.
    m_view
        .number(totalPixels,
                [this](const CKyView& v) {
                    // This test must agree with the setter's below and with the range chosen in
                    // Fill, or a width would be read as a pixel budget. The view holds the two
                    // numbers separately, so switching projection does not overwrite either.
                    return m_pInfo->GetProjection() == CNavInfo::kPanorama ? v.PanoramaWidth() : v.TotalPixels();
                },
                [this](CKyView& v, int pixels) {
                    if (m_pInfo->GetProjection() == CNavInfo::kPanorama) v.SetPanoramaWidth(pixels);
                    else v.SetTotalPixels(pixels);
                })
        .when(attached)
        .then(leaveView);
    // The pixel size and the page size are pairs: a change of either box writes both.
    m_view.pair(pixelWidth, pixelHeight, &CKyView::PixelRes, &CKyView::SetPixelRes).when(attached).then(reframe);
    m_view.pair(pageWidth, pageHeight, &CKyView::PageSize, &CKyView::SetPageSize).when(attached).then(reframe);
    // Density and page units apply to both sides of the page alike and leave its proportions
    // unchanged, so these two bindings drop the view selection without refreshing the frame.
    m_view.number(pageDensity, &CKyView::Density, &CKyView::SetDensity).when(attached).then(leaveView);
    // The index is the stored unit: 0 is inches and 1 is centimeters, in the order the entries
    // were added. Another stored value is clamped to the nearer of the two.
    m_view
        .list(pageUnits, [](const CKyView& v) { return std::clamp(v.PageUnits(), 0, 1); }, &CKyView::SetPageUnits)
        .when(attached)
        .then(leaveView);
}

// Makes by hand the two checks the bindings get from m_bIgnore and the attached condition, since
// this box is connected directly. The Select button is updated before the redraw.
void WalkAboutMainPage::RenderRegion_CheckedChanged() {
    if (m_bIgnore || !m_Initialized) return;
    selectRegion->setEnabled(RenderRegion->isEnabled() && RenderRegion->isChecked());
    m_form.Draw();
}

// The page does no picking itself; it asks the window to take the next drag in the display as the
// region. Before the window is initialized a click does nothing.
void WalkAboutMainPage::selectRegion_Click() {
    if (m_Initialized) m_form.BeginRegionPick();
}

// The constructor installs this filter on the speed slider. The event is passed on to the base
// class and not consumed, so the slider still gets its normal hover handling.
bool WalkAboutMainPage::eventFilter(QObject* watched, QEvent* event) {
    // Entering the speed track bar hands the keyboard back to the display.
    if (watched == Speed && event->type() == QEvent::Enter) m_form.focusDisplay();
    return QWidget::eventFilter(watched, event);
}

bool WalkAboutMainPage::RegionChecked() const { return RenderRegion->isChecked(); }

// While m_bIgnore is raised the toggled handler returns before it reaches the Select button. Code
// that changes the tick that way needs this call to bring the button back in step.
void WalkAboutMainPage::EnableRegionSelection() {
    selectRegion->setEnabled(RenderRegion->isEnabled() && RenderRegion->isChecked());
}
