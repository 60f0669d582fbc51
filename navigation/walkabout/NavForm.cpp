#include "NavForm.h"

#include "BackgroundPreview.h"
#include "NavDisplay.h"

#include "host/CCPServices.h"
#include "host/CNavInfo.h"
#include "host/CNavViewCB.h"
#include "host/FormHandle.h"
#include "host/FormPtr.h"
#include "host/WindowTokens.h"
#include "host/WindowWrapper.h"
#include "lighting/tab/NameForm.h"
#include "navigation/animation/AnimationCommand.h"
#include "navigation/batch/BatchCommand.h"
#include "navigation/farm/FarmCommand.h"
#include "navigation/slides/SlideShowCommand.h"
#include "navigation/sunstudy/SunStudyCommand.h"
#include "shell/ControlKinds.h"
#include "shell/Dialogs.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/ScreenFit.h"
#include "shell/StringCatalog.h"
#include "shell/ToolstripColors.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyModelFiler.h>
#include <kyobjects/CKyToolkit.h>
#include <kyobjects/CKyView.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

ZEM_REGISTER_WINDOW(NavForm);

namespace {

constexpr float kPi = 3.1415927f;
const char16_t kLastView[] = u"__LAST__";

// round(x) of this window: x + 0.5 truncated toward zero.
int roundHalf(double x) { return static_cast<int>(x + 0.5); }

const ZChar* z(const QString& text) { return reinterpret_cast<const ZChar*>(text.utf16()); }

QString fromZ(const ZChar* text) { return text ? QString::fromUtf16(text) : QString(); }

void copyText(const QString& text, ZChar* out, int size) {
    const int n = std::min<int>(int(text.size()), size - 1);
    for (int i = 0; i < n; ++i) out[i] = text.at(i).unicode();
    out[n] = 0;
}

// "Name|*.a;*.b|Other|*.c" as a Qt filter list "Name (*.a *.b);;Other (*.c)".
QString qtFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        filters << parts[i] + QStringLiteral(" (") + patterns + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

// A rectangle given by a corner and a signed width and height, made positive.
QRect positiveRect(int left, int top, int width, int height) {
    if (width < 0) {
        left += width;
        width = -width;
    }
    if (height < 0) {
        top += height;
        height = -height;
    }
    return QRect(left, top, width, height);
}

QLabel* label(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

zem::NumberBox* numberBox(QWidget* parent, const char* name, double lo, double hi, double step, int decimals) {
    auto* box = new zem::NumberBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(lo, hi);
    box->setSingleStep(step);
    box->setDecimals(decimals);
    return box;
}

QSpinBox* spinBox(QWidget* parent, const char* name, int lo, int hi, int step) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(lo, hi);
    box->setSingleStep(step);
    return box;
}

QIcon walkaboutIcon(const char* name) {
    return QIcon(QStringLiteral(":/zem/walkabout/%1.svg").arg(QLatin1String(name)));
}

}  // namespace

NavForm::NavForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("NavForm"));
    setWindowTitle(tr("WalkAbout"));
    resize(760, 700);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolStrip();
    layout->addWidget(toolStrip1);

    displayHolder = new QWidget(this);
    displayHolder->setObjectName(QStringLiteral("displayHolder"));
    displayHolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    displayHolder->setMinimumSize(160, 120);
    displayHolder->installEventFilter(this);
    layout->addWidget(displayHolder, 1);

    panel1 = new QTabWidget(this);
    panel1->setObjectName(QStringLiteral("panel1"));
    tabPage1 = buildMainPage();
    tabPage2 = buildBackgroundPage();
    tabPage3 = buildSpecialFxPage();
    panel1->addTab(tabPage1, tr("Main"));
    panel1->addTab(tabPage2, tr("Background"));
    panel1->addTab(tabPage3, tr("Special FX"));
    panel1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(panel1);

    // Texts the window writes while it runs.
    zem::keepText(SpeedVal);
    zem::keepText(totalPixelsLabel);
    WinFormsLocalizer::LocalizeForm(this);
}

NavForm::~NavForm() {
    if (m_pOpenNavForms) m_pOpenNavForms->removeAll(QPointer<QWidget>(this));
}

void NavForm::buildToolStrip() {
    toolStrip1 = new QToolBar(this);
    toolStrip1->setObjectName(QStringLiteral("toolStrip1"));
    toolStrip1->setIconSize(QSize(20, 20));
    ToolstripColors::Install(toolStrip1);

    Raytrace = toolStrip1->addAction(walkaboutIcon("raytrace"), tr("Start Raytracing"));
    Raytrace->setObjectName(QStringLiteral("Raytrace"));
    Raytrace->setToolTip(tr("Render WalkAbout Viewport"));

    // Everything else stands at the right end of the strip.
    auto* spacer = new QWidget(toolStrip1);
    spacer->setObjectName(QStringLiteral("toolStripSpacer"));
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolStrip1->addWidget(spacer);

    toolStripLabel1 = label(toolStrip1, "toolStripLabel1", tr("View:"));
    toolStripLabel1->setContentsMargins(4, 0, 4, 0);
    toolStrip1->addWidget(toolStripLabel1);
    NamedViewList = new QComboBox(toolStrip1);
    NamedViewList->setObjectName(QStringLiteral("NamedViewList"));
    NamedViewList->setMinimumWidth(150);
    NamedViewList->setInsertPolicy(QComboBox::InsertAlphabetically);
    toolStrip1->addWidget(NamedViewList);
    NamedViews = toolStrip1->addAction(walkaboutIcon("namedviews"), tr("Save Current View..."));
    NamedViews->setObjectName(QStringLiteral("NamedViews"));
    toolStrip1->addSeparator();

    SetCurrentViewButton =
        toolStrip1->addAction(walkaboutIcon("setcurrentview"), zem::withHostName(tr("Set Current {host} Viewport")));
    SetCurrentViewButton->setObjectName(QStringLiteral("SetCurrentView"));
    SetCurrentViewButton->setToolTip(zem::withHostName(tr("Set Current {host} Viewport")));
    GetCurrentViewButton =
        toolStrip1->addAction(walkaboutIcon("getcurrentview"), zem::withHostName(tr("Get Current {host} Viewport")));
    GetCurrentViewButton->setObjectName(QStringLiteral("GetCurrentView"));
    GetCurrentViewButton->setToolTip(zem::withHostName(tr("Get Current {host} Viewport")));
    toolStrip1->addSeparator();

    Cloud = toolStrip1->addAction(walkaboutIcon("cloud"), tr("Cloud Rendering"));
    Cloud->setObjectName(QStringLiteral("Cloud"));
    Cloud->setEnabled(false);
    Farm = toolStrip1->addAction(walkaboutIcon("farm"), tr("Farm..."));
    Farm->setObjectName(QStringLiteral("Farm"));
    Animation = toolStrip1->addAction(walkaboutIcon("animation"), tr("Animation..."));
    Animation->setObjectName(QStringLiteral("Animation"));
    Slides = toolStrip1->addAction(walkaboutIcon("slides"), tr("3D Slide Show Animation"));
    Slides->setObjectName(QStringLiteral("Slides"));
    toolStrip1->addSeparator();
    buttonSunStudy = toolStrip1->addAction(walkaboutIcon("sunstudy"), tr("Sun Study..."));
    buttonSunStudy->setObjectName(QStringLiteral("buttonSunStudy"));
    Batch = toolStrip1->addAction(walkaboutIcon("batch"), tr("Batch..."));
    Batch->setObjectName(QStringLiteral("Batch"));

    connect(Raytrace, &QAction::triggered, this, &NavForm::Raytrace_Click);
    connect(GetCurrentViewButton, &QAction::triggered, this, &NavForm::GetCurrentView_Click);
    connect(SetCurrentViewButton, &QAction::triggered, this, &NavForm::SetCurrentView_Click);
    connect(NamedViewList, &QComboBox::currentIndexChanged, this, &NavForm::NamedViewList_SelectedIndexChanged);
    connect(NamedViews, &QAction::triggered, this, &NavForm::NamedViews_Click);
    connect(Cloud, &QAction::triggered, this, &NavForm::Cloud_Click);
    connect(Slides, &QAction::triggered, this, &NavForm::Slides_Click);
    connect(buttonSunStudy, &QAction::triggered, this, &NavForm::buttonSunStudy_Click);
    connect(Animation, &QAction::triggered, this, &NavForm::Animation_Click);
    connect(Batch, &QAction::triggered, this, &NavForm::Batch_Click);
    connect(Farm, &QAction::triggered, this, &NavForm::Farm_Click);

    timer1 = new QTimer(this);
    timer1->setObjectName(QStringLiteral("timer1"));
    timer1->setInterval(100);
    connect(timer1, &QTimer::timeout, this, &NavForm::timer1_Tick);
}

QWidget* NavForm::buildMainPage() {
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("tabPage1"));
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

    connect(Projection, &QComboBox::currentIndexChanged, this, &NavForm::Projection_SelectedIndexChanged);
    connect(FOV, &QSlider::valueChanged, this, &NavForm::FOV_Scroll);
    connect(FOVSpin, &zem::NumberBox::valueChanged, this, &NavForm::FOVSpin_ValueChanged);
    connect(MotionDropdown, &QComboBox::currentIndexChanged, this, &NavForm::MotionDropdown_SelectedIndexChanged);
    connect(Speed, &QSlider::valueChanged, this, &NavForm::Speed_Scroll);
    // Entering the speed track bar hands the keyboard back to the display.
    Speed->installEventFilter(this);
    connect(Display, &QComboBox::currentIndexChanged, this, &NavForm::Display_SelectedIndexChanged);
    connect(RenderRegion, &QCheckBox::toggled, this, &NavForm::RenderRegion_CheckedChanged);
    connect(selectRegion, &QPushButton::clicked, this, &NavForm::selectRegion_Click);
    connect(radioViewport, &QRadioButton::toggled, this, [this](bool on) { if (on) radio_CheckedChanged(CKyView::kResolutionViewport); });
    connect(radioPixels, &QRadioButton::toggled, this, [this](bool on) { if (on) radio_CheckedChanged(CKyView::kResolutionPixels); });
    connect(radioPrint, &QRadioButton::toggled, this, [this](bool on) { if (on) radio_CheckedChanged(CKyView::kResolutionPrint); });
    connect(totalPixels, &QSpinBox::valueChanged, this, &NavForm::totalPixels_ValueChanged);
    connect(pixelWidth, &QSpinBox::valueChanged, this, &NavForm::pixelRes_ValueChanged);
    connect(pixelHeight, &QSpinBox::valueChanged, this, &NavForm::pixelRes_ValueChanged);
    connect(pageWidth, &zem::NumberBox::valueChanged, this, &NavForm::pageSize_ValueChanged);
    connect(pageHeight, &zem::NumberBox::valueChanged, this, &NavForm::pageSize_ValueChanged);
    connect(pageUnits, &QComboBox::currentIndexChanged, this, &NavForm::pageUnits_SelectedIndexChanged);
    connect(pageDensity, &QSpinBox::valueChanged, this, &NavForm::pageDensity_ValueChanged);
    return page;
}

QWidget* NavForm::buildBackgroundPage() {
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("tabPage2"));
    auto* row = new QHBoxLayout(page);
    auto* left = new QVBoxLayout();
    checkImage = new QCheckBox(tr("Background Image"), page);
    checkImage->setObjectName(QStringLiteral("checkImage"));
    left->addWidget(checkImage);
    imageButton = new QPushButton(page);
    imageButton->setObjectName(QStringLiteral("imageButton"));
    imageButton->setFixedSize(160, 100);
    imageButton->setIconSize(QSize(152, 92));
    left->addWidget(imageButton);
    left->addStretch(1);
    row->addLayout(left);

    auto* grid = new QGridLayout();
    FixAspect = new QCheckBox(tr("Maintain Aspect Ratio"), page);
    FixAspect->setObjectName(QStringLiteral("FixAspect"));
    grid->addWidget(FixAspect, 0, 0, 1, 4);
    grid->addWidget(label(page, "xScaleLabel", tr("XScale:")), 1, 0);
    XScale = numberBox(page, "XScale", 0.01, 1000000, 0.01, 3);
    XScale->setValue(1.0);
    grid->addWidget(XScale, 1, 1);
    grid->addWidget(label(page, "yScaleLabel", tr("YScale:")), 1, 2);
    YScale = numberBox(page, "YScale", 0.01, 1000000, 0.01, 3);
    YScale->setValue(1.0);
    grid->addWidget(YScale, 1, 3);
    grid->addWidget(label(page, "xOffsetLabel", tr("XOffset:")), 2, 0);
    XOffset = numberBox(page, "XOffset", -1000, 1000, 0.01, 3);
    grid->addWidget(XOffset, 2, 1);
    grid->addWidget(label(page, "yOffsetLabel", tr("YOffset:")), 2, 2);
    YOffset = numberBox(page, "YOffset", -1000, 1000, 0.01, 3);
    grid->addWidget(YOffset, 2, 3);
    grid->setRowStretch(3, 1);
    row->addLayout(grid, 1);

    connect(checkImage, &QCheckBox::toggled, this, &NavForm::checkImage_CheckedChanged);
    connect(imageButton, &QPushButton::clicked, this, &NavForm::imageButton_Click);
    connect(FixAspect, &QCheckBox::toggled, this, &NavForm::FixAspect_CheckedChanged);
    connect(XScale, &zem::NumberBox::valueChanged, this, &NavForm::bgScale_ValueChanged);
    connect(YScale, &zem::NumberBox::valueChanged, this, &NavForm::bgScale_ValueChanged);
    connect(XOffset, &zem::NumberBox::valueChanged, this, &NavForm::bgOffset_ValueChanged);
    connect(YOffset, &zem::NumberBox::valueChanged, this, &NavForm::bgOffset_ValueChanged);
    return page;
}

QWidget* NavForm::buildSpecialFxPage() {
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("tabPage3"));
    auto* row = new QHBoxLayout(page);
    auto* dof = new QGroupBox(tr("Depth of Field"), page);
    dof->setObjectName(QStringLiteral("depthOfFieldBox"));
    auto* dofGrid = new QGridLayout(dof);
    dofGrid->addWidget(label(dof, "strengthLabel", tr("Strength:")), 0, 0);
    DepthOfField = numberBox(dof, "DepthOfField", 0, 10, 0.01, 3);
    dofGrid->addWidget(DepthOfField, 0, 1);
    dofGrid->addWidget(label(dof, "focalDistanceLabel", tr("Focal Distance:")), 1, 0);
    FocalDistance = numberBox(dof, "FocalDistance", 0, 100000000, 1, 2);
    dofGrid->addWidget(FocalDistance, 1, 1);
    row->addWidget(dof);
    auto* clip = new QGroupBox(tr("Clipping Planes"), page);
    clip->setObjectName(QStringLiteral("clippingBox"));
    auto* clipGrid = new QGridLayout(clip);
    clipGrid->addWidget(label(clip, "nearLabel", tr("Near:")), 0, 0);
    nearClip = numberBox(clip, "nearClip", 0, 100000000, 1, 2);
    clipGrid->addWidget(nearClip, 0, 1);
    clipGrid->addWidget(label(clip, "farLabel", tr("Far:")), 1, 0);
    farClip = numberBox(clip, "farClip", 0, 100000000, 1, 2);
    clipGrid->addWidget(farClip, 1, 1);
    row->addWidget(clip);
    row->addStretch(1);

    connect(DepthOfField, &zem::NumberBox::valueChanged, this, &NavForm::DepthOfField_ValueChanged);
    connect(FocalDistance, &zem::NumberBox::valueChanged, this, &NavForm::FocalDistance_ValueChanged);
    connect(nearClip, &zem::NumberBox::valueChanged, this, &NavForm::clip_ValueChanged);
    connect(farClip, &zem::NumberBox::valueChanged, this, &NavForm::clip_ValueChanged);
    return page;
}

// ---- opening and closing ------------------------------------------------------------------------

void NavForm::showEvent(QShowEvent* event) {
    if (!m_bShownOnce) zem::fitOnScreen(this);
    QWidget::showEvent(event);
    if (m_bShownOnce) return;
    m_bShownOnce = true;
    NavForm_Shown();
}

void NavForm::NavForm_Shown() {
    if (!m_pInfo || !m_pHost) return;
    auto* holder = new CGenericFormPtr(this);
    m_pDoc = m_pHost->GetDoc();

    m_pDisplay = new NavDisplay(displayHolder);
    m_pDisplay->setGeometry(0, 0, displayHolder->width(), displayHolder->height());
    connect(m_pDisplay, &NavDisplay::Paint, this, &NavForm::display_Paint);
    connect(m_pDisplay, &NavDisplay::DisplayMouseDown, this, &NavForm::display_MouseDown);
    connect(m_pDisplay, &NavDisplay::DisplayMouseMove, this, &NavForm::display_MouseMove);
    connect(m_pDisplay, &NavDisplay::DisplayMouseUp, this, &NavForm::display_MouseUp);
    connect(m_pDisplay, &NavDisplay::DisplayMouseWheel, this, &NavForm::display_MouseWheel);
    connect(m_pDisplay, &NavDisplay::DisplayKeyDown, this, &NavForm::display_KeyDown);
    m_pDisplay->show();

    if (!m_pInfo->AttachDisplay(zem::WindowWrapper::handleOf(m_pDisplay))) {
        delete holder;
        // Closing from inside the first showing is left to the event loop.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    m_pHost->RegisterForm(2, holder, nullptr);
    m_Initialized = 1;

    m_pInfo->LoadView(kLastView, 0);
    m_pDisplay->m_pInfo = m_pInfo;

    SizeDisplay();
    m_pInfo->SetBackground(m_pInfo->m_BgImage);
    PositionBackground();
    m_pInfo->SetDisplayMode(m_pInfo->GetDisplayMode());
    Draw();
    m_pInfo->RedrawDisplay(zem::WindowWrapper::handleOf(m_pDisplay));
    m_pDisplay->update();

    SetControls();
    ResetNamedViews();
    ResetBgControls();
    focusDisplay();
    timer1->start();
}

void NavForm::closeEvent(QCloseEvent* event) {
    timer1->stop();
    if (m_Initialized) {
        m_Initialized = 0;
        m_pInfo->SaveView(kLastView);
        if (m_pHost) m_pHost->FormClosed(m_pDoc, 2);
    }
    if (m_pOpenNavForms) m_pOpenNavForms->removeAll(QPointer<QWidget>(this));
    // The panel's list may go before this window does.
    m_pOpenNavForms = nullptr;
    QWidget::closeEvent(event);
    zem::windowClosed(this);
}

bool NavForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Speed && event->type() == QEvent::Enter) focusDisplay();
    if (watched == displayHolder && event->type() == QEvent::Resize && m_Initialized) {
        SizeDisplay();
        PositionBackground();
        Draw();
        m_pInfo->RedrawDisplay(zem::WindowWrapper::handleOf(m_pDisplay));
    }
    return QWidget::eventFilter(watched, event);
}

// ---- refresh steps ------------------------------------------------------------------------------

void NavForm::AddView(const QString& pName) {
    // The list is sorted: the name goes before the first entry that sorts after it.
    int at = 0;
    while (at < NamedViewList->count() && QString::compare(NamedViewList->itemText(at), pName, Qt::CaseInsensitive) <= 0)
        ++at;
    zem::IgnoreGuard guard(m_bIgnore);
    NamedViewList->insertItem(at, pName);
}

void NavForm::ResetNamedViews() {
    {
        zem::IgnoreGuard guard(m_bIgnore);
        NamedViewList->clear();
    }
    if (!m_pInfo) return;
    zem::ScopedWindowToken token(this);
    CNavViewCB callback(token.token());
    m_pInfo->ListViews(&callback);
    zem::IgnoreGuard guard(m_bIgnore);
    NamedViewList->setCurrentIndex(-1);
}

void NavForm::ResolveResolution(int& x, int& y) {
    x = 1;
    y = 1;
    CKyView* view = m_pInfo ? m_pInfo->m_pNavView : nullptr;
    if (!view) return;
    switch (view->ResolutionType()) {
    case CKyView::kResolutionViewport:
        if (m_pHost) m_pHost->GetViewportSize(x, y);
        break;
    case CKyView::kResolutionPrint: {
        float w = 0, h = 0;
        view->PageSize(w, h);
        x = roundHalf(double(w) * 10000.0);
        y = roundHalf(double(h) * 10000.0);
        break;
    }
    default:
        view->PixelRes(x, y);
        break;
    }
}

float NavForm::Aspect() {
    const int projection = m_pInfo->GetProjection();
    if (projection == CNavInfo::kPanorama) return 0.5f;
    float a = 1.0f;
    CKyView* view = m_pInfo->m_pNavView;
    const int type = view ? view->ResolutionType() : 0;
    if (type >= CKyView::kResolutionViewport && type <= CKyView::kResolutionPrint) {
        int w = 0, h = 0;
        ResolveResolution(w, h);
        if (w > 0 && h > 0) a = float(h) / float(w);
    }
    if (projection == CNavInfo::kTwoPointPerspective) {
        const float s = m_pInfo->GetVerticalShift();
        const float t = std::tan(m_pInfo->GetFOV() / 2.0f);
        if (t > 0.0f) a = a + std::fabs(s) * a / (t * a);
    }
    return a;
}

void NavForm::SizeDisplay() {
    if (!m_pDisplay) return;
    const int W = displayHolder->width();
    const int H = displayHolder->height();
    if (W <= 0 || H <= 0) return;
    const float aspect = Aspect();
    const double r = aspect > 0.0f && std::isfinite(aspect) ? 1.0 / aspect : 4.0 / 3.0;
    int w = W, h = H;
    if (r > double(W) / double(H))
        h = std::max(1, static_cast<int>(W / r));
    else
        w = std::max(1, static_cast<int>(H * r));
    m_pDisplay->setGeometry(0, 0, w, h);
}

void NavForm::PositionBackground() {
    if (!m_pInfo || !m_pDisplay) return;
    m_pInfo->m_DisplaySize[0] = m_pDisplay->width();
    m_pInfo->m_DisplaySize[1] = m_pDisplay->height();
    int w = 0, h = 0;
    ResolveResolution(w, h);
    m_pInfo->SetBackgroundFrame(w, h);
}

void NavForm::Draw() {
    if (!m_Initialized) return;
    PositionBackground();
    m_pInfo->SetAspect(Aspect());
    m_pDisplay->update();
}

QRect NavForm::FinalFrame() {
    const int dw = m_pDisplay->width();
    const int dh = m_pDisplay->height();
    if (m_pInfo->GetProjection() != CNavInfo::kTwoPointPerspective) return QRect(0, 0, dw, dh);
    int w = 0, h = 0;
    ResolveResolution(w, h);
    const int frameHeight = w > 0 ? roundHalf(double(dw) * h / w) : dh;
    if (m_pInfo->GetVerticalShift() > 0.0f) return QRect(0, 0, dw, frameHeight);
    return QRect(0, dh - frameHeight, dw, frameHeight);
}

QRect NavForm::RegionRectangle() {
    const int projection = m_pInfo->GetProjection();
    if (!RenderRegion->isChecked() || projection == CNavInfo::kPanorama) return {};
    const int dw = m_pDisplay->width();
    const int dh = m_pDisplay->height();
    int H = dh;
    int o = 0;
    if (projection == CNavInfo::kTwoPointPerspective) {
        int w = 0, h = 0;
        ResolveResolution(w, h);
        H = w > 0 ? roundHalf(double(dw) * h / w) : dh;
        if (m_pInfo->GetVerticalShift() < 0.0f) o = std::max(0, dh - H);
    }
    const int left = roundHalf(rStartX * double(dw - 1));
    const int width = roundHalf((rStopX - rStartX) * double(dw));
    const int top = roundHalf((1.0 - rStartY) * double(H - 1)) + o;
    const int height = -roundHalf((rStopY - rStartY) * double(H));
    return positiveRect(left, top, width, height);
}

void NavForm::drawOverlays(QPainter& painter) {
    const int projection = m_pInfo->GetProjection();
    if (projection == CNavInfo::kTwoPointPerspective) {
        const QRect frame = FinalFrame();
        const int dw = m_pDisplay->width();
        const int dh = m_pDisplay->height();
        const QColor grey(100, 100, 100, 200);
        if (m_pInfo->GetVerticalShift() > 0.0f)
            painter.fillRect(QRect(0, frame.height(), dw, dh - frame.height()), grey);
        else
            painter.fillRect(QRect(0, 0, dw, dh - frame.height()), grey);
    }
    if (m_bDragRegion) {
        painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(regionRectangle.adjusted(0, 0, -1, -1));
        return;
    }
    const QRect region = RegionRectangle();
    if (!region.isEmpty()) {
        regionRectangle = region;
        painter.fillRect(region, QColor(255, 0, 0, 128));
    }
}

void NavForm::display_Paint(QPainter& painter) {
    if (!m_Initialized) return;
    drawOverlays(painter);
}

void NavForm::refreshFrame() {
    SizeDisplay();
    m_pInfo->RedrawDisplay(zem::WindowWrapper::handleOf(m_pDisplay));
    Draw();
}

void NavForm::clearViewSelection() {
    zem::IgnoreGuard guard(m_bIgnore);
    NamedViewList->setCurrentIndex(-1);
}

void NavForm::focusDisplay() {
    if (m_pDisplay) m_pDisplay->setFocus(Qt::OtherFocusReason);
}

void NavForm::afterTilt() {
    // The frame's aspect follows the vertical shift of two-point perspective.
    if (m_pInfo->GetProjection() != CNavInfo::kTwoPointPerspective) return;
    SizeDisplay();
    m_pInfo->RedrawDisplay(zem::WindowWrapper::handleOf(m_pDisplay));
}

void NavForm::afterMovement() {
    Draw();
    clearViewSelection();
}

void NavForm::SetResolutionControls() {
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

void NavForm::SetControls() {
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
        DepthOfField->setValue(double(view->DepthOfField()));
        if (m_pHost) {
            FocalDistance->setValue(double(m_pHost->MetersToDrawingUnits(m_pDoc, view->FocalDistance())));
            nearClip->setValue(std::max(0.0, double(m_pHost->MetersToDrawingUnits(m_pDoc, view->NearClippingPlane()))));
            farClip->setValue(std::max(0.0, double(m_pHost->MetersToDrawingUnits(m_pDoc, view->FarClippingPlane()))));
        }
        RenderRegion->setChecked(view->UseRegion() != 0);
    }
    SetResolutionControls();
    Farm->setEnabled(m_pHost && m_pHost->GetFarmFolder(nullptr) == 1);
    RenderRegion->setEnabled(projection == CNavInfo::kPerspective || projection == CNavInfo::kTwoPointPerspective);
    selectRegion->setEnabled(RenderRegion->isEnabled() && RenderRegion->isChecked());
}

// ---- navigation input ---------------------------------------------------------------------------

void NavForm::display_KeyDown(QKeyEvent* event) {
    if (!m_Initialized) return;
    const float s = m_pInfo->GetSpeed();
    float k = s;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & Qt::ControlModifier)
        k = s * 0.5f;
    else if (mods & Qt::ShiftModifier)
        k = s * 2.0f;
    const bool walk = m_pInfo->GetMotion() == CNavInfo::kWalkthrough;
    switch (event->key()) {
    case Qt::Key_Up: walk ? m_pInfo->WalkForward(k) : m_pInfo->FlyForward(k); break;
    case Qt::Key_Down: walk ? m_pInfo->WalkForward(-k) : m_pInfo->FlyForward(-k); break;
    case Qt::Key_Right: walk ? m_pInfo->WalkTurn(-k) : m_pInfo->FlyTurn(k); break;
    case Qt::Key_Left: walk ? m_pInfo->WalkTurn(k) : m_pInfo->FlyTurn(-k); break;
    case Qt::Key_PageUp: walk ? m_pInfo->WalkTilt(k) : m_pInfo->FlyTilt(-k); afterTilt(); break;
    case Qt::Key_PageDown: walk ? m_pInfo->WalkTilt(-k) : m_pInfo->FlyTilt(k); afterTilt(); break;
    default: return;
    }
    afterMovement();
}

void NavForm::display_MouseWheel(QWheelEvent* event) {
    if (!m_Initialized) return;
    const int n = (event->angleDelta().y() * QApplication::wheelScrollLines()) / 120;
    if (n == 0) return;
    const float s = m_pInfo->GetSpeed();
    if (m_pInfo->GetMotion() == CNavInfo::kWalkthrough)
        m_pInfo->WalkForward(float(n) * s);
    else
        m_pInfo->FlyForward(float(n) * 0.5f * s);
    afterMovement();
}

void NavForm::display_MouseDown(QMouseEvent* event) {
    if (!m_Initialized) return;
    const QPoint pos = event->position().toPoint();
    if (m_bRegion) {
        if (event->button() == Qt::LeftButton && FinalFrame().contains(pos)) {
            m_bDragRegion = 1;
            regionStartPoint = pos;
            regionRectangle = QRect(pos, QSize(0, 0));
        }
        return;
    }
    m_bButton = event->button() == Qt::LeftButton ? 1 : 2;
    m_MouseLocation = pos;
}

void NavForm::updatePickCursor(const QPoint& pos) {
    m_pDisplay->setCursor(FinalFrame().contains(pos) ? Qt::CrossCursor : Qt::ArrowCursor);
}

void NavForm::display_MouseMove(QMouseEvent* event) {
    if (!m_Initialized) return;
    const QPoint pos = event->position().toPoint();
    if (m_bRegion) {
        updatePickCursor(pos);
        if (m_bDragRegion) {
            const QRect frame = FinalFrame();
            const QPoint q(std::clamp(pos.x(), frame.left(), frame.right()), std::clamp(pos.y(), frame.top(), frame.bottom()));
            regionRectangle = QRect(regionStartPoint, q).normalized();
            m_pDisplay->update();
        }
        m_MouseLocation = pos;
        return;
    }
    if (!m_bButton) {
        m_MouseLocation = pos;
        return;
    }
    const int dx = pos.x() - m_MouseLocation.x();
    const int dy = pos.y() - m_MouseLocation.y();
    m_MouseLocation = pos;
    if (dx == 0 && dy == 0) return;
    const float step = 0.2f * m_pInfo->GetSpeed();
    const bool walk = m_pInfo->GetMotion() == CNavInfo::kWalkthrough;
    const bool left = m_bButton == 1;
    if (std::abs(dx) >= std::abs(dy)) {
        if (left)
            walk ? m_pInfo->WalkTurn(float(-dx) * step) : m_pInfo->FlyTurn(float(dx) * step);
        else
            m_pInfo->MoveSideways(float(dx) * step);
    } else {
        if (left) {
            walk ? m_pInfo->WalkTilt(float(-dy) * step) : m_pInfo->FlyTilt(float(dy) * step);
            afterTilt();
        } else {
            m_pInfo->MoveVertical(float(-dy) * step);
        }
    }
    afterMovement();
}

void NavForm::display_MouseUp(QMouseEvent* event) {
    if (!m_Initialized) return;
    if (m_bRegion) {
        if (m_bDragRegion) {
            QPointF p = regionStartPoint;
            QPointF q = event->position();
            const double W = m_pDisplay->width();
            double H = m_pDisplay->height();
            if (m_pInfo->GetProjection() == CNavInfo::kTwoPointPerspective) {
                int w = 0, h = 0;
                ResolveResolution(w, h);
                const double frameHeight = w > 0 ? roundHalf(W * h / w) : H;
                if (m_pInfo->GetVerticalShift() < 0.0f) {
                    const double up = m_pDisplay->height() - frameHeight;
                    p.ry() -= up;
                    q.ry() -= up;
                }
                H = frameHeight;
            }
            const float x0 = float(std::clamp(p.x() / W, 0.0, 1.0));
            const float x1 = float(std::clamp(q.x() / W, 0.0, 1.0));
            const float y0 = float(1.0 - std::clamp(p.y() / H, 0.0, 1.0));
            const float y1 = float(1.0 - std::clamp(q.y() / H, 0.0, 1.0));
            rStartX = std::min(x0, x1);
            rStopX = std::max(x0, x1);
            rStartY = std::min(y0, y1);
            rStopY = std::max(y0, y1);
            m_bDragRegion = 0;
            Draw();
        }
        finishRegionPick();
        return;
    }
    m_bButton = 0;
    focusDisplay();
}

void NavForm::finishRegionPick() {
    m_pDisplay->unsetCursor();
    m_bRegion = 0;
    m_bDragRegion = 0;
    toolStrip1->setEnabled(true);
    panel1->setEnabled(true);
    m_pDisplay->update();
}

// ---- main page ----------------------------------------------------------------------------------

void NavForm::Speed_Scroll() {
    if (m_bIgnore || !m_pInfo) return;
    const float value = float(Speed->value()) * 0.01f;
    m_pInfo->SetSpeed(value);
    SpeedVal->setText(QString::number(double(value), 'f', 2));
}

void NavForm::FOV_Scroll() {
    if (m_bIgnore || !m_Initialized) return;
    m_pInfo->SetFOV(float(FOV->value()) * kPi / 180.0f);
    {
        zem::IgnoreGuard guard(m_bIgnore);
        FOVSpin->setValue(double(FOV->value()));
    }
    Draw();
    clearViewSelection();
    focusDisplay();
}

void NavForm::FOVSpin_ValueChanged() {
    if (m_bIgnore || !m_Initialized) return;
    m_pInfo->SetFOV(float(FOVSpin->valueDouble()) * kPi / 180.0f);
    zem::IgnoreGuard guard(m_bIgnore);
    FOV->setValue(std::clamp(roundHalf(m_pInfo->GetFOV() * 180.0f / kPi), 5, 150));
    NamedViewList->setCurrentIndex(-1);
}

void NavForm::Projection_SelectedIndexChanged() {
    if (m_bIgnore || !m_Initialized) return;
    m_pInfo->SetProjection(Projection->currentIndex());
    SizeDisplay();
    m_pInfo->RedrawDisplay(zem::WindowWrapper::handleOf(m_pDisplay));
    // A panorama has no background picture; leaving it brings the picture back.
    if (Projection->currentIndex() == CNavInfo::kPanorama) {
        m_pInfo->ShowBackground(0);
    } else {
        m_pInfo->ShowBackground(1);
        PositionBackground();
    }
    Draw();
    SetControls();
    clearViewSelection();
}

void NavForm::MotionDropdown_SelectedIndexChanged() {
    if (m_bIgnore || !m_Initialized) return;
    m_pInfo->SetMotion(MotionDropdown->currentIndex());
    focusDisplay();
}

void NavForm::Display_SelectedIndexChanged() {
    if (m_bIgnore || !m_Initialized) return;
    m_pInfo->SetDisplayMode(std::clamp(Display->currentIndex(), CNavInfo::kShaded, CNavInfo::kWireframe));
    Draw();
}

void NavForm::radio_CheckedChanged(int type) {
    if (m_bIgnore || !m_Initialized || !m_pInfo->m_pNavView) return;
    m_pInfo->m_pNavView->SetResolutionType(type);
    SetResolutionControls();
    refreshFrame();
    clearViewSelection();
}

void NavForm::totalPixels_ValueChanged() {
    if (m_bIgnore || !m_Initialized || !m_pInfo->m_pNavView) return;
    if (m_pInfo->GetProjection() == CNavInfo::kPanorama)
        m_pInfo->m_pNavView->SetPanoramaWidth(totalPixels->value());
    else
        m_pInfo->m_pNavView->SetTotalPixels(totalPixels->value());
    clearViewSelection();
}

void NavForm::pixelRes_ValueChanged() {
    if (m_bIgnore || !m_Initialized || !m_pInfo->m_pNavView) return;
    m_pInfo->m_pNavView->SetPixelRes(pixelWidth->value(), pixelHeight->value());
    refreshFrame();
    clearViewSelection();
}

void NavForm::pageSize_ValueChanged() {
    if (m_bIgnore || !m_Initialized || !m_pInfo->m_pNavView) return;
    m_pInfo->m_pNavView->SetPageSize(float(pageWidth->valueDouble()), float(pageHeight->valueDouble()));
    refreshFrame();
    clearViewSelection();
}

void NavForm::pageUnits_SelectedIndexChanged() {
    if (m_bIgnore || !m_Initialized || !m_pInfo->m_pNavView) return;
    m_pInfo->m_pNavView->SetPageUnits(pageUnits->currentIndex());
    clearViewSelection();
}

void NavForm::pageDensity_ValueChanged() {
    if (m_bIgnore || !m_Initialized || !m_pInfo->m_pNavView) return;
    m_pInfo->m_pNavView->SetDensity(pageDensity->value());
    clearViewSelection();
}

void NavForm::RenderRegion_CheckedChanged() {
    if (m_bIgnore || !m_Initialized) return;
    selectRegion->setEnabled(RenderRegion->isEnabled() && RenderRegion->isChecked());
    Draw();
}

void NavForm::selectRegion_Click() {
    if (!m_Initialized) return;
    m_pDisplay->setCursor(Qt::CrossCursor);
    toolStrip1->setEnabled(false);
    panel1->setEnabled(false);
    m_bRegion = 1;
    focusDisplay();
}

// ---- background page ----------------------------------------------------------------------------

void NavForm::ResetBgControls() {
    if (!m_pInfo) return;
    zem::IgnoreGuard guard(m_bIgnore);
    const bool on = (m_pInfo->m_BgFlags & CNavInfo::kBgShown) != 0;
    const bool keep = (m_pInfo->m_BgFlags & CNavInfo::kBgKeepAspect) != 0;
    checkImage->setChecked(on);
    FixAspect->setChecked(keep);
    XOffset->setValue(-double(m_pInfo->m_BgOffset[0]));
    YOffset->setValue(-double(m_pInfo->m_BgOffset[1]));
    XScale->setValue(double(m_pInfo->m_BgScale[0]));
    YScale->setValue(double(m_pInfo->m_BgScale[1]));
    for (QWidget* w : std::initializer_list<QWidget*>{imageButton, XOffset, YOffset, YScale, FixAspect}) w->setEnabled(on);
    XScale->setEnabled(on && !keep);

    imageButton->setIcon(QIcon());
    imageButton->setToolTip(QString());
    CKyToolkit* toolkit = m_pHost ? m_pHost->GetToolkit() : nullptr;
    if (!toolkit || m_pInfo->m_BgImage[0] == 0) return;
    ZChar found[zem::kPathChars] = {};
    if (!toolkit->FindFile(m_pInfo->m_BgImage, found)) return;
    showBackgroundPicture(fromZ(found));
}

void NavForm::showBackgroundPicture(const QString& path) {
    const QImage picture = BackgroundPreview::make(path, m_pInfo->m_bBgHdr != 0);
    imageButton->setIcon(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
    imageButton->setToolTip(path);
}

QString NavForm::askBackgroundFile() {
    const QString saved = QDir::currentPath();
    const QString path = zem::dialogs().openFile(
        this, tr("Background Image"), backgroundPath,
        qtFilter(zem::localString(u"Image Files|*.jpg;*.png;*.tif;*.bmp;*.hdr", 248)));
    QDir::setCurrent(saved);
    if (!path.isEmpty()) backgroundPath = QFileInfo(path).absolutePath();
    return path;
}

void NavForm::checkImage_CheckedChanged() {
    if (m_bIgnore || !m_Initialized) return;
    if (!checkImage->isChecked()) {
        m_pInfo->SetBackground(u"");
        m_pInfo->m_BgImage[0] = 0;
        m_pInfo->m_BgFlags &= ~CNavInfo::kBgShown;
        ResetBgControls();
        Draw();
        clearViewSelection();
        return;
    }
    if (imageButton->icon().isNull()) {
        const QString path = askBackgroundFile();
        if (!path.isEmpty()) {
            m_pInfo->m_BgFlags |= CNavInfo::kBgShown;
            copyText(path, m_pInfo->m_BgImage, zem::kPathChars);
        }
    }
    if (m_pInfo->m_BgImage[0] != 0) {
        m_pInfo->SetBackground(m_pInfo->m_BgImage);
        PositionBackground();
    }
    ResetBgControls();
    Draw();
    clearViewSelection();
}

void NavForm::imageButton_Click() {
    if (!m_Initialized) return;
    const QString path = askBackgroundFile();
    if (path.isEmpty()) return;
    m_pInfo->m_BgFlags |= CNavInfo::kBgShown;
    m_pInfo->SetBackground(z(path));
    PositionBackground();
    showBackgroundPicture(path);
    copyText(path, m_pInfo->m_BgImage, zem::kPathChars);
    Draw();
    clearViewSelection();
}

void NavForm::FixAspect_CheckedChanged() {
    if (m_bIgnore || !m_Initialized) return;
    if (FixAspect->isChecked())
        m_pInfo->m_BgFlags |= CNavInfo::kBgKeepAspect;
    else
        m_pInfo->m_BgFlags &= ~CNavInfo::kBgKeepAspect;
    XScale->setEnabled(checkImage->isChecked() && !FixAspect->isChecked());
    PositionBackground();
    Draw();
    clearViewSelection();
}

void NavForm::bgScale_ValueChanged() {
    if (m_bIgnore || !m_Initialized) return;
    m_pInfo->m_BgScale[0] = float(XScale->valueDouble());
    m_pInfo->m_BgScale[1] = float(YScale->valueDouble());
    PositionBackground();
    Draw();
    clearViewSelection();
}

void NavForm::bgOffset_ValueChanged() {
    if (m_bIgnore || !m_Initialized) return;
    m_pInfo->m_BgOffset[0] = -float(XOffset->valueDouble());
    m_pInfo->m_BgOffset[1] = -float(YOffset->valueDouble());
    PositionBackground();
    Draw();
    clearViewSelection();
}

// ---- special effects ----------------------------------------------------------------------------

void NavForm::DepthOfField_ValueChanged() {
    if (m_bIgnore || !m_Initialized || !m_pInfo->m_pNavView) return;
    m_pInfo->m_pNavView->SetDepthOfField(float(DepthOfField->valueDouble()));
    clearViewSelection();
}

void NavForm::FocalDistance_ValueChanged() {
    if (m_bIgnore || !m_Initialized || !m_pInfo->m_pNavView) return;
    m_pInfo->m_pNavView->SetFocalDistance(m_pHost->DrawingUnitsToMeters(m_pDoc, float(FocalDistance->valueDouble())));
    clearViewSelection();
}

void NavForm::clip_ValueChanged() {
    if (m_bIgnore || !m_Initialized || !m_pInfo->m_pNavView) return;
    CKyView* view = m_pInfo->m_pNavView;
    if (sender() == nearClip)
        view->SetNearClippingPlane(m_pHost->DrawingUnitsToMeters(m_pDoc, float(nearClip->valueDouble())));
    else
        view->SetFarClippingPlane(m_pHost->DrawingUnitsToMeters(m_pDoc, float(farClip->valueDouble())));
    Draw();
    clearViewSelection();
}

// ---- tool strip ---------------------------------------------------------------------------------

void NavForm::Raytrace_Click() {
    if (!m_Initialized) return;
    setFocus();
    m_pInfo->m_DisplaySize[0] = m_pDisplay->width();
    m_pInfo->m_DisplaySize[1] = m_pDisplay->height();
    CKyView* view = m_pInfo->m_pNavView;
    if (view) {
        if (RenderRegion->isChecked() && m_pInfo->GetProjection() != CNavInfo::kPanorama) {
            view->SetUseRegion(1);
            view->SetRegion(rStartX, rStopX, rStartY, rStopY);
        } else {
            view->SetUseRegion(0);
        }
    }
    const int passes = m_pDoc ? m_pDoc->GetMaxPass() : 0;
    m_pInfo->Render(zem::WindowWrapper::handleOf(this), passes, 0, 1, 1);
    if (view) view->SetUseRegion(0);
}

void NavForm::GetCurrentView_Click() {
    if (!m_Initialized) return;
    m_pInfo->GetCurrentView();
    SizeDisplay();
    Draw();
    m_pInfo->RedrawDisplay(zem::WindowWrapper::handleOf(m_pDisplay));
    m_pDisplay->update();
    SetControls();
    focusDisplay();
    clearViewSelection();
}

void NavForm::SetCurrentView_Click() {
    if (!m_Initialized) return;
    m_pInfo->SetCurrentView();
    focusDisplay();
}

void NavForm::NamedViewList_SelectedIndexChanged() {
    if (m_bIgnore || !m_Initialized || NamedViewList->currentIndex() < 0) return;
    const QString name = NamedViewList->currentText();
    if (!m_pInfo->LoadView(z(name), 0)) return;
    SizeDisplay();
    m_pInfo->SetBackground(m_pInfo->m_BgImage);
    PositionBackground();
    Draw();
    m_pInfo->RedrawDisplay(zem::WindowWrapper::handleOf(m_pDisplay));
    m_pDisplay->update();
    SetControls();
    ResetBgControls();
    focusDisplay();
}

// ---- production tools ---------------------------------------------------------------------------

zem::ProductionTarget NavForm::Target() {
    zem::ProductionTarget target;
    target.nav = m_pInfo;
    target.host = m_pHost;
    target.window = this;
    target.display = m_pDisplay;
    target.aspect = [this] { return Aspect(); };
    target.refresh = [this] {
        SizeDisplay();
        Draw();
        m_pInfo->RedrawDisplay(zem::WindowWrapper::handleOf(m_pDisplay));
        m_pDisplay->update();
        SetControls();
        ResetBgControls();
    };
    target.repaint = [this] {
        Draw();
        m_pDisplay->repaint();
    };
    return target;
}

FarmCommand& NavForm::FarmJobs() {
    if (!m_pFarm) {
        m_pFarm = new FarmCommand(Target(), this);
        m_pFarm->finalSize = [this](int& width, int& height) { ResolveResolution(width, height); };
    } else {
        m_pFarm->SetTarget(Target());
    }
    return *m_pFarm;
}

void NavForm::Slides_Click() {
    if (!m_Initialized) return;
    if (!m_pSlideShow) {
        m_pSlideShow = new SlideShowCommand(Target(), this);
        m_pSlideShow->farm = [this](int start, int bound) { FarmJobs().Slides(start, bound); };
    } else {
        m_pSlideShow->SetTarget(Target());
    }
    m_pSlideShow->Run();
}

void NavForm::Animation_Click() {
    if (!m_Initialized) return;
    if (!m_pAnimation) {
        m_pAnimation = new AnimationCommand(Target(), this);
        m_pAnimation->farm = [this] { FarmJobs().Animation(); };
    } else {
        m_pAnimation->SetTarget(Target());
    }
    m_pAnimation->Run();
}

void NavForm::Batch_Click() {
    if (!m_Initialized) return;
    if (!m_pBatch) {
        m_pBatch = new BatchCommand(Target(), this);
        m_pBatch->farm = [this](BatchForm& batch) { FarmJobs().Batch(batch); };
    } else {
        m_pBatch->SetTarget(Target());
    }
    m_pBatch->Run();
}

void NavForm::Farm_Click() {
    if (!m_Initialized) return;
    setFocus();
    FarmJobs().SingleImage();
}

void NavForm::buttonSunStudy_Click() {
    if (!m_Initialized) return;
    if (!m_pSunStudy)
        m_pSunStudy = new SunStudyCommand(Target(), this);
    else
        m_pSunStudy->SetTarget(Target());
    m_pSunStudy->Run();
}

void NavForm::timer1_Tick() {
    if (!m_pDoc || m_bExporting) return;
    const int engine = m_pDoc->Engine();
    Cloud->setEnabled(engine == CKyDoc::kEnginePathTracer || engine == CKyDoc::kEngineHybrid);
}

void NavForm::Cloud_Click() {
    if (!m_Initialized || !m_pDoc) return;
    m_bExporting = true;
    Cloud->setEnabled(false);
    const QString saved = QDir::currentPath();
    const QString path = zem::dialogs().saveFile(this, tr("Cloud Rendering"), QString(), qtFilter(QStringLiteral("ZemModel|*.ZemModel")));
    QDir::setCurrent(saved);
    if (!path.isEmpty()) ExportModel(path);
    m_bExporting = false;
    timer1_Tick();
}

bool NavForm::ExportModel(const QString& path) {
    m_pInfo->SaveView(kLastView);
    m_pInfo->SetAspect(float(m_pDisplay->height()) / float(std::max(1, m_pDisplay->width())));
    m_pInfo->m_DisplaySize[0] = m_pDisplay->width();
    m_pInfo->m_DisplaySize[1] = m_pDisplay->height();
    int w = 0, h = 0;
    ResolveResolution(w, h);
    m_pInfo->SetOutputSize(w, h);
    m_pInfo->LoadView(kLastView, 1);
    CKyToolkit* toolkit = m_pHost->GetToolkit();
    if (toolkit) toolkit->SetArchiving(1);
    if (m_pHost->IsModelChanged()) m_pInfo->UpdateModel();
    const int prepared = m_pHost->PrepareDocument(m_pDoc, nullptr, 0);
    if (toolkit) toolkit->SetArchiving(0);
    CKyModelFiler filer(m_pDoc);
    filer.m_bExport = 1;
    const bool written = prepared && filer.Write(z(path), m_pInfo->m_pNavView, nullptr);
    // A model that could not be prepared or written is said so, and any earlier file stays.
    if (!written)
        zem::dialogs().warning(this, zem::localString(u"Cloud Rendering", 517),
                               zem::localString(u"The model could not be written to %1.%2", 518)
                                   .arg(QDir::toNativeSeparators(path),
                                        filer.LastError().empty() ? QString()
                                                                  : u' ' + QString::fromStdString(filer.LastError())));
    return written;
}

void NavForm::NamedViews_Click() {
    if (!m_Initialized) return;
    QString name;
    for (;;) {
        NameForm dialog(this);
        dialog.setWindowTitle(zem::localString(u"View Name", 76));
        for (int i = 0; i < NamedViewList->count(); ++i) dialog.comboBox1->addItem(NamedViewList->itemText(i));
        dialog.comboBox1->setCurrentIndex(-1);
        if (dialog.exec() != QDialog::Accepted) return;
        name = dialog.Name();
        while (name.endsWith(QChar(u'\0'))) name.chop(1);
        if (!name.isEmpty()) break;
    }
    if (!m_pInfo->SaveView(z(name))) return;
    ResetNamedViews();
    zem::IgnoreGuard guard(m_bIgnore);
    NamedViewList->setCurrentIndex(NamedViewList->findText(name));
}
