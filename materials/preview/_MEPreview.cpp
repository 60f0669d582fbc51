/*
 * Shows the live material render in a widget and turns menu clicks into new preview settings.
 * Start and Change push a CKyMaterial into the owned CMaterialPreview, while finished images
 * collect in m_Display and paintEvent draws the latest one centred on black. The menu takes its
 * ticks from the preview's material whenever it opens. The click handlers do not touch the render
 * themselves: they store the choice in a public field and emit PreviewGeometryChanged, and the new
 * settings come back through Change. Engine and geometry are set before the render is started, and
 * GetThumbnail stops it before reading pixels.
 */
#include "materials/preview/_MEPreview.h"

#include "materials/preview/CMaterialPreview.h"
#include "materials/preview/CMaterialPreviewView.h"
#include "materials/preview/PreviewThumbnail.h"
#include "materials/preview/_MEPreviewScale.h"
#include "shell/ContextMenu.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/ZemStringTable.h"

#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyMaterial.h"

#include <QAction>
#include <QCursor>
#include <QEnterEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int kToolTipVisibleMs = 5000;
constexpr int kToolTipInitialMs = 1000;
constexpr int kToolTipReshowMs = 500;
constexpr double kMinShownScale = 0.00000001;
constexpr double kMaxShownScale = 10000000.0;
constexpr double kMinDialogScale = 0.01;

// Sets m_bIgnore for a scope.
class IgnoreScope {
public:
    // Remembers the old value instead of assuming 0, so a scope nested inside another leaves the
    // flag set when it ends. The flag is held by reference and must outlive the scope.
    explicit IgnoreScope(int& flag) : m_Flag(flag), m_Previous(flag) { m_Flag = 1; }
    ~IgnoreScope() { m_Flag = m_Previous; }

private:
    int& m_Flag;
    int m_Previous;
};

}  // namespace

_MEPreview::_MEPreview(QWidget* parent)
    : QWidget(parent), m_pPreview(std::make_unique<CMaterialPreview>()) {
    setObjectName(QStringLiteral("_MEPreview"));
    resize(192, 192);
    m_pPreview->SetHwnd(this);
    int width = 0;
    int height = 0;
    m_pPreview->m_pView->Resolution(width, height);
    m_Display.setSize(width, height);
    // Qt does not erase the background of an opaque widget, so paintEvent has to fill the whole
    // rectangle itself, even before the first image has arrived.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setToolTipDuration(kToolTipVisibleMs);
    m_ToolTipTimer.setSingleShot(true);
    connect(&m_ToolTipTimer, &QTimer::timeout, this, &_MEPreview::ShowToolTip);
    BuildMenu();
}

_MEPreview::~_MEPreview() {
    // Explicit because of member order: m_Display is declared after m_pPreview and would otherwise
    // be destroyed first. Resetting here ends the render while the display target still exists.
    m_pPreview.reset();
    m_pThumbnail.reset();
}

void _MEPreview::BuildMenu() {
    contextMenuStrip1 = new QMenu(this);
    contextMenuStrip1->setObjectName(QStringLiteral("contextMenuStrip1"));
    auto item = [this](const char* name, const char* text) {
        QAction* action = contextMenuStrip1->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(name));
        // Checkable is the default for the items; "Preview Scale..." opens a dialog and has no
        // state, so it is switched back below.
        action->setCheckable(true);
        return action;
    };
    sphereToolStripMenuItem = item("sphereToolStripMenuItem", "Sphere");
    cubeToolStripMenuItem = item("cubeToolStripMenuItem", "Cube");
    slabToolStripMenuItem = item("slabToolStripMenuItem", "Slab");
    contextMenuStrip1->addSeparator();
    previewScaleToolStripMenuItem = item("previewScaleToolStripMenuItem", "Preview Scale...");
    previewScaleToolStripMenuItem->setCheckable(false);
    contextMenuStrip1->addSeparator();
    pathTracerToolStripMenuItem = item("pathTracerToolStripMenuItem", "Path Tracer");

    connect(contextMenuStrip1, &QMenu::aboutToShow, this, &_MEPreview::contextMenuStrip1_Opening);
    // The numbers are the m_PreviewGeometry values that contextMenuStrip1_Opening compares with
    // when it sets the ticks, so both places must change together.
    connect(sphereToolStripMenuItem, &QAction::triggered, this, [this] { GeometryItem_Click(0); });
    connect(cubeToolStripMenuItem, &QAction::triggered, this, [this] { GeometryItem_Click(1); });
    connect(slabToolStripMenuItem, &QAction::triggered, this, [this] { GeometryItem_Click(2); });
    connect(previewScaleToolStripMenuItem, &QAction::triggered, this,
            &_MEPreview::previewScaleToolStripMenuItem_Click);
    connect(pathTracerToolStripMenuItem, &QAction::triggered, this,
            &_MEPreview::pathTracerToolStripMenuItem_Click);
    zem::attachContextMenu(this, contextMenuStrip1);
}

QString _MEPreview::ScaleToolTip(int stringId, double scaleMeters, int geometry) const {
    // Converts metres to drawing units and then applies the factor of the geometry. With 0.4572 m,
    // m_ToMeters 0.0254 and a factor of 1 the text ends in 18.00. m_ToMeters must not be 0.
    const double shown = scaleMeters / static_cast<double>(m_ToMeters) * CMaterialPreview::ScaleFactor(geometry);
    QLocale locale;
    // Clearing the omit flag keeps the thousands separators, so in an English locale 12000 reads
    // 12,000.00.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    const QString prefix = QString::fromUtf16(ZemStringTable::LocalizeString(u"Scale: ", stringId));
    return prefix + locale.toString(shown, 'f', 2);
}

void _MEPreview::Start(const CKyMaterial& material) {
    m_pPreview->SetMaterial(material);
    m_pPreview->m_pDoc->SetEngine(material.m_PreviewEngine);
    m_pPreview->SetGeometry();
    m_pPreview->Start();
    const double s = std::clamp(static_cast<double>(material.m_PreviewScale), kMinShownScale, kMaxShownScale);
    setToolTip(ScaleToolTip(44, s, material.m_PreviewGeometry));
}

void _MEPreview::Change(const CKyMaterial& material, int bGeometryChange) {
    m_pPreview->SetMaterial(material);
    setToolTip(ScaleToolTip(45, material.m_PreviewScale, material.m_PreviewGeometry));
    m_pPreview->m_pView->ResetPass();
    // Without the flag the render keeps running and the engine is not updated, so a switch of
    // engine must also come with bGeometryChange set. With it, the render is stopped before the
    // scene is replaced under it.
    if (bGeometryChange) {
        m_pPreview->Stop();
        m_pPreview->m_pDoc->SetEngine(material.m_PreviewEngine);
        m_pPreview->SetGeometry();
        m_pPreview->Start();
    }
}

int _MEPreview::Start() { return m_pPreview->Start(); }

void _MEPreview::Stop() { m_pPreview->Stop(); }

void _MEPreview::GetThumbnail() {
    // The old thumbnail is dropped first, so each early return below leaves the pointer null and
    // the length 0 instead of a stale picture.
    m_pThumbnail.reset();
    m_ThumbnailLength = 0;
    m_pPreview->Stop();
    int width = 0;
    int height = 0;
    const CMaterialPreviewView& view = *m_pPreview->m_pView;
    view.Resolution(width, height);
    const QByteArray jpeg = zem::encodePreviewThumbnail(
        width, height, [&view](int x, int y, float* rgba) { view.PixelColor(x, y, rgba, 0); });
    if (jpeg.isEmpty()) return;
    // The non-throwing new turns a failed allocation into "no thumbnail"; pointer and length are
    // set together only once the bytes have been copied.
    std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(jpeg.size())]);
    if (!bytes) return;
    std::memcpy(bytes.get(), jpeg.constData(), static_cast<std::size_t>(jpeg.size()));
    m_pThumbnail = std::move(bytes);
    m_ThumbnailLength = static_cast<int>(jpeg.size());
}

void _MEPreview::contextMenuStrip1_Opening() {
    // The menu texts are localized once, on the first opening, and not in the constructor.
    if (!m_bLocalized) {
        m_bLocalized = true;
        WinFormsLocalizer::LocalizeForm(this);
    }
    const CKyMaterial material = m_pPreview->Material(1);
    m_PreviewScale = material.m_PreviewScale;
    // While this scope lives, the click handlers return at once, so setting the ticks from the
    // material cannot be taken for a choice by the user.
    IgnoreScope ignore(m_bIgnore);
    sphereToolStripMenuItem->setChecked(material.m_PreviewGeometry == 0);
    cubeToolStripMenuItem->setChecked(material.m_PreviewGeometry == 1);
    slabToolStripMenuItem->setChecked(material.m_PreviewGeometry == 2);
    pathTracerToolStripMenuItem->setChecked(material.m_PreviewEngine != 0);
}

void _MEPreview::GeometryItem_Click(int geometry) {
    if (m_bIgnore) return;
    // Stored before the signal goes out, so a directly connected slot already finds the new value
    // in the control.
    m_PreviewGeometry = geometry;
    emit PreviewGeometryChanged(this);
}

void _MEPreview::pathTracerToolStripMenuItem_Click() {
    if (m_bIgnore) return;
    // The action's tick was inverted by the click itself.
    m_PreviewEngine = pathTracerToolStripMenuItem->isChecked() ? 1 : 0;
    emit PreviewGeometryChanged(this);
}

void _MEPreview::previewScaleToolStripMenuItem_Click() {
    if (m_bIgnore) return;
    const CKyMaterial material = m_pPreview->Material(1);
    const double factor = CMaterialPreview::ScaleFactor(material.m_PreviewGeometry);
    _MEPreviewScale dialog(this);
    // The dialog works in drawing units, the material in metres. 0.4572 m at 0.0254 m per unit and
    // factor 1 shows 18; entering 36 gives 36 * 0.0254 / 1 = 0.9144 m on the way back. The factor
    // is divided out again, so it must not be 0.
    dialog.SetScale(static_cast<double>(material.m_PreviewScale) / static_cast<double>(m_ToMeters) * factor);
    if (dialog.exec() != QDialog::Accepted) return;
    m_PreviewScale = static_cast<float>(dialog.Scale() * static_cast<double>(m_ToMeters) / factor);
    m_PreviewGeometry = material.m_PreviewGeometry;
    emit PreviewGeometryChanged(this);
}

bool _MEPreview::event(QEvent* event) {
    // The control shows its tool tip on its own timers (see enterEvent).
    if (event->type() == QEvent::ToolTip) return true;
    return QWidget::event(event);
}

void _MEPreview::enterEvent(QEnterEvent* event) {
    // The first tip waits 1000 ms; if one is still visible as the pointer enters, the wait is 500
    // ms.
    m_ToolTipTimer.start(QToolTip::isVisible() ? kToolTipReshowMs : kToolTipInitialMs);
    QWidget::enterEvent(event);
}

void _MEPreview::leaveEvent(QEvent* event) {
    m_ToolTipTimer.stop();
    QWidget::leaveEvent(event);
}

void _MEPreview::ShowToolTip() {
    // The timer may fire when the pointer is no longer here or before Start has set a text.
    if (!toolTip().isEmpty() && underMouse())
        QToolTip::showText(QCursor::pos(), toolTip(), this, rect(), kToolTipVisibleMs);
}

void _MEPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const int received = m_Display.received();
    const QImage image = m_Display.latest();
    if (image.isNull()) return;
    // A 128 pixel wide image in a 192 pixel wide control starts at x = 32. An image larger than
    // the control gets a negative origin and is cropped equally on both sides.
    const QPoint origin((width() - image.width()) / 2, (height() - image.height()) / 2);
    painter.drawImage(origin, image);
    // Counts images, not paint events: repainting the same image after the window was covered adds
    // nothing, and if the received count goes from 3 to 5 between two paints, the painted count
    // rises by one.
    if (received != m_LastPaintedImage) {
        m_LastPaintedImage = received;
        ++m_ImagesPainted;
    }
}
