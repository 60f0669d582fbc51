/*
 * Runs the navigation window: it turns key, wheel and mouse input into camera moves on m_pInfo,
 * keeps the display in the shape of the final picture and draws overlays on it. Set-up happens at
 * the first showing, when the display is attached to the host; m_Initialized is set from then
 * until closing, and most handlers do nothing without it. Shape flows from ResolveResolution
 * through Aspect to SizeDisplay, and FinalFrame and RegionRectangle depend on the same numbers.
 * Lists and pages are refilled under m_bIgnore, so that their change signals are not taken for the
 * user's choices. The production tools are created on first use and reach the window through the
 * callbacks of Target().
 */
#include "NavForm.h"

#include "BackgroundPreview.h"
#include "NavDisplay.h"
#include "WalkAboutBackgroundPage.h"
#include "WalkAboutControls.h"
#include "WalkAboutEffectsPage.h"
#include "WalkAboutMainPage.h"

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

using namespace zem::walkabout;

namespace {

// Stored view that carries the window's state from one session to the next: it is saved on closing
// and loaded at the first showing. ExportModel also saves and reloads it.
const char16_t kLastView[] = u"__LAST__";

// A rectangle given by a corner and a signed width and height, made positive.
QRect positiveRect(int left, int top, int width, int height) {
    // The corner moves by the negative extent, so the same area is covered: (100, 80, 50, -30)
    // becomes (100, 50, 50, 30).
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

QIcon walkaboutIcon(const char* name) {
    return QIcon(QStringLiteral(":/zem/walkabout/%1.svg").arg(QLatin1String(name)));
}

}  // namespace

// Builds widgets only. Everything that needs m_pInfo or m_pHost waits for NavForm_Shown, so both
// are set between construction and the first showing.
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
    // The display will be placed by hand inside this holder, not by a layout, so the holder's
    // resize events are what keeps its size right.
    displayHolder->installEventFilter(this);
    layout->addWidget(displayHolder, 1);

    panel1 = new QTabWidget(this);
    panel1->setObjectName(QStringLiteral("panel1"));
    mainPage = new WalkAboutMainPage(*this);
    backgroundPage = new WalkAboutBackgroundPage(*this);
    effectsPage = new WalkAboutEffectsPage(*this);
    panel1->addTab(mainPage, tr("Main"));
    panel1->addTab(backgroundPage, tr("Background"));
    panel1->addTab(effectsPage, tr("Special FX"));
    panel1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(panel1);

    // Texts the window writes while it runs.
    zem::keepText(findChild<QLabel*>(QStringLiteral("SpeedVal")));
    zem::keepText(findChild<QLabel*>(QStringLiteral("totalPixelsLabel")));
    WinFormsLocalizer::LocalizeForm(this);
}

NavForm::~NavForm() {
    // closeEvent has already done this and cleared the pointer when the window was closed; this
    // covers a window destroyed without being closed.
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
    // Stays off until timer1_Tick finds an engine that allows it.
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
    // This signal also comes when code changes the index, so code that touches the list holds an
    // IgnoreGuard on m_bIgnore.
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

// ---- opening and closing ------------------------------------------------------------------------

void NavForm::showEvent(QShowEvent* event) {
    // Fitting and set-up belong to the first showing alone; a later show event, as after
    // minimizing, goes just to the base class.
    if (!m_bShownOnce) zem::fitOnScreen(this);
    QWidget::showEvent(event);
    if (m_bShownOnce) return;
    // Set before the call, so that a show event raised during set-up cannot start it a second
    // time.
    m_bShownOnce = true;
    NavForm_Shown();
}

void NavForm::NavForm_Shown() {
    // The first showing is already marked as done, so set-up is not tried again if either pointer
    // is missing here.
    if (!m_pInfo || !m_pHost) return;
    // Goes to the host in RegisterForm; when attaching fails it is not handed over and is deleted
    // here.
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
    // Qt does not show a child by itself when it is added to a parent that is already visible.
    m_pDisplay->show();

    // On failure m_Initialized stays 0, so the input handlers do nothing and closeEvent neither
    // saves the view nor reports the form to the host as closed.
    if (!m_pInfo->AttachDisplay(zem::WindowWrapper::handleOf(m_pDisplay))) {
        delete holder;
        // Closing from inside the first showing is left to the event loop.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // closeEvent passes the same number 2 to FormClosed; the two must stay equal.
    m_pHost->RegisterForm(2, holder, nullptr);
    m_Initialized = 1;

    // Loaded before anything is sized, because Aspect() reads the projection, resolution type and
    // vertical shift from the record.
    m_pInfo->LoadView(kLastView, 0);
    m_pDisplay->m_pInfo = m_pInfo;

    SizeDisplay();
    m_pInfo->SetBackground(m_pInfo->m_BgImage);
    PositionBackground();
    m_pInfo->SetDisplayMode(m_pInfo->GetDisplayMode());
    Draw();
    m_pInfo->RedrawDisplay(zem::WindowWrapper::handleOf(m_pDisplay));
    m_pDisplay->update();

    // The controls are filled last, from the record as the loaded view has left it.
    SetControls();
    ResetNamedViews();
    ResetBgControls();
    focusDisplay();
    timer1->start();
}

void NavForm::closeEvent(QCloseEvent* event) {
    timer1->stop();
    if (m_Initialized) {
        // Cleared before saving, so events that arrive during the rest of the closing are ignored
        // and a second close does not save or report again.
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
    // m_Initialized also guarantees that m_pDisplay exists. The event is not consumed, so the
    // holder still handles its own resize.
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
    // Inserting into an empty combo box makes Qt select the new entry, which would otherwise load
    // that view.
    zem::IgnoreGuard guard(m_bIgnore);
    NamedViewList->insertItem(at, pName);
}

void NavForm::ResetNamedViews() {
    {
        // The guard covers the clearing alone and is released before the host lists its views.
        zem::IgnoreGuard guard(m_bIgnore);
        NamedViewList->clear();
    }
    if (!m_pInfo) return;
    // The token stands for this window in the callback, so it has to live until ListViews has
    // returned.
    zem::ScopedWindowToken token(this);
    CNavViewCB callback(token.token());
    m_pInfo->ListViews(&callback);
    zem::IgnoreGuard guard(m_bIgnore);
    // Filling an empty list has selected its first entry, although no view was chosen; the
    // selection is taken back without a signal being acted on.
    NamedViewList->setCurrentIndex(-1);
}

void NavForm::ResolveResolution(int& x, int& y) {
    // Without a view the result is a square 1 x 1, so callers can divide by either value.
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
        // The page size is scaled to whole numbers that keep four decimals of it: 8.5 by 11
        // becomes 85000 by 110000.
        x = roundHalf(double(w) * 10000.0);
        y = roundHalf(double(h) * 10000.0);
        break;
    }
    default:
        view->PixelRes(x, y);
        break;
    }
}

// Height divided by width of the display, not the other way round: 1600 x 1200 gives 0.75. m_pInfo
// must be set, since it is read without a check.
float NavForm::Aspect() {
    const int projection = m_pInfo->GetProjection();
    // A panorama is twice as wide as it is high whatever resolution is chosen.
    if (projection == CNavInfo::kPanorama) return 0.5f;
    float a = 1.0f;
    CKyView* view = m_pInfo->m_pNavView;
    const int type = view ? view->ResolutionType() : 0;
    // Resolution types outside this range keep the square aspect of 1.
    if (type >= CKyView::kResolutionViewport && type <= CKyView::kResolutionPrint) {
        int w = 0, h = 0;
        ResolveResolution(w, h);
        if (w > 0 && h > 0) a = float(h) / float(w);
    }
    if (projection == CNavInfo::kTwoPointPerspective) {
        const float s = m_pInfo->GetVerticalShift();
        const float t = std::tan(m_pInfo->GetFOV() / 2.0f);
        // Makes the display taller by |s| / t to leave room for the shifted part, as a cancels out
        // of the added term. With a = 0.75, s = 0.1 and t = 0.5 it adds 0.2 and gives 0.95. The
        // test on t keeps a zero field of view from dividing by zero.
        if (t > 0.0f) a = a + std::fabs(s) * a / (t * a);
    }
    return a;
}

// Fits the largest rectangle of the wanted aspect into the holder, starting from its top-left
// corner. It changes the geometry only; telling the record and the host is left to Draw and
// RedrawDisplay.
void NavForm::SizeDisplay() {
    if (!m_pDisplay) return;
    const int W = displayHolder->width();
    const int H = displayHolder->height();
    if (W <= 0 || H <= 0) return;
    const float aspect = Aspect();
    // r is width over height, the inverse of Aspect(). A zero, negative or non-finite aspect falls
    // back to 4:3.
    const double r = aspect > 0.0f && std::isfinite(aspect) ? 1.0 / aspect : 4.0 / 3.0;
    int w = W, h = H;
    // When the picture is wider than the holder, the width is kept and the height reduced;
    // otherwise the reverse. In an 800 x 600 holder r = 2 gives 800 x 400 and r = 1 gives 600 x
    // 600.
    if (r > double(W) / double(H))
        h = std::max(1, static_cast<int>(W / r));
    else
        w = std::max(1, static_cast<int>(H * r));
    m_pDisplay->setGeometry(0, 0, w, h);
}

void NavForm::PositionBackground() {
    if (!m_pInfo || !m_pDisplay) return;
    // The record gets both sizes: the display's own pixels and, as the background frame, the
    // output resolution. Both must follow a change of geometry, so this comes after SizeDisplay.
    m_pInfo->m_DisplaySize[0] = m_pDisplay->width();
    m_pInfo->m_DisplaySize[1] = m_pDisplay->height();
    int w = 0, h = 0;
    ResolveResolution(w, h);
    m_pInfo->SetBackgroundFrame(w, h);
}

// Passes the current frame and aspect to the record and queues a paint. It does not call
// RedrawDisplay; callers that need the host to redraw do so themselves.
void NavForm::Draw() {
    if (!m_Initialized) return;
    PositionBackground();
    m_pInfo->SetAspect(Aspect());
    m_pDisplay->update();
}

// The part of the display that ends up in the rendered picture. This is the whole display except
// in two-point perspective, where Aspect() has added height for the shift.
QRect NavForm::FinalFrame() {
    const int dw = m_pDisplay->width();
    const int dh = m_pDisplay->height();
    if (m_pInfo->GetProjection() != CNavInfo::kTwoPointPerspective) return QRect(0, 0, dw, dh);
    int w = 0, h = 0;
    ResolveResolution(w, h);
    // With an output of 1600 x 1200, a display 800 wide has a frame 600 high. If the display is
    // 760 high, a positive shift puts the frame at y = 0 and a negative one at y = 160.
    const int frameHeight = w > 0 ? roundHalf(double(dw) * h / w) : dh;
    if (m_pInfo->GetVerticalShift() > 0.0f) return QRect(0, 0, dw, frameHeight);
    return QRect(0, dh - frameHeight, dw, frameHeight);
}

// Converts the stored region, fractions of the final picture with y counted from the bottom, into
// display pixels. The result is empty when the region is off or the projection is a panorama, and
// drawOverlays then draws none.
QRect NavForm::RegionRectangle() {
    const int projection = m_pInfo->GetProjection();
    if (!mainPage->RegionChecked() || projection == CNavInfo::kPanorama) return {};
    const int dw = m_pDisplay->width();
    const int dh = m_pDisplay->height();
    int H = dh;
    int o = 0;
    if (projection == CNavInfo::kTwoPointPerspective) {
        int w = 0, h = 0;
        ResolveResolution(w, h);
        H = w > 0 ? roundHalf(double(dw) * h / w) : dh;
        // With a negative shift the final picture lies at the bottom of the display, as in
        // FinalFrame, so the region moves down with it.
        if (m_pInfo->GetVerticalShift() < 0.0f) o = std::max(0, dh - H);
    }
    const int left = roundHalf(rStartX * double(dw - 1));
    const int width = roundHalf((rStopX - rStartX) * double(dw));
    const int top = roundHalf((1.0 - rStartY) * double(H - 1)) + o;
    // The height is negative because the region grows upwards from its start. On a 400 x 300
    // display, x from 0.25 to 0.75 and y from 0.25 to 0.75 give left 100, width 200, top 224 and
    // height -150, which positiveRect turns into (100, 74, 200, 150).
    const int height = -roundHalf((rStopY - rStartY) * double(H));
    return positiveRect(left, top, width, height);
}

void NavForm::drawOverlays(QPainter& painter) {
    const int projection = m_pInfo->GetProjection();
    if (projection == CNavInfo::kTwoPointPerspective) {
        // Greys out the strip that the vertical shift has added, below the frame for a positive
        // shift and above it otherwise, so that the final picture stands out.
        const QRect frame = FinalFrame();
        const int dw = m_pDisplay->width();
        const int dh = m_pDisplay->height();
        const QColor grey(100, 100, 100, 200);
        if (m_pInfo->GetVerticalShift() > 0.0f)
            painter.fillRect(QRect(0, frame.height(), dw, dh - frame.height()), grey);
        else
            painter.fillRect(QRect(0, 0, dw, dh - frame.height()), grey);
    }
    // While dragging, only the outline of the new region is drawn; the stored fractions still hold
    // the former one and must not be shown with it.
    if (m_bDragRegion) {
        painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // With a one-pixel pen drawRect covers one pixel more than the given width and height, so
        // the rectangle is reduced to keep the outline inside.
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
    // After a move the camera no longer matches the chosen view. Clearing the selection also lets
    // the user pick the same name again, since an unchanged index would send no signal.
    zem::IgnoreGuard guard(m_bIgnore);
    NamedViewList->setCurrentIndex(-1);
}

void NavForm::focusDisplay() {
    if (m_pDisplay) m_pDisplay->setFocus(Qt::OtherFocusReason);
}

void NavForm::afterTilt() {
    // The frame's aspect follows the vertical shift of two-point perspective.
    if (m_pInfo->GetProjection() != CNavInfo::kTwoPointPerspective) return;
    // The host redraws here because the display itself may have changed size; the new aspect
    // reaches the record in the Draw() of afterMovement, which the input handlers call next.
    SizeDisplay();
    m_pInfo->RedrawDisplay(zem::WindowWrapper::handleOf(m_pDisplay));
}

void NavForm::afterMovement() {
    Draw();
    clearViewSelection();
}

void NavForm::SetControls() {
    if (!m_pInfo) return;
    // Held while the pages are filled, so values written into the controls can be told from the
    // user's edits. The background page is not included; ResetBgControls refreshes it.
    zem::IgnoreGuard guard(m_bIgnore);
    mainPage->Fill();
    effectsPage->Fill();
    Farm->setEnabled(m_pHost && m_pHost->GetFarmFolder(nullptr) == 1);
}

// ---- navigation input ---------------------------------------------------------------------------

void NavForm::display_KeyDown(QKeyEvent* event) {
    if (!m_Initialized) return;
    // At speed 2 a key moves by 2, with Ctrl by 1 and with Shift by 4. Ctrl wins when both are
    // held.
    const float s = m_pInfo->GetSpeed();
    float k = s;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & Qt::ControlModifier)
        k = s * 0.5f;
    else if (mods & Qt::ShiftModifier)
        k = s * 2.0f;
    const bool walk = m_pInfo->GetMotion() == CNavInfo::kWalkthrough;
    // Turning and tilting take opposite signs in walk and fly mode, while forward has the same
    // sign in both. Keys not listed return before afterMovement, so they leave the selected view
    // alone.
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
    // An ordinary wheel notch is 120 units, so with three scroll lines it gives n = 3. Integer
    // division drops small steps: a delta of 30 gives 90 / 120 = 0 and is ignored.
    const int n = (event->angleDelta().y() * QApplication::wheelScrollLines()) / 120;
    if (n == 0) return;
    const float s = m_pInfo->GetSpeed();
    // Flying moves half as far per line as walking; a negative n moves backwards.
    if (m_pInfo->GetMotion() == CNavInfo::kWalkthrough)
        m_pInfo->WalkForward(float(n) * s);
    else
        m_pInfo->FlyForward(float(n) * 0.5f * s);
    afterMovement();
}

void NavForm::display_MouseDown(QMouseEvent* event) {
    if (!m_Initialized) return;
    const QPoint pos = event->position().toPoint();
    // While a region is being picked no press reaches the camera. Only a left press inside the
    // final picture starts a rectangle.
    if (m_bRegion) {
        if (event->button() == Qt::LeftButton && FinalFrame().contains(pos)) {
            m_bDragRegion = 1;
            regionStartPoint = pos;
            regionRectangle = QRect(pos, QSize(0, 0));
        }
        return;
    }
    // 1 stands for the left button and 2 for any other; display_MouseMove chooses turning and
    // tilting or shifting the camera by it.
    m_bButton = event->button() == Qt::LeftButton ? 1 : 2;
    m_MouseLocation = pos;
}

void NavForm::updatePickCursor(const QPoint& pos) {
    // The cross shows where a press would start a region, using the same test as
    // display_MouseDown.
    m_pDisplay->setCursor(FinalFrame().contains(pos) ? Qt::CrossCursor : Qt::ArrowCursor);
}

void NavForm::display_MouseMove(QMouseEvent* event) {
    if (!m_Initialized) return;
    const QPoint pos = event->position().toPoint();
    if (m_bRegion) {
        updatePickCursor(pos);
        if (m_bDragRegion) {
            const QRect frame = FinalFrame();
            // The pointer may leave the picture during the drag; the corner is held at the frame's
            // edge so that the outline stays inside.
            const QPoint q(std::clamp(pos.x(), frame.left(), frame.right()), std::clamp(pos.y(), frame.top(), frame.bottom()));
            regionRectangle = QRect(regionStartPoint, q).normalized();
            m_pDisplay->update();
        }
        m_MouseLocation = pos;
        return;
    }
    // The display tracks the mouse without a button too, so these moves only update the position
    // that the next drag measures from.
    if (!m_bButton) {
        m_MouseLocation = pos;
        return;
    }
    const int dx = pos.x() - m_MouseLocation.x();
    const int dy = pos.y() - m_MouseLocation.y();
    m_MouseLocation = pos;
    if (dx == 0 && dy == 0) return;
    // A drag of 10 pixels at speed 1 amounts to 2 units.
    const float step = 0.2f * m_pInfo->GetSpeed();
    const bool walk = m_pInfo->GetMotion() == CNavInfo::kWalkthrough;
    const bool left = m_bButton == 1;
    // Each event moves along one axis, the one with the larger change, and a tie counts as
    // horizontal. With dx = 6 and dy = -4 the camera turns by 6 pixels' worth and the 4 are
    // dropped.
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
            // The region is computed afresh from the press and release points, not from
            // regionRectangle, which is kept in whole display pixels for drawing.
            QPointF p = regionStartPoint;
            QPointF q = event->position();
            const double W = m_pDisplay->width();
            double H = m_pDisplay->height();
            if (m_pInfo->GetProjection() == CNavInfo::kTwoPointPerspective) {
                int w = 0, h = 0;
                ResolveResolution(w, h);
                const double frameHeight = w > 0 ? roundHalf(W * h / w) : H;
                if (m_pInfo->GetVerticalShift() < 0.0f) {
                    // Height of the strip above the frame. Subtracting it makes y count from the
                    // top of the final picture, and H becomes the frame's height to match.
                    const double up = m_pDisplay->height() - frameHeight;
                    p.ry() -= up;
                    q.ry() -= up;
                }
                H = frameHeight;
            }
            // Fractions are clamped to the picture and y is turned to count from the bottom. On a
            // 400 x 300 display a drag from (100, 60) to (300, 180) gives x from 0.25 to 0.75 and
            // y from 0.4 to 0.8.
            const float x0 = float(std::clamp(p.x() / W, 0.0, 1.0));
            const float x1 = float(std::clamp(q.x() / W, 0.0, 1.0));
            const float y0 = float(1.0 - std::clamp(p.y() / H, 0.0, 1.0));
            const float y1 = float(1.0 - std::clamp(q.y() / H, 0.0, 1.0));
            // Start is kept no greater than stop on both axes, whichever way the user dragged.
            rStartX = std::min(x0, x1);
            rStopX = std::max(x0, x1);
            rStartY = std::min(y0, y1);
            rStopY = std::max(y0, y1);
            m_bDragRegion = 0;
            Draw();
        }
        // Any release ends the pick, also when no drag was started; the former region is then
        // kept.
        finishRegionPick();
        return;
    }
    m_bButton = 0;
    focusDisplay();
}

void NavForm::BeginRegionPick() {
    m_pDisplay->setCursor(Qt::CrossCursor);
    // Tool strip and pages are locked until finishRegionPick, so their controls cannot change the
    // projection or resolution under the drag. The display must exist before this is called.
    toolStrip1->setEnabled(false);
    panel1->setEnabled(false);
    m_bRegion = 1;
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

// ---- background page ----------------------------------------------------------------------------

void NavForm::ResetBgControls() { backgroundPage->Reset(); }

// ---- special effects ----------------------------------------------------------------------------

// ---- tool strip ---------------------------------------------------------------------------------

void NavForm::Raytrace_Click() {
    if (!m_Initialized) return;
    // Takes the focus away from a box that is still being edited, which in Qt ends the edit before
    // the render starts.
    setFocus();
    m_pInfo->m_DisplaySize[0] = m_pDisplay->width();
    m_pInfo->m_DisplaySize[1] = m_pDisplay->height();
    CKyView* view = m_pInfo->m_pNavView;
    if (view) {
        // The same condition as in RegionRectangle, so a region is rendered exactly in the cases
        // where it can be shown.
        if (mainPage->RegionChecked() && m_pInfo->GetProjection() != CNavInfo::kPanorama) {
            view->SetUseRegion(1);
            view->SetRegion(rStartX, rStopX, rStartY, rStopY);
        } else {
            view->SetUseRegion(0);
        }
    }
    const int passes = m_pDoc ? m_pDoc->GetMaxPass() : 0;
    m_pInfo->Render(zem::WindowWrapper::handleOf(this), passes, 0, 1, 1);
    // The region applies to this one call; the view is left rendering whole pictures.
    if (view) view->SetUseRegion(0);
}

void NavForm::GetCurrentView_Click() {
    if (!m_Initialized) return;
    m_pInfo->GetCurrentView();
    // The fetched view may have another projection or shape, so the display is sized before the
    // aspect is passed on and the host redraws.
    SizeDisplay();
    Draw();
    m_pInfo->RedrawDisplay(zem::WindowWrapper::handleOf(m_pDisplay));
    m_pDisplay->update();
    SetControls();
    focusDisplay();
    // The camera now comes from the host's viewport and not from a named view.
    clearViewSelection();
}

void NavForm::SetCurrentView_Click() {
    if (!m_Initialized) return;
    m_pInfo->SetCurrentView();
    focusDisplay();
}

void NavForm::NamedViewList_SelectedIndexChanged() {
    // Index -1 arrives when the selection is cleared and names no view.
    if (m_bIgnore || !m_Initialized || NamedViewList->currentIndex() < 0) return;
    const QString name = NamedViewList->currentText();
    // A view that cannot be loaded leaves display and controls as they are. After a successful
    // load the steps follow those of the first showing.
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
    // The callbacks capture this window, so a target must not be used after the window is gone;
    // the commands that receive one get the window as their second argument.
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
    // repaint() paints at once, where update() waits for the event loop, which a run that holds
    // the UI thread does not return to between frames.
    target.repaint = [this] {
        Draw();
        m_pDisplay->repaint();
    };
    return target;
}

FarmCommand& NavForm::FarmJobs() {
    // Created on first use and given a fresh target on each later one. The finalSize callback
    // needs setting only once, as it asks for the resolution when it is called.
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
        // Goes through FarmJobs() when called, so the farm command is created only if needed and
        // gets the current target. The animation and batch tools do the same.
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
    // Ends an edit in progress before the job reads the settings, as in Raytrace_Click.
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
    // The file dialog of Cloud_Click runs its own event loop, in which this timer still ticks;
    // without the flag a tick would enable the button again during the export.
    if (!m_pDoc || m_bExporting) return;
    const int engine = m_pDoc->Engine();
    Cloud->setEnabled(engine == CKyDoc::kEnginePathTracer || engine == CKyDoc::kEngineHybrid);
}

void NavForm::Cloud_Click() {
    if (!m_Initialized || !m_pDoc) return;
    m_bExporting = true;
    Cloud->setEnabled(false);
    // A file dialog can change the process's current directory, so it is put back whether or not a
    // file was chosen.
    const QString saved = QDir::currentPath();
    const QString path = zem::dialogs().saveFile(this, tr("Cloud Rendering"), QString(), zem::Dialogs::fromPairs(QStringLiteral("ZemModel|*.ZemModel")));
    QDir::setCurrent(saved);
    if (!path.isEmpty()) ExportModel(path);
    m_bExporting = false;
    // Sets the button by the engine at once instead of leaving it off until the next tick.
    timer1_Tick();
}

bool NavForm::ExportModel(const QString& path) {
    // The view is saved first and loaded again after the aspect and output size are set. m_pInfo,
    // m_pHost and m_pDisplay are used without a check, so this needs an initialized window.
    m_pInfo->SaveView(kLastView);
    // Uses the display's real pixels, such as 600 / 800 = 0.75, and not Aspect(); the width is at
    // least 1 to avoid dividing by zero.
    m_pInfo->SetAspect(float(m_pDisplay->height()) / float(std::max(1, m_pDisplay->width())));
    m_pInfo->m_DisplaySize[0] = m_pDisplay->width();
    m_pInfo->m_DisplaySize[1] = m_pDisplay->height();
    int w = 0, h = 0;
    ResolveResolution(w, h);
    m_pInfo->SetOutputSize(w, h);
    m_pInfo->LoadView(kLastView, 1);
    CKyToolkit* toolkit = m_pHost->GetToolkit();
    // Archiving covers both the model update and the preparation and is switched off before the
    // file is written, also when the preparation failed.
    if (toolkit) toolkit->SetArchiving(1);
    if (m_pHost->IsModelChanged()) m_pInfo->UpdateModel();
    const int prepared = m_pHost->PrepareDocument(m_pDoc, nullptr, 0);
    if (toolkit) toolkit->SetArchiving(0);
    CKyModelFiler filer(m_pDoc);
    filer.m_bExport = 1;
    // Write() is not reached when the preparation failed, so nothing is written to the path then.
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
    // Asks with a new dialog until a name is given; cancelling is the only way out without one.
    for (;;) {
        NameForm dialog(this);
        dialog.setWindowTitle(zem::localString(u"View Name", 76));
        for (int i = 0; i < NamedViewList->count(); ++i) dialog.comboBox1->addItem(NamedViewList->itemText(i));
        // No stored name is preselected, so overwriting one takes a deliberate choice.
        dialog.comboBox1->setCurrentIndex(-1);
        if (dialog.exec() != QDialog::Accepted) return;
        name = dialog.Name();
        while (name.endsWith(QChar(u'\0'))) name.chop(1);
        if (!name.isEmpty()) break;
    }
    // When saving fails the list and its selection stay as they were.
    if (!m_pInfo->SaveView(z(name))) return;
    ResetNamedViews();
    // The view just saved is the current one, so it is selected without being loaded again.
    zem::IgnoreGuard guard(m_bIgnore);
    NamedViewList->setCurrentIndex(NamedViewList->findText(name));
}
