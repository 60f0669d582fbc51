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

using namespace zem::walkabout;

WalkAboutMainPage::WalkAboutMainPage(NavForm& form)
    : m_form(form), m_pInfo(form.m_pInfo), m_pHost(form.m_pHost), m_Initialized(form.m_Initialized),
      m_bIgnore(form.m_bIgnore) {
    setObjectName(QStringLiteral("tabPage1"));
    QWidget* page = this;
    auto* row = new QHBoxLayout(page);

    auto* camera = new QGridLayout();
    int r = 0;
    camera->addWidget(label(page, "projectionLabel", tr("Projection:")), r, 0);
    Projection = new QComboBox(page);
    Projection->setObjectName(QStringLiteral("Projection"));
    Projection->addItems({tr("Perspective"), tr("Two-point Perspective"), tr("Panorama")});
    camera->addWidget(Projection, r++, 1, 1, 2);
    camera->addWidget(label(page, "fovLabel", tr("Field of View:")), r, 0);
    FOV = new QSlider(Qt::Horizontal, page);
    FOV->setObjectName(QStringLiteral("FOV"));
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

    connect(Projection, &QComboBox::currentIndexChanged, this, &WalkAboutMainPage::Projection_SelectedIndexChanged);
    connect(FOV, &QSlider::valueChanged, this, &WalkAboutMainPage::FOV_Scroll);
    connect(FOVSpin, &zem::NumberBox::valueChanged, this, &WalkAboutMainPage::FOVSpin_ValueChanged);
    connect(MotionDropdown, &QComboBox::currentIndexChanged, this, &WalkAboutMainPage::MotionDropdown_SelectedIndexChanged);
    connect(Speed, &QSlider::valueChanged, this, &WalkAboutMainPage::Speed_Scroll);
    Speed->installEventFilter(this);
    connect(Display, &QComboBox::currentIndexChanged, this, &WalkAboutMainPage::Display_SelectedIndexChanged);
    connect(RenderRegion, &QCheckBox::toggled, this, &WalkAboutMainPage::RenderRegion_CheckedChanged);
    connect(selectRegion, &QPushButton::clicked, this, &WalkAboutMainPage::selectRegion_Click);
    connect(radioViewport, &QRadioButton::toggled, this, [this](bool on) { if (on) radio_CheckedChanged(CKyView::kResolutionViewport); });
    connect(radioPixels, &QRadioButton::toggled, this, [this](bool on) { if (on) radio_CheckedChanged(CKyView::kResolutionPixels); });
    connect(radioPrint, &QRadioButton::toggled, this, [this](bool on) { if (on) radio_CheckedChanged(CKyView::kResolutionPrint); });
    connect(totalPixels, &QSpinBox::valueChanged, this, &WalkAboutMainPage::totalPixels_ValueChanged);
    connect(pixelWidth, &QSpinBox::valueChanged, this, &WalkAboutMainPage::pixelRes_ValueChanged);
    connect(pixelHeight, &QSpinBox::valueChanged, this, &WalkAboutMainPage::pixelRes_ValueChanged);
    connect(pageWidth, &zem::NumberBox::valueChanged, this, &WalkAboutMainPage::pageSize_ValueChanged);
    connect(pageHeight, &zem::NumberBox::valueChanged, this, &WalkAboutMainPage::pageSize_ValueChanged);
    connect(pageUnits, &QComboBox::currentIndexChanged, this, &WalkAboutMainPage::pageUnits_SelectedIndexChanged);
    connect(pageDensity, &QSpinBox::valueChanged, this, &WalkAboutMainPage::pageDensity_ValueChanged);
}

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
    zem::IgnoreGuard guard(m_bIgnore);
    const int projection = m_pInfo->GetProjection();
    Projection->setCurrentIndex(std::clamp(projection, CNavInfo::kPerspective, CNavInfo::kPanorama));
    const float fovDeg = m_pInfo->GetFOV() * 180.0f / kPi;
    FOV->setValue(std::clamp(roundHalf(fovDeg), 5, 150));
    FOVSpin->setValue(std::clamp(double(fovDeg), 5.0, 150.0));
    MotionDropdown->setCurrentIndex(std::clamp(m_pInfo->GetMotion(), CNavInfo::kWalkthrough, CNavInfo::kFlyover));
    const float speed = m_pInfo->GetSpeed();
    Speed->setValue(std::clamp(roundHalf(double(speed) * 100.0), 1, 300));
    SpeedVal->setText(QString::number(double(speed), 'f', 2));
    Display->setCurrentIndex(std::clamp(m_pInfo->GetDisplayMode(), CNavInfo::kShaded, CNavInfo::kWireframe));

    CKyView* view = m_pInfo->m_pNavView;
    const bool panorama = projection == CNavInfo::kPanorama;
    const std::initializer_list<QWidget*> resolutionControls{
        radioViewport, radioPixels,   radioPrint,     pixelWidth, pixelHeight,     pixelWidthLabel, pixelHeightLabel,
        pageUnits,     pageUnitsLabel, pageWidth,     pageWidthLabel, pageHeight, pageHeightLabel, pageDensity,
        pageDensityLabel};
    for (QWidget* w : resolutionControls) w->setVisible(!panorama);
    if (view) {
        if (panorama) {
            totalPixels->setRange(100, 20000);
            totalPixels->setSingleStep(2);
            totalPixels->setValue(view->PanoramaWidth());
            totalPixelsLabel->setText(zem::localString(u"Width:", 75));
        } else {
            totalPixels->setRange(10000, 30000000);
            totalPixels->setSingleStep(10000);
            totalPixels->setValue(view->TotalPixels());
            totalPixelsLabel->setText(zem::localString(u"Total Pixels:", 74));
            const int type = view->ResolutionType();
            radioViewport->setChecked(type == CKyView::kResolutionViewport);
            radioPixels->setChecked(type == CKyView::kResolutionPixels);
            radioPrint->setChecked(type == CKyView::kResolutionPrint);
            int pw = 0, ph = 0;
            view->PixelRes(pw, ph);
            pixelWidth->setValue(pw);
            pixelHeight->setValue(ph);
            float sw = 0, sh = 0;
            view->PageSize(sw, sh);
            pageWidth->setValue(double(sw));
            pageHeight->setValue(double(sh));
            pageDensity->setValue(view->Density());
            pageUnits->setCurrentIndex(std::clamp(view->PageUnits(), 0, 1));
        }
        RenderRegion->setChecked(view->UseRegion() != 0);
    }
    SetResolutionControls();
    RenderRegion->setEnabled(projection == CNavInfo::kPerspective || projection == CNavInfo::kTwoPointPerspective);
    selectRegion->setEnabled(RenderRegion->isEnabled() && RenderRegion->isChecked());
}

void WalkAboutMainPage::Speed_Scroll() {
    if (m_bIgnore || !m_pInfo) return;
    const float value = float(Speed->value()) * 0.01f;
    m_pInfo->SetSpeed(value);
    SpeedVal->setText(QString::number(double(value), 'f', 2));
}

void WalkAboutMainPage::FOV_Scroll() {
    if (m_bIgnore || !m_Initialized) return;
    m_pInfo->SetFOV(float(FOV->value()) * kPi / 180.0f);
    {
        zem::IgnoreGuard guard(m_bIgnore);
        FOVSpin->setValue(double(FOV->value()));
    }
    m_form.Draw();
    m_form.clearViewSelection();
    m_form.focusDisplay();
}

void WalkAboutMainPage::FOVSpin_ValueChanged() {
    if (m_bIgnore || !m_Initialized) return;
    m_pInfo->SetFOV(float(FOVSpin->valueDouble()) * kPi / 180.0f);
    {
        zem::IgnoreGuard guard(m_bIgnore);
        FOV->setValue(std::clamp(roundHalf(m_pInfo->GetFOV() * 180.0f / kPi), 5, 150));
    }
    m_form.clearViewSelection();
}

void WalkAboutMainPage::Projection_SelectedIndexChanged() {
    if (m_bIgnore || !m_Initialized) return;
    m_pInfo->SetProjection(Projection->currentIndex());
    m_form.SizeDisplay();
    m_pInfo->RedrawDisplay(zem::WindowWrapper::handleOf(m_form.m_pDisplay));
    // A panorama has no background picture; leaving it brings the picture back.
    if (Projection->currentIndex() == CNavInfo::kPanorama) {
        m_pInfo->ShowBackground(0);
    } else {
        m_pInfo->ShowBackground(1);
        m_form.PositionBackground();
    }
    m_form.Draw();
    m_form.SetControls();
    m_form.clearViewSelection();
}

void WalkAboutMainPage::MotionDropdown_SelectedIndexChanged() {
    if (m_bIgnore || !m_Initialized) return;
    m_pInfo->SetMotion(MotionDropdown->currentIndex());
    m_form.focusDisplay();
}

void WalkAboutMainPage::Display_SelectedIndexChanged() {
    if (m_bIgnore || !m_Initialized) return;
    m_pInfo->SetDisplayMode(std::clamp(Display->currentIndex(), CNavInfo::kShaded, CNavInfo::kWireframe));
    m_form.Draw();
}

void WalkAboutMainPage::radio_CheckedChanged(int type) {
    if (m_bIgnore || !m_Initialized || !m_pInfo->m_pNavView) return;
    m_pInfo->m_pNavView->SetResolutionType(type);
    SetResolutionControls();
    m_form.refreshFrame();
    m_form.clearViewSelection();
}

void WalkAboutMainPage::totalPixels_ValueChanged() {
    if (m_bIgnore || !m_Initialized || !m_pInfo->m_pNavView) return;
    if (m_pInfo->GetProjection() == CNavInfo::kPanorama)
        m_pInfo->m_pNavView->SetPanoramaWidth(totalPixels->value());
    else
        m_pInfo->m_pNavView->SetTotalPixels(totalPixels->value());
    m_form.clearViewSelection();
}

void WalkAboutMainPage::pixelRes_ValueChanged() {
    if (m_bIgnore || !m_Initialized || !m_pInfo->m_pNavView) return;
    m_pInfo->m_pNavView->SetPixelRes(pixelWidth->value(), pixelHeight->value());
    m_form.refreshFrame();
    m_form.clearViewSelection();
}

void WalkAboutMainPage::pageSize_ValueChanged() {
    if (m_bIgnore || !m_Initialized || !m_pInfo->m_pNavView) return;
    m_pInfo->m_pNavView->SetPageSize(float(pageWidth->valueDouble()), float(pageHeight->valueDouble()));
    m_form.refreshFrame();
    m_form.clearViewSelection();
}

void WalkAboutMainPage::pageUnits_SelectedIndexChanged() {
    if (m_bIgnore || !m_Initialized || !m_pInfo->m_pNavView) return;
    m_pInfo->m_pNavView->SetPageUnits(pageUnits->currentIndex());
    m_form.clearViewSelection();
}

void WalkAboutMainPage::pageDensity_ValueChanged() {
    if (m_bIgnore || !m_Initialized || !m_pInfo->m_pNavView) return;
    m_pInfo->m_pNavView->SetDensity(pageDensity->value());
    m_form.clearViewSelection();
}

void WalkAboutMainPage::RenderRegion_CheckedChanged() {
    if (m_bIgnore || !m_Initialized) return;
    selectRegion->setEnabled(RenderRegion->isEnabled() && RenderRegion->isChecked());
    m_form.Draw();
}

void WalkAboutMainPage::selectRegion_Click() {
    if (m_Initialized) m_form.BeginRegionPick();
}

bool WalkAboutMainPage::eventFilter(QObject* watched, QEvent* event) {
    // Entering the speed track bar hands the keyboard back to the display.
    if (watched == Speed && event->type() == QEvent::Enter) m_form.focusDisplay();
    return QWidget::eventFilter(watched, event);
}

bool WalkAboutMainPage::RegionChecked() const { return RenderRegion->isChecked(); }

void WalkAboutMainPage::EnableRegionSelection() {
    selectRegion->setEnabled(RenderRegion->isEnabled() && RenderRegion->isChecked());
}
