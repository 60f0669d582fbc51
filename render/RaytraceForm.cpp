/*
 * Runs the window in which a view is rendered, watched, adjusted and saved. showEvent takes the
 * view set by the caller and either starts a render or shows the image the view already has.
 * StartRendering prepares the document and hands the view to the host; from then on a timer shows
 * the progress and carries out a stop marked in m_Kill. ShowEndState sums up how a render ended,
 * and closing the window stops the renderer and leaves the result in the view. Display mode, zoom,
 * offset and tone live in the view, so the controls write there and have rtDisplay repainted.
 */
#include "RaytraceForm.h"

#include "CRaytraceView.h"
#include "CWriteNativeFileProgress.h"
#include "DenoiseDisplayOption.h"
#include "FalseColourLegend.h"
#include "LuminanceHistogramView.h"
#include "ProgressForm.h"
#include "RTDisplay.h"
#include "RenderImageWriter.h"
#include "StopMessage.h"

#include "host/CCPServices.h"
#include "host/FormPtr.h"
#include "lighting/ChannelForm.h"
#include "shell/AboutForm.h"
#include "shell/ControlKinds.h"
#include "shell/Dialogs.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/StringCatalog.h"
#include "shell/ToolstripColors.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKySun.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

ZEM_REGISTER_WINDOW(RaytraceForm);

namespace {

// Takes the English wording together with the id of the text. One word can stand under several
// ids, as "On" does under 99, 106 and 108, so a new use needs the id of its place and not just the
// same word.
QString str(const char16_t* english, int id) { return zem::localString(english, id); }

// Clears the lowest bit, so an odd size drops by one: 865 becomes 864, and 864 stays.
int evenDown(int v) { return v & ~1; }

QIcon magnifier(bool plus) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(50, 70, 100), 1.6));
    p.setBrush(QColor(220, 232, 245));
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
    p.drawLine(QPointF(4, 6), QPointF(8, 6));
    if (plus) p.drawLine(QPointF(6, 4), QPointF(6, 8));
    return QIcon(pixmap);
}

QLabel* factLabel(QWidget* parent, const char* name, const QString& text = QString()) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

RaytraceForm::RaytraceForm(QWidget* owner) : QDialog(owner) {
    // PassEnded and UpdateLuminanceViews take their times from this clock, so it has to run before
    // the first of them is called.
    m_Clock.start();
    setObjectName(QStringLiteral("RaytraceForm"));
    setWindowTitle(tr("Rendering"));
    setSizeGripEnabled(true);
    resize(900, 620);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolStrip1 = new QToolBar(this);
    toolStrip1->setObjectName(QStringLiteral("toolStrip1"));
    toolStrip1->setIconSize(QSize(16, 16));
    ToolstripColors::Install(toolStrip1);
    QStyle* s = style();
    startRendering = toolStrip1->addAction(s->standardIcon(QStyle::SP_BrowserReload), tr("Restart Rendering"));
    startRendering->setObjectName(QStringLiteral("startRendering"));
    stopButton = toolStrip1->addAction(s->standardIcon(QStyle::SP_MediaPause), tr("Stop Rendering"));
    stopButton->setObjectName(QStringLiteral("stopButton"));
    Continue = toolStrip1->addAction(s->standardIcon(QStyle::SP_MediaPlay), tr("Continue Rendering"));
    Continue->setObjectName(QStringLiteral("Continue"));
    // There is nothing to continue yet; showEvent and EnableContinue switch it on when a render
    // stands at the end of a pass.
    Continue->setEnabled(false);
    toolStrip1->addSeparator();
    saveRendering = toolStrip1->addAction(s->standardIcon(QStyle::SP_DialogSaveButton), tr("Save Rendering"));
    saveRendering->setObjectName(QStringLiteral("saveRendering"));
    zoomIn = toolStrip1->addAction(magnifier(true), tr("Zoom In"));
    zoomIn->setObjectName(QStringLiteral("zoomIn"));
    zoomOut = toolStrip1->addAction(magnifier(false), tr("Zoom Out"));
    zoomOut->setObjectName(QStringLiteral("zoomOut"));
    Magnification = factLabel(toolStrip1, "Magnification", QStringLiteral("1.000"));
    Magnification->setMinimumWidth(48);
    {
        // The toolbar keeps its light colours on any theme, and so its text stays dark.
        QPalette dark = Magnification->palette();
        dark.setColor(QPalette::WindowText, QColor(20, 20, 20));
        Magnification->setPalette(dark);
    }
    Magnification->setAlignment(Qt::AlignCenter);
    toolStrip1->addWidget(Magnification);
    for (QAction* a : {startRendering, stopButton, Continue, saveRendering, zoomIn, zoomOut}) a->setToolTip(a->text());

    auto* spacer = new QWidget(toolStrip1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolStrip1->addWidget(spacer);
    toolStripDropDownButton1 = new QToolButton(toolStrip1);
    toolStripDropDownButton1->setObjectName(QStringLiteral("toolStripDropDownButton1"));
    toolStripDropDownButton1->setIcon(s->standardIcon(QStyle::SP_MessageBoxQuestion));
    toolStripDropDownButton1->setToolTip(tr("Help"));
    toolStripDropDownButton1->setPopupMode(QToolButton::InstantPopup);
    auto* helpMenu = new QMenu(toolStripDropDownButton1);
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    aboutNToolStripMenuItem = helpMenu->addAction(tr("About Solvane Zem..."));
    aboutNToolStripMenuItem->setObjectName(QStringLiteral("aboutNToolStripMenuItem"));
    toolStripDropDownButton1->setMenu(helpMenu);
    toolStrip1->addWidget(toolStripDropDownButton1);
    layout->addWidget(toolStrip1);

    auto* middle = new QHBoxLayout();
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    layout->addLayout(middle, 1);

    infoBox = new QWidget(this);
    infoBox->setObjectName(QStringLiteral("infoBox"));
    infoBox->setAutoFillBackground(true);
    // The statistics stand out as a page of their own: the theme's colours for text on a page
    // (white and black on a light desktop, their dark counterparts on a dark one).
    QPalette page = infoBox->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        page.setColor(group, QPalette::Window, page.color(group, QPalette::Base));
        page.setColor(group, QPalette::WindowText, page.color(group, QPalette::Text));
    }
    infoBox->setPalette(page);
    infoBox->setFixedWidth(232);
    auto* grid = new QGridLayout(infoBox);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setVerticalSpacing(3);
    // The next free grid row, shared by the helpers below. Whoever fills a row moves it on, so the
    // order of the calls is the order in the panel.
    int row = 0;
    auto heading = [&](const char* name, const QString& text) {
        auto* h = factLabel(infoBox, name, text);
        QFont f = h->font();
        f.setBold(true);
        h->setFont(f);
        grid->addWidget(h, row++, 0, 1, 2);
    };
    // Caption and value share one row, so row moves on only with the second widget. The value
    // label is returned for the methods that write the figures.
    auto fact = [&](const char* captionName, const QString& caption, const char* name, const QString& initial = {}) {
        grid->addWidget(factLabel(infoBox, captionName, caption), row, 0);
        QLabel* value = factLabel(infoBox, name, initial);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(value, row++, 1);
        return value;
    };
    heading("progressHeading", tr("Progress"));
    StatusText = factLabel(infoBox, "StatusText");
    StatusText->setWordWrap(true);
    QFont endFont = StatusText->font();
    endFont.setBold(true);
    StatusText->setFont(endFont);
    // Stays hidden until ShowEndState fills it; StartRendering and Continue_Click clear and hide
    // it again.
    StatusText->hide();
    grid->addWidget(StatusText, row++, 0, 1, 2);
    Pass = fact("passCaption", tr("Pass"), "Pass", QStringLiteral("0"));
    ElapsedTime = fact("elapsedCaption", tr("Elapsed"), "ElapsedTime", QStringLiteral("00:00:00"));
    RaysPerSecond = fact("raysCaption", tr("Rays/s"), "RaysPerSecond", QStringLiteral("0"));
    PixelsPerSecond = fact("pixelsCaption", tr("Pixels/s"), "PixelsPerSecond", QStringLiteral("0"));
    TimeLeft = fact("timeLeftCaption", tr("Time Left"), "TimeLeft", QStringLiteral("-"));
    heading("generalHeading", tr("General"));
    Resolution = fact("resolutionCaption", tr("Resolution"), "Resolution");
    Faces = fact("facesCaption", tr("Faces"), "Faces");
    ApparentFaces = fact("apparentCaption", tr("Apparent Faces"), "ApparentFaces");
    heading("lightingHeading", tr("Lighting"));
    Preset = fact("presetCaption", tr("Preset"), "Preset");
    Sun = fact("sunCaption", tr("Sun"), "Sun");
    Sky = fact("skyCaption", tr("Sky"), "Sky");
    Lights = fact("lightsCaption", tr("Lights"), "Lights");
    Indirect = fact("indirectCaption", tr("Indirect"), "Indirect");
    Ambient = fact("ambientCaption", tr("Ambient"), "Ambient");
    Studio = fact("studioCaption", tr("Studio Brightness"), "Studio");
    heading("backgroundHeading", tr("Background"));
    Visible = fact("visibleCaption", tr("Visible"), "Visible");
    Reflected = fact("reflectedCaption", tr("Reflected"), "Reflected");
    Refracted = fact("refractedCaption", tr("Refracted"), "Refracted");
    heading("toneHeading", tr("Tone"));
    auto toneBox = [&](const char* name, const QString& label, double lo, double hi) {
        grid->addWidget(factLabel(infoBox, (QByteArray(name) + "Label").constData(), label), row, 0);
        auto* box = new zem::NumberBox(infoBox);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(lo, hi);
        box->setSingleStep(0.01);
        box->setDecimals(2);
        box->setFixedWidth(72);
        grid->addWidget(box, row++, 1, Qt::AlignRight);
        // valueChanged also fires when code sets a value, which is why showEvent fills the boxes
        // under m_bIgnore.
        connect(box, &zem::NumberBox::valueChanged, this, [this, box] { toneChanged(box); });
        return box;
    };
    Brightness = toneBox("Brightness", tr("Brightness"), -1, 1);
    Burn = toneBox("Burn", tr("Burn"), -1, 1);
    Saturation = toneBox("Saturation", tr("Saturation"), 0, 3);
    Saturation->setValue(1.0);
    Channels = new QToolButton(infoBox);
    Channels->setObjectName(QStringLiteral("Channels"));
    Channels->setText(tr("Channels..."));
    grid->addWidget(Channels, row++, 0, 1, 2);
    heading("displayHeading", tr("Display"));
    DisplayOption = new QComboBox(infoBox);
    DisplayOption->setObjectName(QStringLiteral("DisplayOption"));
    // Each entry carries its display mode as item data. The choice is read back and looked up
    // through that data, so the entries may be reordered without touching other code.
    for (const DisplayChoice& choice : displayChoices()) DisplayOption->addItem(choice.label, choice.mode);
    // The box takes the panel's width; the longest choices (the denoised false colours in
    // German) need not widen the panel, their list shows them whole.
    DisplayOption->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    DisplayOption->setMinimumContentsLength(16);
    grid->addWidget(DisplayOption, row++, 0, 1, 2);
    Histogram = new LuminanceHistogramView(infoBox);
    // Never squeezed below its size: lower, its scale's figures are cut off.
    Histogram->setMinimumHeight(Histogram->sizeHint().height());
    grid->addWidget(Histogram, row++, 0, 1, 2);
    Legend = new FalseColourLegend(infoBox);
    {
        // The legend's room stays taken while it is hidden: showing the false colours must not
        // grow the panel, and with it the window and the display the image is placed in.
        QSizePolicy keep = Legend->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        Legend->setSizePolicy(keep);
    }
    Legend->hide();
    grid->addWidget(Legend, row++, 0, 1, 2);
    // The empty row below the last widget takes up spare height, so the rows above stay together
    // at the top.
    grid->setRowStretch(row, 1);
    middle->addWidget(infoBox);

    displayPlaceholder = new QWidget(this);
    displayPlaceholder->setObjectName(QStringLiteral("displayPlaceholder"));
    displayPlaceholder->hide();
    rtDisplay = new KyDisplayForm::RTDisplay(this);
    rtDisplay->setCursor(Qt::CrossCursor);
    // Without tracking, Qt reports moves only while a button is held, and the pixel and colour
    // read-out would stand still as the mouse passes over the image.
    rtDisplay->setMouseTracking(true);
    rtDisplay->setContextMenuPolicy(Qt::CustomContextMenu);
    rtDisplay->setMinimumSize(160, 120);
    // The form handles the display's mouse events itself, in eventFilter.
    rtDisplay->installEventFilter(this);
    middle->addWidget(rtDisplay, 1);

    contextMenuStrip1 = new QMenu(this);
    contextMenuStrip1->setObjectName(QStringLiteral("contextMenuStrip1"));
    showAlphaChannel = contextMenuStrip1->addAction(tr("Show Alpha Channel"));
    showAlphaChannel->setObjectName(QStringLiteral("showAlphaChannel"));
    showAlphaChannel->setCheckable(true);
    connect(rtDisplay, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { contextMenuStrip1->popup(rtDisplay->mapToGlobal(at)); });
    // The mark is read from the view at each opening, so it is right even when the mode was set by
    // other means than this menu.
    connect(contextMenuStrip1, &QMenu::aboutToShow, this,
            [this] { showAlphaChannel->setChecked(m_pView && m_pView->DisplayMode() == 1); });
    connect(showAlphaChannel, &QAction::triggered, this, [this](bool checked) { SetDisplayMode(checked ? 1 : 0); });
    // activated fires only for a choice made by the user, so the setCurrentIndex in SetDisplayMode
    // does not lead back here.
    connect(DisplayOption, &QComboBox::activated, this,
            [this](int index) { SetDisplayMode(DisplayOption->itemData(index).toInt()); });
    // Needs contextMenuStrip1 to exist, and comes after showAlphaChannel so that its entry stands
    // below that one.
    zem::addDenoiseDisplayOption(*this);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("statusStrip1"));
    status->setSizeGripEnabled(false);
    auto statusLabel = [status](const char* name, const QString& text, int width) {
        QLabel* l = factLabel(status, name, text);
        // A width of 0 leaves the label at its natural width. The figures get a least width, so
        // that their neighbours shift less as the number of digits changes.
        if (width) l->setMinimumWidth(width);
        status->addWidget(l);
        return l;
    };
    statusLabel("pixelCaption", tr("Pixel:"), 0);
    pixelX = statusLabel("pixelX", QString(), 44);
    pixelY = statusLabel("pixelY", QString(), 44);
    statusLabel("colorCaption", tr("Color: "), 0);
    colorR = statusLabel("colorR", QString(), 30);
    colorG = statusLabel("colorG", QString(), 30);
    colorB = statusLabel("colorB", QString(), 30);
    colorA = statusLabel("colorA", QString(), 30);
    statusLabel("valueCaption", tr("Value: "), 0);
    valueR = statusLabel("valueR", QString(), 60);
    valueG = statusLabel("valueG", QString(), 60);
    valueB = statusLabel("valueB", QString(), 60);
    // The production run a frame belongs to ("Sun Study: frame 12 of 145").
    runProgress = factLabel(status, "runProgress", QString());
    status->addPermanentWidget(runProgress);
    runProgress->hide();
    layout->addWidget(status);

    // Texts the window composes while it runs, translated with the window.
    auto phrase = [this](const char* name, const QString& text) {
        // A hidden label serves as storage: it is translated like any visible one, and later code
        // takes its text and fills in the numbers.
        QLabel* l = factLabel(this, name, text);
        l->hide();
        return l;
    };
    finishedPhrase = phrase("finishedPhrase", tr("Finished: %1 passes in %2"));
    stoppedPhrase = phrase("stoppedPhrase", tr("Stopped after pass %1"));
    failedPhrase = phrase("failedPhrase", tr("Rendering failed"));
    sharedNamesPhrase =
        phrase("sharedNamesPhrase", tr("Some lighting channels share a name; their layers in the image are named %1."));
    histogramPhrase = phrase("histogramPhrase", tr("Luminance %1 to %2 cd/m², mean %3 cd/m²"));

    timer1 = new QTimer(this);
    timer1->setObjectName(QStringLiteral("timer1"));
    // A stop marked in m_Kill is noticed at the next tick, so about half a second later at most
    // while the UI thread is free.
    timer1->setInterval(500);
    connect(timer1, &QTimer::timeout, this, &RaytraceForm::timer1_Tick);

    connect(startRendering, &QAction::triggered, this, &RaytraceForm::StartRendering);
    connect(stopButton, &QAction::triggered, this, &RaytraceForm::stopButton_Click);
    connect(Continue, &QAction::triggered, this, &RaytraceForm::Continue_Click);
    connect(saveRendering, &QAction::triggered, this, &RaytraceForm::saveRendering_Click);
    connect(zoomIn, &QAction::triggered, this, &RaytraceForm::zoomIn_Click);
    connect(zoomOut, &QAction::triggered, this, &RaytraceForm::zoomOut_Click);
    connect(Channels, &QToolButton::clicked, this, &RaytraceForm::Channels_Click);
    connect(aboutNToolStripMenuItem, &QAction::triggered, this, [this] {
        AboutForm about(m_pHost, this);
        about.exec();
    });
    // Texts the window writes while it runs are not translated.
    for (QLabel* l : {Magnification, Pass, ElapsedTime, RaysPerSecond, PixelsPerSecond, TimeLeft, StatusText, Resolution, Faces,
                      ApparentFaces, Preset, Sun, Sky, Lights, Indirect, Ambient, Studio, Visible, Reflected,
                      Refracted, pixelX, pixelY, colorR, colorG, colorB, colorA, valueR, valueG, valueB})
        zem::keepText(l);
    // The order matters: the widgets exist by now, and keepText has marked the labels whose texts
    // are written at run time.
    WinFormsLocalizer::LocalizeForm(this);
    // The panel keeps room for the end state (two lines: the German phrases wrap), so a render
    // that stops does not grow the window or squeeze the panel; until then the room lies below.
    const QFontMetrics endLines(StatusText->font());
    // Measured after the translation, because translated texts can need more height. StatusText is
    // hidden here and a layout leaves hidden widgets out of its minimum size, so its two lines and
    // one row gap are added by hand.
    infoBox->setMinimumHeight(grid->minimumSize().height() + 2 * endLines.lineSpacing() + grid->verticalSpacing());
}

// Stops the timer and a running render before the widgets go, and takes the view away from the
// display so that it is not painted from during the teardown. The view itself is not deleted here.
RaytraceForm::~RaytraceForm() {
    timer1->stop();
    if (m_pView && m_pView->IsRaytracing()) m_pView->StopRaytracing();
    if (m_pView) rtDisplay->m_pView = nullptr;
}

// The size comes from the first case that applies: fixed pixels, page size times density, a
// panorama twice as wide as high, or a total pixel count shared out in the viewport's proportions.
// Only the last two, and a size cut by the cap, are rounded down to even numbers. Width and height
// stay 0 if the view supplies nothing usable.
void RaytraceForm::ImageSize(const CRaytraceView& view, bool limit, int& width, int& height) {
    width = height = 0;
    if (view.ResolutionType() == CKyView::kResolutionPixels) {
        view.PixelRes(width, height);
    } else if (view.ResolutionType() == CKyView::kResolutionPrint) {
        float pw = 0, ph = 0;
        view.PageSize(pw, ph);
        // Adding 0.5 before the cast rounds to the nearest pixel: a page side of 8.5 at density
        // 300 gives 2550.
        width = static_cast<int>(pw * static_cast<float>(view.Density()) + 0.5f);
        height = static_cast<int>(ph * static_cast<float>(view.Density()) + 0.5f);
    } else if (view.Projection() == 5) {
        width = evenDown(view.PanoramaWidth());
        // Half of an even width can be odd, so it is rounded again: 4098 gives 2049 and then 2048.
        height = evenDown(width / 2);
    } else {
        double vw = view.m_ViewportWidth, vh = view.m_ViewportHeight;
        // A viewport width of -1 means that none was set, and the last known size is used instead.
        if (view.m_ViewportWidth == -1) {
            vw = view.m_LastWidth;
            vh = view.m_LastHeight;
        }
        // Without a usable size the image is 4 to 3. The test also keeps a zero width out of the
        // division.
        const double aspect = (vw > 0 && vh > 0) ? vh / vw : 0.75;
        // From width * height = total and height = width * aspect follows width = sqrt(total /
        // aspect). One million pixels at 0.75 give 1154.7, cut to 1154, and a height of 865.5, cut
        // to 864, so the image stays within the total.
        width = evenDown(static_cast<int>(std::sqrt(static_cast<double>(view.TotalPixels()) / aspect)));
        height = evenDown(static_cast<int>(width * aspect));
    }
    // The product is formed in double because two large int sides could overflow. An image of
    // 10000 x 10000 is over the cap and becomes 6928 x 6928, with its proportions kept.
    if (limit && static_cast<double>(width) * height > 48000000.0 && width > 0) {
        const double aspect = static_cast<double>(height) / width;
        width = evenDown(static_cast<int>(std::sqrt(48000000.0 / aspect)));
        height = evenDown(static_cast<int>(width * aspect));
    }
}

// Index 0 shows the pause icon, any other the stop icon. Icon and tip change together because the
// button's first click asks for a stop after the pass and its second stops at once.
void RaytraceForm::setStopImage(int index, const QString& tip) {
    stopButton->setIcon(style()->standardIcon(index == 0 ? QStyle::SP_MediaPause : QStyle::SP_MediaStop));
    stopButton->setToolTip(tip);
}

// Does the work that depends on the view, which the caller must have set before showing the
// window, as well as m_pHost if it is to render. Without a view only the plain show takes place.
void RaytraceForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_pView) return;
    // Still true if the window was closed before. Left so, StopRendering would no longer close a
    // production frame's window and its Stop button would do nothing.
    m_bClosing = false;
    m_pDoc = m_pHost ? m_pHost->GetDoc() : m_pView->Doc();
    if (m_Modeless && m_pHost) {
        // The 1 given here is the same number that closeEvent passes to FormClosed when the window
        // goes.
        auto* holder = new CGenericFormPtr(this);
        m_pHost->RegisterForm(1, holder, m_pView);
    }
    setStopImage(0, str(u"Pause", 123));
    rtDisplay->m_pView = m_pView;
    showMagnification();

    int w = 0, h = 0;
    // The size is capped here; a render works it out again in StartRendering, without the cap.
    ImageSize(*m_pView, true, w, h);
    // An image the window only shows keeps its own size: its pixels are read and saved at it.
    const bool showOnly = m_pView->m_StopAtPass == -1 && m_pView->RaytraceImageExists();
    if (w > 0 && h > 0 && !showOnly) m_pView->SetResolution(w, h);

    // A limit of -1 only shows the image the view holds. Pass and time are then taken from the
    // view, and Continue is offered only if the view's last pass was completed.
    if (m_pView->m_StopAtPass != -1) {
        StartRendering();
    } else {
        m_Pass = m_pView->Pass();
        m_Elapsed = m_pView->Elapsed();
        WriteProgress();
        stopButton->setEnabled(false);
        Continue->setEnabled(m_pView->m_bPassComplete == 1);
        m_pView->Resolution(w, h);
        FitToImage(w, h);
    }
    {
        // Filling one box must not write the others' old values into the view.
        zem::IgnoreGuard ignore(m_bIgnore);
        Brightness->setValue(static_cast<double>(m_pView->Brightness()));
        Burn->setValue(static_cast<double>(m_pView->Burn()));
        Saturation->setValue(static_cast<double>(m_pView->Saturation()));
    }
    saveRendering->setEnabled(m_pView->RaytraceImageExists() && !m_pView->m_bViewOnly);
    for (zem::NumberBox* box : {Brightness, Burn, Saturation}) box->setEnabled(!m_pView->m_bViewOnly);
    Channels->setEnabled((m_pDoc && m_pDoc->NumLightingChannels() > 1) ||
                         (m_pView->BackgroundOverride() && m_pView->BgType() == 1));
    // Passing the view's own state back in brings the box, the menu mark and the legend into line
    // with it.
    SetDisplayMode(CurrentDisplayChoice());
    UpdateLuminanceViews();
}

// Clears what an earlier render left behind, has the host prepare the document, settles image size
// and eye point, and then starts the renderer. A failure after the buttons have changed goes
// through StopRendering, which puts them back. If m_Kill is set, the stop is already under way and
// the method just leaves.
void RaytraceForm::StartRendering() {
    if (!m_pView) return;
    // Elapsed counts milliseconds, so the question comes only for an unsaved render of more than
    // 20 minutes. Cancel is the default answer and leaves that render as it is.
    if (!m_pView->m_bSaved && m_pView->Elapsed() > 1200000) {
        const auto answer = zem::dialogs().message(
            this, QMessageBox::Warning, str(u"Overwrite Warning", 246), str(u"Save Current Rendering Before Proceeding", 245),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) return;
        if (answer == QMessageBox::Yes) saveRendering_Click();
    }
    // Every stop state of an earlier render goes: a request that arrived after its last pass end
    // must not halt this one.
    HideStopMsg();
    m_pView->m_bStopAfterPass = 0;
    setStopImage(0, str(u"Pause", 123));
    StatusText->clear();
    StatusText->hide();
    m_Kill = 0;
    m_pView->m_bPassComplete = 0;
    stopButton->setEnabled(true);
    startRendering->setEnabled(false);
    Continue->setEnabled(false);
    // Set before the preparation, because stopButton_Click accepts a stop as soon as m_Started is
    // set, even though the renderer is not running yet.
    m_Started = 1;
    timer1->start();
    if (!m_pHost || !m_pHost->PrepareDocument(m_pDoc, m_pView, 0)) {
        StopRendering();
        return;
    }
    showTitle(str(u"Preparing Rendering", 93));
    if (m_pDoc) {
        m_pDoc->LoadAllMaterials();
        m_pDoc->Sun()->Init();
    }
    // Stopped while the document was being prepared: nothing starts.
    if (m_Kill) return;
    int w = 0, h = 0;
    if (m_pView->Projection() != 5 && m_pView->ResolutionType() != CKyView::kResolutionPixels &&
        m_pView->ResolutionType() != CKyView::kResolutionPrint) {
        m_pView->m_LastWidth = m_pView->m_ViewportWidth;
        m_pView->m_LastHeight = m_pView->m_ViewportHeight;
    }
    // The final size, without the cap. It goes to the view first, so that the facts written below
    // show the new resolution.
    ImageSize(*m_pView, false, w, h);
    if (w > 0 && h > 0) m_pView->SetResolution(w, h);
    FitToImage(w, h);
    if (m_pView->Projection() == 4 && m_pDoc) {
        float lo[3], hi[3], eye[3], dir[3];
        if (m_pDoc->Extents(lo, hi)) {
            m_pView->EyePoint(eye);
            m_pView->ViewDirection(dir);
            // A negative d moves the eye backwards along the view direction. If the call returns
            // -5 and the direction has length 1, d is -5.001: the eye goes back by 5.001 and an
            // eye distance of 20 grows to 25.001, so the point looked at stays in place. The extra
            // 0.001 moves the eye a little even when the call returns 0. An eye distance of -1 is
            // left alone.
            const float d = CKyView::BackEyepointOutOfModel(eye, dir, lo, hi) - 0.001f;
            if (d < 0.0f) {
                for (int i = 0; i < 3; ++i) eye[i] += d * dir[i];
                m_pView->SetEyePoint(eye);
                if (m_pView->EyeDistance() != -1.0f) m_pView->SetEyeDistance(m_pView->EyeDistance() - d);
            }
        }
    }
    WriteSceneFacts();
    if (m_pHost->StartRender(m_pView, 200000)) return;
    // The timer and the buttons return to rest before the message appears. Without a reason from
    // the view no message is shown.
    StopRendering();
    // Refused before anything was allocated: an image larger than this machine holds.
    const std::string why = m_pView->LastRenderError();
    if (!why.empty())
        zem::dialogs().message(this, QMessageBox::Warning, windowTitle(),
                               zem::localString(254).arg(QString::fromStdString(why)), QMessageBox::Ok, QMessageBox::Ok);
}

// Ends the render and puts the buttons into their resting state. It is also called when nothing
// has started, as after a failed preparation. m_Kill stays 1 until the next start or continuation.
void RaytraceForm::StopRendering() {
    if (m_pView) m_pView->m_bStopAfterPass = 0;
    timer1->stop();
    m_Kill = 1;
    if (m_pView) m_pView->StopRaytracing();
    stopButton->setEnabled(false);
    startRendering->setEnabled(true);
    m_Started = 0;
    // A frame with a pass limit that may not be continued closes its own window. The m_bClosing
    // test keeps it from closing a window whose closeEvent has already begun.
    if (m_pView && m_pView->m_StopAtPass > 0 && !m_pView->m_bAllowContinue && !m_bClosing) close();
}

// Puts the window into the paused state, with Continue and Restart offered and Stop not. Unlike
// StopRendering it does not call StopRaytracing, and it leaves m_Kill and m_Started as they are.
void RaytraceForm::EnableContinue() {
    Continue->setEnabled(true);
    stopButton->setEnabled(false);
    startRendering->setEnabled(true);
    setStopImage(0, str(u"Pause", 90));
    timer1->stop();
    ShowEndState();
}

const std::vector<RaytraceForm::DisplayChoice>& RaytraceForm::displayChoices() {
    // What the display can show; the view's display mode of each.
    static const std::vector<DisplayChoice> choices = {
        {CKyView::kDisplayImage, tr("Image")},
        {CKyView::kDisplayAlpha, tr("Alpha Channel")},
        {CKyView::kDisplayFalseColour, tr("False Colour (cd/m²)")},
        {kDisplayDenoised, tr("Denoised Image")},
        {kDisplayDenoisedFalseColour, tr("Denoised False Colour")},
    };
    return choices;
}

// The way back from the view's two settings to one entry of displayChoices. While the view
// denoises, every mode but false colour counts as the denoised image.
int RaytraceForm::CurrentDisplayChoice() const {
    if (!m_pView) return CKyView::kDisplayImage;
    if (!m_pView->Denoise()) return m_pView->DisplayMode();
    return m_pView->DisplayMode() == CKyView::kDisplayFalseColour ? kDisplayDenoisedFalseColour : kDisplayDenoised;
}

// The display box, the menu entries and showEvent all come through here, which keeps them in
// agreement. Denoised false colour, for example, becomes the view's false-colour mode with Denoise
// at 1; the two denoised choice numbers themselves are not passed to the view. Choosing the alpha
// channel switches denoising off.
void RaytraceForm::SetDisplayMode(int mode) {
    if (!m_pView) return;
    // The denoised choices are the view's image and false-colour displays with its denoised
    // image shown instead of the rendered one.
    const bool denoised = mode == kDisplayDenoised || mode == kDisplayDenoisedFalseColour;
    const bool falseColour = mode == CKyView::kDisplayFalseColour || mode == kDisplayDenoisedFalseColour;
    const bool denoiseChanged = (m_pView->Denoise() != 0) != denoised;
    m_pView->SetDisplayMode(falseColour ? CKyView::kDisplayFalseColour : denoised ? CKyView::kDisplayImage : mode);
    // Called only on a real change; the same flag decides below whether the histogram has to be
    // counted again.
    if (denoiseChanged) m_pView->SetDenoise(denoised ? 1 : 0);
    const int index = DisplayOption->findData(mode);
    if (index >= 0) DisplayOption->setCurrentIndex(index);
    showAlphaChannel->setChecked(mode == CKyView::kDisplayAlpha);
    Legend->setVisible(falseColour);
    // The histogram and the false colours count the image now shown.
    if (falseColour || denoiseChanged) UpdateLuminanceViews();
    rtDisplay->update();
}

void RaytraceForm::PassEnded() {
    // Quick passes follow each other faster than the views are worth redoing: they take at most
    // a small share of the time (the end state brings them up to date).
    if (m_LuminancePacing.due(static_cast<double>(m_Clock.nsecsElapsed()) * 1e-9)) UpdateLuminanceViews();
}

// Counts the image once and derives the false-colour range, the legend and the bars from that one
// result, so that the three agree. Start and end times go to m_LuminancePacing, on which PassEnded
// bases its decision about the next update.
void RaytraceForm::UpdateLuminanceViews() {
    if (!m_pView || !m_pView->RaytraceImageExists()) return;
    const double start = static_cast<double>(m_Clock.nsecsElapsed()) * 1e-9;
    kycore::LuminanceHistogram histogram = m_pView->LuminanceHistogram(kHistogramBins);
    // The false colours span the histogram's decades, and the legend says so.
    m_pView->SetFalseColourRange(histogram.low, histogram.high);
    Legend->setRange(histogram.low, histogram.high);
    // Moved away last: low and high have been read above, and the local histogram must not be used
    // after this line.
    Histogram->setHistogram(std::move(histogram), histogramPhrase->text());
    // repaint draws at once where update would only queue the drawing, so the time handed to the
    // pacing below includes it.
    if (m_pView->DisplayMode() == CKyView::kDisplayFalseColour) rtDisplay->repaint();
    m_LuminancePacing.ran(start, static_cast<double>(m_Clock.nsecsElapsed()) * 1e-9);
}

// Chooses between three endings, with failure tested first so that it wins over a reached limit.
// With a limit of 50, pass 50 reads as finished and pass 30 as "Stopped after pass 30"; without a
// limit an unfailed render always reads as stopped.
void RaytraceForm::ShowEndState() {
    if (!m_pView) return;
    // The last figures of the render, then its end.
    if (m_Pass > 0) WriteProgress();
    const int limit = m_pView->m_StopAtPass;
    if (m_pView->m_Result == -1) {
        StatusText->setText(failedPhrase->text());
        showTitle(StatusText->text());
    } else if (limit > 0 && m_pView->Pass() >= limit) {
        ShowFinished();
    } else {
        StatusText->setText(stoppedPhrase->text().arg(m_pView->Pass()));
        showTitle(StatusText->text());
    }
    StatusText->setVisible(!StatusText->text().isEmpty());
    saveRendering->setEnabled(m_pView->RaytraceImageExists() && !m_pView->m_bViewOnly);
    UpdateLuminanceViews();
}

// May be called at any time, as nothing happens without a message. Clearing the pointer lets the
// next stop request open a new one, and deleteLater frees the old one only once control is back in
// the event loop.
void RaytraceForm::HideStopMsg() {
    if (!stopMsg) return;
    stopMsg->close();
    stopMsg->deleteLater();
    stopMsg = nullptr;
}

// Puts the production run before the state, as in "Sun Study: frame 12 of 145 - Rendering Pass
// 3(120)", and repeats the run in the status bar. Without a run the title is the state alone and
// the status label is hidden.
void RaytraceForm::showTitle(const QString& state) {
    const QString run = m_pView ? m_pView->m_RunProgress : QString();
    setWindowTitle(run.isEmpty() ? state : run + QStringLiteral(" - ") + state);
    runProgress->setText(run);
    runProgress->setVisible(!run.isEmpty());
}

// Stops in two stages. The first click asks for a stop at the end of the pass and turns the button
// into an immediate stop; a second click before then cuts the render off. A production frame skips
// the first stage.
void RaytraceForm::stopButton_Click() {
    if (!m_pView) return;
    // A production frame has nothing to continue: Stop ends it (and the run it belongs to) at
    // once, while the model is still being prepared too. The frame counts as not finished.
    if (m_pView->m_StopAtPass > 0 && !m_pView->m_bAllowContinue) {
        if (m_bClosing) return;
        HideStopMsg();
        m_pView->StopRaytracing();
        // Replaces whatever result was there, even that of a completed pass. closeEvent changes
        // only a result of 0, so this value is the one that remains after StopRendering has closed
        // the window.
        m_pView->m_Result = 1;
        StopRendering();
        return;
    }
    // The flag is still set from the first click, so this is the second one. The pass is cut off
    // in the middle, which is why Continue is disabled. StopRendering clears the flag for the next
    // render.
    if (m_pView->m_bStopAfterPass) {
        HideStopMsg();
        StopRendering();
        Continue->setEnabled(false);
        setStopImage(0, str(u"Pause", 91));
        ShowEndState();
        return;
    }
    // A stop the pass end has already carried out (its queued actions not yet run) needs no
    // second message: the timer finishes it.
    if (m_Kill) return;
    // IsRaytracing alone would miss the preparation, during which only m_Started is set. The
    // stopMsg test prevents a second message over the first.
    if ((m_pView->IsRaytracing() || m_Started) && !stopMsg) {
        stopMsg = new StopMessage(this);
        stopMsg->move(mapToGlobal(rect().center()) - QPoint(stopMsg->width() / 2, stopMsg->height() / 2));
        stopMsg->show();
        // Only a request: the render goes on until its pass is complete, so that it can be
        // continued from there.
        m_pView->m_bStopAfterPass = 1;
        setStopImage(1, str(u"Stop", 92));
    }
}

// Resumes the render from its last pass. The buttons, the timer and m_Kill change only if the view
// really resumes; otherwise the window stays in its paused state.
void RaytraceForm::Continue_Click() {
    if (!m_pView) return;
    WriteSceneFacts();
    // A limit that has been reached is dropped, as it would otherwise still count as reached.
    // After pass 50 of 50 the render goes on without a limit, while at pass 30 of 50 the limit
    // stays.
    if (m_pView->m_StopAtPass > 0 && m_pView->CurrentPass() >= m_pView->m_StopAtPass) m_pView->m_StopAtPass = 0;
    // A stop asked for in the run before does not carry over into this one.
    HideStopMsg();
    m_pView->m_bStopAfterPass = 0;
    if (m_pView->ResumeRaytracing()) {
        setStopImage(0, str(u"Pause", 123));
        StatusText->clear();
        StatusText->hide();
        Continue->setEnabled(false);
        startRendering->setEnabled(false);
        stopButton->setEnabled(true);
        m_Kill = 0;
        m_Started = 1;
        timer1->start();
    }
}

// Finishes a stop here, on the UI thread, when m_Kill has been set. StopRendering also stops this
// timer, so the end state is shown once for each stop.
void RaytraceForm::timer1_Tick() {
    if (m_Kill) {
        StopRendering();
        ShowEndState();
        return;
    }
    if (m_pView) saveRendering->setEnabled(m_pView->RaytraceImageExists() && !m_pView->m_bViewOnly);
    // Before the first pass has been reported the title still says that the rendering is being
    // prepared.
    if (m_Started && m_Pass > 0) WriteProgress();
}

namespace {

// Two digits are the least width and not the greatest: 3725 seconds read 01:02:05, and 360000 read
// 100:00:00.
QString clockText(qint64 seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// Writes the title first and then the figures, which need an elapsed time above zero because the
// rates divide by it. Pass and scanline are read from m_Pass and m_Scanline, which can move on
// between two reads, so the figures are a snapshot and not exact to the line.
void RaytraceForm::WriteProgress() {
    // "Rendering Pass %i(%i)" with the pass and scanline.
    QString title = zem::localString(u"Rendering Pass %i(%i)", 169);
    const int first = title.indexOf(QStringLiteral("%i"));
    if (first >= 0) title.replace(first, 2, QString::number(m_Pass.load()));
    // The first mark has been replaced by a number, so the same search now finds the second one. A
    // translation with fewer marks simply shows fewer numbers.
    const int second = title.indexOf(QStringLiteral("%i"));
    if (second >= 0) title.replace(second, 2, QString::number(m_Scanline.load()));
    showTitle(title);
    const qint64 ms = m_Elapsed;
    if (ms <= 0 || !m_pView) return;
    const qint64 seconds = ms / 1000;
    // The rays of this image over its own time, in milliseconds so the first second shows too.
    RaysPerSecond->setText(QString::number(m_pView->RaysCastThisImage() * 1000 / ms));
    Pass->setText(QString::number(m_Pass.load()));
    ElapsedTime->setText(clockText(seconds));
    int w = 0, h = 0;
    m_pView->Resolution(w, h);
    double p = static_cast<double>(w) * h;
    // The region's edges are fractions of the image, so only its share of the pixels counts. A
    // region of half the width and half the height of a 1000 x 800 image leaves 200000 pixels for
    // each pass.
    if (m_pView->UseRegion()) {
        float x0, x1, y0, y1;
        m_pView->Region(x0, x1, y0, y1);
        p *= static_cast<double>(x1 - x0) * static_cast<double>(y1 - y0);
    }
    const qint64 perPass = static_cast<qint64>(p);
    const qint64 done = perPass * (m_Pass - 1) + (h > 0 ? perPass * m_Scanline / h : 0);
    PixelsPerSecond->setText(QString::number(done * 1000 / ms));
    // With a pass limit: the time the remaining pixels take at the rate so far.
    const int limit = m_pView->m_StopAtPass;
    if (limit > 0 && done > 0) {
        const qint64 total = perPass * limit;
        const qint64 left = std::max<qint64>(0, total - done);
        // Adding 999 rounds up to whole seconds, so the display reaches zero only when no time is
        // left. With 500000 of 2000000 pixels done in 10000 ms, the other 1500000 need 30000 ms,
        // shown as 00:00:30.
        TimeLeft->setText(clockText((left * ms / done + 999) / 1000));
    } else {
        TimeLeft->setText(QStringLiteral("-"));
    }
}

// Takes pass and time from the view and not from m_Pass and m_Elapsed, so the final figures do not
// depend on the last progress report.
void RaytraceForm::ShowFinished() {
    if (!m_pView) return;
    const int passes = m_pView->Pass();
    const qint64 seconds = m_pView->Elapsed() / 1000;
    // "Finished: %1 passes in %2"
    const QString text = finishedPhrase->text().arg(passes).arg(clockText(seconds));
    showTitle(text);
    StatusText->setText(text);
    Pass->setText(QString::number(passes));
    ElapsedTime->setText(clockText(seconds));
    TimeLeft->setText(clockText(0));
}

// Fills the panel with the document's present settings. Called at the start and again on Continue,
// because the settings may have been changed while the render was paused. Without a document only
// the resolution is written.
void RaytraceForm::WriteSceneFacts() {
    if (!m_pView) return;
    int w = 0, h = 0;
    m_pView->Resolution(w, h);
    Resolution->setText(QStringLiteral("%1 x %2").arg(w).arg(h));
    if (!m_pDoc) return;
    const CKyDoc& d = *m_pDoc;
    ApparentFaces->setText(QString::number(d.NumApparentFaces()));
    Faces->setText(QString::number(d.NumFaces()));
    switch (d.m_LightingPreset) {
    case 0: Preset->setText(str(u"Studio", 94)); break;
    case 3: Preset->setText(str(u"Exterior", 95)); break;
    case 7: Preset->setText(str(u"Interior", 96)); break;
    case 10: Preset->setText(str(u"Artificial", 97)); break;
    default: Preset->setText(str(u"Custom", 98)); break;
    }
    Sun->setText(d.GetSunOn() ? str(u"On", 99) : str(u"Off", 100));
    if (!d.GetSkyOn()) {
        Sky->setText(str(u"Off", 101));
    } else {
        switch (d.GetSkyType()) {
        case 2: Sky->setText(str(u"HDRI", 102)); break;
        case 1: Sky->setText(str(u"Automatic", 103)); break;
        case 4: Sky->setText(str(u"Image", 104)); break;
        case 3: Sky->setText(str(u"Color", 105)); break;
        default: break;
        }
    }
    Indirect->setText(d.GetIndirectLightingOn() ? str(u"On", 106) : str(u"Off", 203));
    Lights->setText(d.GetLuminairesOn() ? QString::number(d.NumLights()) : str(u"Off", 107));
    // The translated text keeps its "%.3f" mark, which is replaced as plain text: a multiplier of
    // 0.5 turns "High(%.3f)" into "High(0.500)".
    const QString multiplier = QString::number(static_cast<double>(d.GetAmbientMultiplier()), 'f', 3);
    if (d.GetAmbientType() == 1) Ambient->setText(str(u"High(%.3f)", 400).replace(QStringLiteral("%.3f"), multiplier));
    else if (d.GetAmbientType() == 2) Ambient->setText(str(u"Medium(%.3f)", 401).replace(QStringLiteral("%.3f"), multiplier));
    else Ambient->setText(str(u"Low(%.3f)", 234).replace(QStringLiteral("%.3f"), multiplier));
    Studio->setText(d.GetSkyStudioOn() ? str(u"On", 108) : str(u"Off", 109));
    // The first argument selects the visible, reflected or refracted background; the other three
    // are the text ids for its kinds.
    auto background = [&d](int which, int hdri, int image, int color) {
        const int type = d.GetBackgroundType(which);
        return type == 2 ? str(u"HDRI", hdri) : type == 1 ? str(u"Image", image) : str(u"Color", color);
    };
    Visible->setText(!d.GetCustomVisibleSkyOn() ? str(u"Sky", 110) : background(0, 111, 112, 113));
    const int reflected = d.GetCustomReflectedSkyOn();
    // 0 and 2 are references, to the sky and to the visible background; any other value means a
    // background of its own.
    Reflected->setText(reflected == 0 ? str(u"Sky", 114) : reflected == 2 ? str(u"Vis", 115) : background(1, 116, 117, 118));
    const int refracted = d.GetCustomRefractedSkyOn();
    // The meanings of 0 and 2 are swapped against the reflected case above: here 0 follows the
    // visible background and 2 the sky.
    Refracted->setText(refracted == 0 ? str(u"Vis", 119) : refracted == 2 ? str(u"Sky", 114) : background(2, 120, 121, 122));
}

// Resizes the window so that the display fits the image, as far as the screen of the viewport
// allows. The window also shrinks for an image smaller than the display.
void RaytraceForm::FitToImage(int w, int h) {
    if (w <= 0 || h <= 0) return;
    QScreen* screen = nullptr;
    // The handle is used as a QWidget pointer, so whoever sets m_hViewportWnd must store one
    // there.
    if (m_pView && m_pView->m_hViewportWnd)
        screen = static_cast<QWidget*>(m_pView->m_hViewportWnd)->screen();
    if (!screen) screen = this->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The window may grow until it is 100 pixels narrower than the screen's free area. For an
    // image 1920 wide, a display of 668, a window of 900 and a screen of 1920, the growth is the
    // lesser of 1252 and 920, so the window becomes 1820 wide.
    const int growW = std::min(w - rtDisplay->width(), area.width() - 100 - width());
    const int growH = std::min(h - rtDisplay->height(), area.height() - 100 - height());
    resize(width() + growW, height() + growH);
    // Moving back by half the growth keeps the window's centre in place.
    move(x() - growW / 2, y() - growH / 2);
}

void RaytraceForm::showMagnification() {
    Magnification->setText(QString::number(static_cast<double>(m_pView ? m_pView->Magnification() : 1.0f), 'f', 3));
}

void RaytraceForm::zoomIn_Click() {
    if (!m_pView) return;
    const float m = m_pView->Magnification();
    // Doubles below 1 and adds whole steps from there: 0.25, 0.5, 1, 2, 3.
    m_pView->SetMagnification(m < 1.0f ? m * 2.0f : m + 1.0f);
    showMagnification();
    rtDisplay->update();
}

void RaytraceForm::zoomOut_Click() {
    if (!m_pView) return;
    const float m = m_pView->Magnification();
    // The reverse of zooming in: 3, 2, 1, 0.5, 0.25. At exactly 1 it halves, since subtracting
    // would give 0.
    const float next = m <= 1.0f ? m * 0.5f : m - 1.0f;
    m_pView->SetMagnification(next);
    int w = 0, h = 0, ox = 0, oy = 0;
    m_pView->Resolution(w, h);
    m_pView->Offset(ox, oy);
    // An image that now fits the display in one direction must not stay shifted in it. At 0.5 an
    // image 1920 wide takes 960 columns, so a display of 1000 shows it from column 0.
    if (rtDisplay->width() >= static_cast<int>(static_cast<float>(w) * next + 0.5f)) ox = 0;
    if (rtDisplay->height() >= static_cast<int>(static_cast<float>(h) * next + 0.5f)) oy = 0;
    m_pView->SetOffset(ox, oy);
    showMagnification();
    rtDisplay->update();
}

// Ignores the changes made while showEvent fills the boxes; otherwise the first box filled could
// send values back to the view that the user never entered.
void RaytraceForm::toneChanged(zem::NumberBox* box) {
    if (!m_pView || m_bIgnore) return;
    const float value = static_cast<float>(box->valueDouble());
    if (box == Brightness) m_pView->SetBrightness(value);
    else if (box == Burn) m_pView->SetBurn(value);
    else if (box == Saturation) m_pView->SetSaturation(value);
    rtDisplay->update();
}

// Turns a display position into image coordinates. At magnification 2 with offset 10, display
// column 7 is image column 10 + 3 = 13; in an image 600 high with no vertical offset, display row
// 5 is row 2 from the top, so 597. The result can lie outside the image, and the caller has to
// allow for that.
QPoint RaytraceForm::ImagePixelAt(const QPoint& at) const {
    // The display shows image column ox + trunc(x / m) at display column x, and image row
    // (height - 1) - (oy + trunc(y / m)) at display row y: the offset counts the columns hidden
    // on the left and the rows hidden above, and the image counts its rows from the bottom.
    if (!m_pView) return {};
    const float mag = m_pView->Magnification() > 0.0f ? m_pView->Magnification() : 1.0f;
    int w = 0, h = 0, ox = 0, oy = 0;
    m_pView->Resolution(w, h);
    m_pView->Offset(ox, oy);
    const int x = ox + static_cast<int>(static_cast<float>(at.x()) / mag);
    const int rowFromTop = oy + static_cast<int>(static_cast<float>(at.y()) / mag);
    return {x, h - 1 - rowFromTop};
}

// Shows the pixel under the mouse and, with the left button held, also drags the image. Dragging
// relies on m_LastMouse, which eventFilter sets at the press.
void RaytraceForm::DisplayMouseMove(const QPoint& at, bool leftHeld) {
    if (!m_pView || !m_pView->RaytraceImageExists()) return;
    const QPoint pixel = ImagePixelAt(at);
    float colour[4] = {0, 0, 0, 0}, value[3] = {0, 0, 0};
    int bytes[4] = {0, 0, 0, 0};
    // A result of 0 or less means that there is no pixel here, as beside the image; the read-out
    // then shows zeros and not values left from elsewhere.
    if (m_pView->Pixel(pixel.x(), pixel.y(), colour, value, 0, 0) > 0) {
        // Rounds to the nearest byte: 0.5 becomes 128 and 1.0 becomes 255.
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<int>(colour[i] * 255.0f + 0.5f);
    } else {
        value[0] = value[1] = value[2] = 0.0f;
    }
    pixelX->setText(QString::number(pixel.x()));
    pixelY->setText(QString::number(pixel.y()));
    colorR->setText(QString::number(bytes[0]));
    colorG->setText(QString::number(bytes[1]));
    colorB->setText(QString::number(bytes[2]));
    colorA->setText(QString::number(bytes[3]));
    valueR->setText(QString::number(static_cast<double>(value[0]), 'f', 3));
    valueG->setText(QString::number(static_cast<double>(value[1]), 'f', 3));
    valueB->setText(QString::number(static_cast<double>(value[2]), 'f', 3));
    if (!leftHeld) return;
    int w = 0, h = 0, ox = 0, oy = 0;
    m_pView->Resolution(w, h);
    m_pView->Offset(ox, oy);
    const float mag = m_pView->Magnification() > 0.0f ? m_pView->Magnification() : 1.0f;
    const float f = 1.0f / mag;
    const int shownW = static_cast<int>(static_cast<float>(w) * mag + 0.5f);
    const int shownH = static_cast<int>(static_cast<float>(h) * mag + 0.5f);
    // The image follows the mouse: dragging right or down shows what lies left or above.
    const int dx = at.x() - m_LastMouse.x();
    const int dy = at.y() - m_LastMouse.y();
    m_LastMouse = at;
    // Turns display pixels into image pixels, rounding halves away from zero so that both
    // directions behave alike: at magnification 2, a move of 3 gives 2 and a move of -3 gives -2.
    auto step = [f](int d) {
        const float moved = static_cast<float>(d) * f;
        return static_cast<int>(moved < 0.0f ? moved - 0.5f : moved + 0.5f);
    };
    ox -= step(dx);
    oy -= step(dy);
    // The greatest offset that still fills the display. An image 1920 wide at magnification 2
    // shows 3840 columns; with a display of 668, 3172 are hidden, which makes 1586 image columns.
    // If the image is smaller than the display, the limit is 0.
    const int maxX = std::max(0, static_cast<int>(static_cast<float>(shownW - rtDisplay->width()) * f + 0.5f));
    const int maxY = std::max(0, static_cast<int>(static_cast<float>(shownH - rtDisplay->height()) * f + 0.5f));
    m_pView->SetOffset(std::clamp(ox, 0, maxX), std::clamp(oy, 0, maxY));
    rtDisplay->update();
}

// Watches the display's mouse events without consuming them: the base class's answer is returned,
// so the display still receives them.
bool RaytraceForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == rtDisplay) {
        if (event->type() == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            DisplayMouseMove(mouse->position().toPoint(), mouse->buttons() & Qt::LeftButton);
        } else if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && m_pView && m_pView->RaytraceImageExists()) {
                rtDisplay->setCursor(Qt::SizeAllCursor);
                // The drag is measured from here. Without it the first move would jump by the
                // distance from the end of the previous drag.
                m_LastMouse = mouse->position().toPoint();
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            rtDisplay->setCursor(Qt::CrossCursor);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Opens the channel window or refreshes the one already open. The view, display, document and host
// are handed over at each click, so an open window always works on the form's present ones.
void RaytraceForm::Channels_Click() {
    if (!m_pView) return;
    if (!m_pChannel) {
        m_pChannel = new ChannelForm(this);
        // The window frees itself when it is closed and must not be deleted by hand as well.
        m_pChannel->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_pChannel->m_pView = m_pView;
    m_pChannel->rtDisplay = rtDisplay;
    m_pChannel->m_pDoc = m_pDoc;
    m_pChannel->m_pHost = m_pHost;
    // The background counts as a channel only if the path tracer is the engine and the view
    // overrides the background with type 1.
    m_pChannel->m_bBackground =
        (m_pDoc && m_pDoc->Engine() == CKyDoc::kEnginePathTracer && m_pView->BackgroundOverride() && m_pView->BgType() == 1) ? 1 : 0;
    if (!m_pChannel->isVisible()) {
        m_pChannel->show();
        bChannelsDisplayed = true;
    }
}

// Writes the image in the format given by the filter's position in the save dialog, counted from
// 1: 7 and 8 are the EXR formats and 9 is the native one. Returns whether the file was written,
// and tells the user about a failure itself.
bool RaytraceForm::SaveImage(const QString& path, int number) {
    QString error;
    // The native writer hands back no error text, so its failures get the general message below.
    const bool ok = number == 9 ? writeNativeWithProgress(path) : zem::writeRenderImage(*m_pView, path, number, nullptr, &error);
    if (!ok) {
        if (error.isEmpty()) error = str(u"The image file could not be written.", 516);
        zem::dialogs().warning(this, str(u"Save Rendering", 515), error + u'\n' + QDir::toNativeSeparators(path));
    } else if (number == 7 || number == 8) {
        // Channels that share a name get numbered layers in the file: say which.
        const std::vector<std::string> layers = m_pView->ExrLayerNames();
        QStringList renamed;
        for (const std::string& layer : layers) {
            const QString name = QString::fromStdString(layer);
            // Splits a name at its last underscore. A mark at position 0 does not count, since no
            // name would be left before it.
            const qsizetype mark = name.lastIndexOf(u'_');
            bool numbered = false;
            if (mark > 0) name.mid(mark + 1).toInt(&numbered);
            // A number at the end is not enough; the name without it must be a layer too. "Lamp_2"
            // is reported beside "Lamp", while a channel the user called "Fill_2" is not if there
            // is no "Fill".
            if (numbered && std::find(layers.begin(), layers.end(), name.left(mark).toStdString()) != layers.end())
                renamed << name;
        }
        if (!renamed.isEmpty())
            zem::dialogs().information(this, str(u"Save Rendering", 515),
                                       sharedNamesPhrase->text().arg(renamed.join(QStringLiteral(", "))));
    }
    return ok;
}

// Writes on this thread with a small progress window that is not modal in itself; exec is not
// used, because its event loop would hold up the writing until the window was closed.
bool RaytraceForm::writeNativeWithProgress(const QString& path) {
    ProgressForm progress(this);
    progress.setWindowTitle(str(u"Writing Image File", 244));
    if (QScreen* screen = this->screen())
        progress.move(screen->availableGeometry().center() - QPoint(progress.width() / 2, progress.height() / 2));
    progress.show();
    // Paints at once, as the writing that follows occupies the UI thread and a queued paint would
    // have to wait.
    progress.repaint();
    // Declared after the form, so it is destroyed before the form it reports to.
    CWriteNativeFileProgress receiver(&progress);
    return zem::writeRenderImage(*m_pView, path, 9, &receiver, nullptr);
}

void RaytraceForm::saveRendering_Click() {
    if (!m_pView) return;
    // Disabled while the dialog is open, so that a second save cannot be started from the toolbar.
    saveRendering->setEnabled(false);
    // The native format is offered only when the renderer is not running. It stands last, so the
    // numbers of the other eight formats are the same in both lists.
    const QString filter = m_pView->IsRaytracing()
                               ? str(u"JPEG (*.jpg)|*.jpg|TIFF (*.tif)|*.tif|TIFF with Alpha Channel (*.tif)|*.tif|PNG (*.png)|*.png|PNG with Alpha Channel (*.png)|*.png|HDR File (*.hdr)|*.hdr|EXR File (*.exr)|*.exr|EXR with Alpha Channel (*.exr)|*.exr", 124)
                               : str(u"JPEG (*.jpg)|*.jpg|TIFF (*.tif)|*.tif|TIFF with Alpha Channel (*.tif)|*.tif|PNG (*.png)|*.png|PNG with Alpha Channel (*.png)|*.png|HDR File (*.hdr)|*.hdr|EXR File (*.exr)|*.exr|EXR with Alpha Channel (*.exr)|*.exr|Native Zem Image (*.ZemImage)|*.ZemImage", 125);
    const QStringList filters = zem::Dialogs::fromPairs(filter).split(QStringLiteral(";;"));
    int number = 0;
    const QString path =
        zem::dialogs().saveFileAs(this, QString(), saveRenderingPath, filters.join(QStringLiteral(";;")), &number);
    // Comes before the test for an empty path, so that a cancelled dialog does not leave the
    // button disabled.
    saveRendering->setEnabled(m_pView->RaytraceImageExists() && !m_pView->m_bViewOnly);
    if (path.isEmpty()) return;
    // Without a chosen filter, the one whose pattern matches the file's extension, else the first.
    if (number < 1 || number > filters.size()) {
        number = 1;
        const QString suffix = QFileInfo(path).suffix().toLower();
        for (int i = 0; i < filters.size(); ++i)
            if (filters[i].contains(QStringLiteral("*.") + suffix + u')', Qt::CaseInsensitive)) {
                number = i + 1;
                break;
            }
    }
    saveRenderingPath = QFileInfo(path).absolutePath();
    // Only a written image counts as saved: a failed save keeps the overwrite warning.
    if (SaveImage(path, number)) m_pView->m_bSaved = 1;
}

// Stops the render and settles its result before the host is told, so that the host finds the
// final state in the view. m_bClosing is set first, so that nothing called on the way tries to
// close the window again.
void RaytraceForm::closeEvent(QCloseEvent* event) {
    m_bClosing = true;
    timer1->stop();
    if (m_pView) {
        if (m_Modeless && m_pHost) {
            // Only a modeless window was registered in showEvent, so only that one is signed off.
            m_pHost->FormClosed(m_pDoc, 1);
            m_pHost->SetRenderWindowMinimized(1);
        }
        m_pView->StopRaytracing();
        // Only a render still counted as running becomes "closed"; a stop at a pass end or a
        // failure keeps its own result.
        if (m_pView->m_Result == 0) m_pView->m_Result = 1;
        m_pView->m_bStopAfterPass = 0;
        stopButton->setEnabled(false);
        startRendering->setEnabled(true);
        if (m_pHost) m_pHost->RenderWindowClosed(m_pView);
    }
    HideStopMsg();
    QDialog::closeEvent(event);
}

// Tells the host when a modeless window is minimized or restored; a modal one does not report it.
void RaytraceForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_Modeless && m_pHost)
        m_pHost->SetRenderWindowMinimized(isMinimized() ? 1 : 0);
}
