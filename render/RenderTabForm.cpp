/*
 * Builds the panel for image size and depth of field and ties its controls to the host's current
 * render view. The constructor creates the controls and then binds each to a getter and a setter
 * of the view; Reset fills them all through those bindings. An edit writes to the view, then has
 * the host refresh the document, and where other controls depend on it their enabled state
 * follows. The ignore counter is raised while code fills the boxes, so that filling is not taken
 * for an edit. Picking a focal distance goes through the host instead of a binding.
 */
#include "RenderTabForm.h"

#include "CRaytraceView.h"

#include "host/CCPServices.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/StringCatalog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

namespace {

// A combo box that reports when its list opens and closes, so the host can hold back its own
// keyboard handling while the list is open.
class DropDownBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> opened;
    std::function<void()> closed;

    void showPopup() override {
        // The flag is set before the list is shown, so a close that follows at once is still
        // reported.
        m_open = true;
        if (opened) opened();
        QComboBox::showPopup();
    }
    // Qt also calls this when the box itself is hidden; only a list that was open reports closing.
    void hidePopup() override {
        QComboBox::hidePopup();
        // Reading and clearing the flag in one step makes each opening report at most one close; a
        // hide without an open list stops here.
        if (!std::exchange(m_open, false)) return;
        if (closed) closed();
    }

private:
    bool m_open = false;
};

// The object name given here is the same as the member's name, which lets a control be found by
// name.
zem::NumberBox* numberBox(QWidget* parent, const char* name, double lo, double hi, double step, int decimals) {
    auto* box = new zem::NumberBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(lo, hi);
    box->setSingleStep(step);
    box->setDecimals(decimals);
    return box;
}

QLabel* label(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The host's distance functions work in single precision, while the box holds a double.
float single(const zem::NumberBox* box) { return static_cast<float>(box->valueDouble()); }

}  // namespace

RenderTabForm::RenderTabForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RenderTabForm"));

    resolutionGroup = new QGroupBox(tr("Resolution"), this);
    resolutionGroup->setObjectName(QStringLiteral("resolutionGroup"));
    radioViewport = new QRadioButton(tr("Viewport"), resolutionGroup);
    radioViewport->setObjectName(QStringLiteral("radioViewport"));
    radioPixels = new QRadioButton(tr("Pixels"), resolutionGroup);
    radioPixels->setObjectName(QStringLiteral("radioPixels"));
    radioPrint = new QRadioButton(tr("Print"), resolutionGroup);
    radioPrint->setObjectName(QStringLiteral("radioPrint"));
    labelTotalPixels = label(resolutionGroup, "labelTotalPixels", tr("Total Pixels:"));
    totalPixels = numberBox(resolutionGroup, "totalPixels", 10000, 30000000, 10000, 0);
    labelPixelX = label(resolutionGroup, "labelPixelX", tr("X:"));
    pixelWidth = numberBox(resolutionGroup, "pixelWidth", 16, 16000, 2, 0);
    labelPixelY = label(resolutionGroup, "labelPixelY", tr("Y:"));
    pixelHeight = numberBox(resolutionGroup, "pixelHeight", 16, 16000, 2, 0);
    labelUnits = label(resolutionGroup, "labelUnits", tr("Units:"));
    auto* units = new DropDownBox(resolutionGroup);
    // The callbacks run the panel's handlers, which check for a host themselves, so they can be
    // set before m_pHost is.
    units->opened = [this] { pageUnits_DropDown(); };
    units->closed = [this] { pageUnits_DropDownClosed(); };
    pageUnits = units;
    pageUnits->setObjectName(QStringLiteral("pageUnits"));
    labelPageX = label(resolutionGroup, "labelPageX", tr("X:"));
    pageWidth = numberBox(resolutionGroup, "pageWidth", 0, 1000, 2, 2);
    labelPageY = label(resolutionGroup, "labelPageY", tr("Y:"));
    pageHeight = numberBox(resolutionGroup, "pageHeight", 0, 1000, 2, 2);
    labelDensity = label(resolutionGroup, "labelDensity", tr("Density:"));
    pageDensity = numberBox(resolutionGroup, "pageDensity", 0, 10000, 1, 0);

    auto* radios = new QHBoxLayout();
    radios->addWidget(radioViewport);
    radios->addWidget(radioPixels);
    radios->addWidget(radioPrint);
    radios->addStretch(1);
    auto* grid = new QGridLayout(resolutionGroup);
    // Tight margins: the longest translation of "Total Pixels:" must fit the dock's width.
    grid->setContentsMargins(6, 6, 6, 8);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    // The grid has four columns, label and box twice over. The radio buttons span all of them, and
    // single wide boxes span the last three.
    grid->addLayout(radios, 0, 0, 1, 4);
    grid->addWidget(labelTotalPixels, 1, 0);
    grid->addWidget(totalPixels, 1, 1, 1, 3);
    grid->addWidget(labelPixelX, 2, 0);
    grid->addWidget(pixelWidth, 2, 1);
    grid->addWidget(labelPixelY, 2, 2);
    grid->addWidget(pixelHeight, 2, 3);
    grid->addWidget(labelUnits, 3, 0);
    grid->addWidget(pageUnits, 3, 1, 1, 3);
    grid->addWidget(labelPageX, 4, 0);
    grid->addWidget(pageWidth, 4, 1);
    grid->addWidget(labelPageY, 4, 2);
    grid->addWidget(pageHeight, 4, 3);
    grid->addWidget(labelDensity, 5, 0);
    grid->addWidget(pageDensity, 5, 1);
    // Only the two box columns stretch, so extra width is shared by the boxes and the labels keep
    // their size.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    depthGroup = new QGroupBox(tr("Depth of Field"), this);
    depthGroup->setObjectName(QStringLiteral("depthGroup"));
    labelStrength = label(depthGroup, "labelStrength", tr("Strength:"));
    DepthOfField = numberBox(depthGroup, "DepthOfField", 0, 10, 0.01, 3);
    labelFocalDistance = label(depthGroup, "labelFocalDistance", tr("Focal Distance:"));
    FocalDistance = numberBox(depthGroup, "FocalDistance", 0, 100000000, 1, 2);
    PickDistance = new QPushButton(tr(">"), depthGroup);
    PickDistance->setObjectName(QStringLiteral("PickDistance"));
    PickDistance->setFixedWidth(28);
    auto* depth = new QGridLayout(depthGroup);
    depth->setContentsMargins(8, 6, 8, 8);
    depth->setVerticalSpacing(4);
    depth->addWidget(labelStrength, 0, 0);
    depth->addWidget(DepthOfField, 0, 1);
    depth->addWidget(labelFocalDistance, 1, 0);
    depth->addWidget(FocalDistance, 1, 1);
    depth->addWidget(PickDistance, 1, 2);
    depth->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(resolutionGroup);
    layout->addWidget(depthGroup);
    // The stretch takes the spare height and keeps both groups at the top.
    layout->addStretch(1);

    // The bindings take the control pointers, so this must come after every control has been
    // created.
    bindControls();
    connect(PickDistance, &QPushButton::clicked, this, &RenderTabForm::PickDistance_Click);

    // No view is known yet, so the panel starts in the viewport state; Reset later sets the state
    // that belongs to the view.
    EnableResolutionControls(CKyView::kResolutionViewport);
    EnableFocalControls();
}

// Asked afresh on each use rather than stored, so an edit reaches the view the host has at that
// moment. The result is null without a host.
CRaytraceView* RenderTabForm::view() const { return m_pHost ? m_pHost->GetRenderView() : nullptr; }

void RenderTabForm::Reset() {
    zem::IgnoreGuard ignore(m_bIgnore);
    // The unit names come from the string table, so they are added after the panel's translation.
    if (pageUnits->count() == 0)
        pageUnits->addItems({zem::localString(u"Inches", 170), zem::localString(u"Centimeters", 171)});
    // Without a render view there is nothing to show or edit.
    CKyView* pView = view();
    // The panel is switched both ways here: a later Reset with a view enables again what an
    // earlier one without a view disabled.
    setEnabled(pView != nullptr);
    if (!pView) return;
    // Stored values outside a box's range are shown at the nearest limit; the view keeps them
    // until the user edits the box.
    m_bindings.fill();
    // This reads the strength box, so it must follow the fill; before it, the box would still show
    // the previous value.
    EnableFocalControls();
    EnableResolutionControls(pView->ResolutionType());
}

void RenderTabForm::bindControls() {
    using View = CRaytraceView;
    auto changed = [this] { settingsChanged(); };
    // The radio buttons and the codes are matched by position, so both lists must stay in the same
    // order. Once the type has been written, the enabled boxes are chosen from the view's value.
    m_bindings
        .choice({radioViewport, radioPixels, radioPrint}, &View::ResolutionType, &View::SetResolutionType,
                zem::CodeMap{CKyView::kResolutionViewport, CKyView::kResolutionPixels, CKyView::kResolutionPrint})
        .onlyChanges()
        .then(changed)
        .afterwards([this] { EnableResolutionControls(view()->ResolutionType()); });
    // The pixel size and the page size are pairs: a change of either box writes both.
    m_bindings.pair(pixelWidth, pixelHeight, &View::PixelRes, &View::SetPixelRes).onlyChanges().then(changed);
    m_bindings.number(totalPixels, &View::TotalPixels, &View::SetTotalPixels).onlyChanges().then(changed);
    m_bindings.pair(pageWidth, pageHeight, &View::PageSize, &View::SetPageSize).onlyChanges().then(changed);
    m_bindings.number(pageDensity, &View::Density, &View::SetDensity).onlyChanges().then(changed);
    // The stored index is kept within the list: with two units, 5 selects entry 1 and -1 selects
    // entry 0. The list must already have entries, since an empty one would put the upper bound at
    // -1, below the lower one; Reset adds them before it fills the controls.
    m_bindings
        .list(pageUnits, [this](const View& v) { return std::clamp(v.PageUnits(), 0, pageUnits->count() - 1); },
              &View::SetPageUnits)
        .onlyChanges()
        .then(changed);
    // The strength decides whether a focal distance matters, so the focal controls are updated
    // after every change.
    m_bindings.number(DepthOfField, &View::DepthOfField, &View::SetDepthOfField)
        .onlyChanges()
        .then(changed)
        .afterwards([this] { EnableFocalControls(); });
    // The focal distance is shown in drawing units and kept in metres.
    m_bindings
        .number(FocalDistance,
                [this](const View& v) {
                    // The conversion needs the host's document. The host pointer is used unchecked
                    // because view() gives no view without a host, and Reset stops before the fill
                    // in that case.
                    const float units = m_pHost->MetersToDrawingUnits(m_pHost->GetDoc(), v.FocalDistance());
                    return std::clamp(static_cast<double>(units), 0.0, 10000000.0);
                },
                [this](View& v, double units) {
                    v.SetFocalDistance(m_pHost->DrawingUnitsToMeters(m_pHost->GetDoc(), static_cast<float>(units)));
                })
        .then(changed);
    // NumberBox commits typed text on editingFinished first, so this sees the committed value.
    connect(pixelHeight, &zem::NumberBox::editingFinished, this, [this] { m_bindings.commit(pixelHeight); });
}

void RenderTabForm::EnableResolutionControls(int type) {
    const bool pixels = type == CKyView::kResolutionPixels;
    const bool print = type == CKyView::kResolutionPrint;
    // Any type that is neither pixels nor print counts as viewport, so exactly one group of boxes
    // is enabled whatever the value.
    const bool viewport = !pixels && !print;
    for (QWidget* w : std::initializer_list<QWidget*>{labelTotalPixels, totalPixels})
        w->setEnabled(viewport);
    for (QWidget* w : std::initializer_list<QWidget*>{labelPixelX, pixelWidth, labelPixelY, pixelHeight})
        w->setEnabled(pixels);
    for (QWidget* w : std::initializer_list<QWidget*>{labelUnits, pageUnits, labelPageX, pageWidth, labelPageY, pageHeight,
                                                      labelDensity, pageDensity})
        w->setEnabled(print);
}

void RenderTabForm::settingsChanged() {
    // The view's render settings are saved with the drawing: the host marks it changed.
    if (m_pHost) m_pHost->RefreshDocument(m_pHost->GetDoc());
}

void RenderTabForm::EnableFocalControls() {
    // At strength 0 nothing is blurred, so the distance has no effect and its controls are
    // disabled. A single step to 0.01 enables them.
    const bool on = DepthOfField->valueDouble() > 0.0;
    labelFocalDistance->setEnabled(on);
    FocalDistance->setEnabled(on);
    PickDistance->setEnabled(on);
}

// Must stay paired with pageUnits_DropDownClosed: the 1 set here holds in the host until the close
// sets 0.
void RenderTabForm::pageUnits_DropDown() {
    if (m_pHost) m_pHost->SetDropDownOpen(1);
}

void RenderTabForm::pageUnits_DropDownClosed() {
    if (m_pHost) m_pHost->SetDropDownOpen(0);
}

void RenderTabForm::PickDistance_Click() {
    if (m_bIgnore || !m_pHost) return;
    CKyDoc* pDoc = m_pHost->GetDoc();
    // The distance goes in as the current box value and comes back as the picked one, in drawing
    // units both ways.
    float distance = single(FocalDistance);
    // A pick that yields nothing leaves the view, the document and the box as they were.
    if (!m_pHost->PickDistance(pDoc, distance)) return;
    // The view is fetched only after the pick, so a view that went away or changed in the meantime
    // is not written to.
    CKyView* pView = view();
    if (!pView) return;
    pView->SetFocalDistance(m_pHost->DrawingUnitsToMeters(pDoc, distance));
    settingsChanged();
    // The view already has the new distance, so the box is only brought in line; the guard keeps
    // this from counting as a second edit.
    zem::IgnoreGuard ignore(m_bIgnore);
    FocalDistance->setValue(static_cast<double>(distance));
}
