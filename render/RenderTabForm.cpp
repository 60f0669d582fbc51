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
        m_open = true;
        if (opened) opened();
        QComboBox::showPopup();
    }
    // Qt also calls this when the box itself is hidden; only a list that was open reports closing.
    void hidePopup() override {
        QComboBox::hidePopup();
        if (!std::exchange(m_open, false)) return;
        if (closed) closed();
    }

private:
    bool m_open = false;
};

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

// Whole values of the integer boxes: the box keeps what the user typed, 0 decimals only shows it.
int whole(const zem::NumberBox* box) { return static_cast<int>(std::lround(box->valueDouble())); }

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
    layout->addStretch(1);

    connect(radioViewport, &QRadioButton::toggled, this, &RenderTabForm::radioViewport_CheckedChanged);
    connect(radioPixels, &QRadioButton::toggled, this, &RenderTabForm::radioPixels_CheckedChanged);
    connect(radioPrint, &QRadioButton::toggled, this, &RenderTabForm::radioPrint_CheckedChanged);
    connect(totalPixels, &zem::NumberBox::valueChanged, this, &RenderTabForm::totalPixels_ValueChanged);
    connect(pixelWidth, &zem::NumberBox::valueChanged, this, &RenderTabForm::pixelWidth_ValueChanged);
    connect(pixelHeight, &zem::NumberBox::valueChanged, this, &RenderTabForm::pixelHeight_ValueChanged);
    // NumberBox commits typed text on editingFinished first, so this sees the committed value.
    connect(pixelHeight, &zem::NumberBox::editingFinished, this, &RenderTabForm::pixelHeight_Leave);
    connect(pageUnits, &QComboBox::currentIndexChanged, this, &RenderTabForm::pageUnits_SelectedIndexChanged);
    connect(pageWidth, &zem::NumberBox::valueChanged, this, &RenderTabForm::pageWidth_ValueChanged);
    connect(pageHeight, &zem::NumberBox::valueChanged, this, &RenderTabForm::pageHeight_ValueChanged);
    connect(pageDensity, &zem::NumberBox::valueChanged, this, &RenderTabForm::pageDensity_ValueChanged);
    connect(DepthOfField, &zem::NumberBox::valueChanged, this, &RenderTabForm::DepthOfField_ValueChanged);
    connect(FocalDistance, &zem::NumberBox::valueChanged, this, &RenderTabForm::FocalDistance_ValueChanged);
    connect(PickDistance, &QPushButton::clicked, this, &RenderTabForm::PickDistance_Click);

    EnableResolutionControls(CKyView::kResolutionViewport);
    EnableFocalControls();
}

CKyView* RenderTabForm::view() const { return m_pHost ? m_pHost->GetRenderView() : nullptr; }

void RenderTabForm::Reset() {
    zem::IgnoreGuard ignore(m_bIgnore);
    // The unit names come from the string table, so they are added after the panel's translation.
    if (pageUnits->count() == 0)
        pageUnits->addItems({zem::localString(u"Inches", 170), zem::localString(u"Centimeters", 171)});
    // Without a render view there is nothing to show or edit.
    CKyView* pView = view();
    setEnabled(pView != nullptr);
    if (!pView) return;
    const int type = pView->ResolutionType();
    radioViewport->setChecked(type != CKyView::kResolutionPixels && type != CKyView::kResolutionPrint);
    radioPixels->setChecked(type == CKyView::kResolutionPixels);
    radioPrint->setChecked(type == CKyView::kResolutionPrint);
    // Stored values outside a box's range are shown at the nearest limit; the view keeps them
    // until the user edits the box.
    int width = 0, height = 0;
    pView->PixelRes(width, height);
    pixelWidth->setValue(static_cast<double>(width));
    pixelHeight->setValue(static_cast<double>(height));
    totalPixels->setValue(static_cast<double>(pView->TotalPixels()));
    float pageW = 0, pageH = 0;
    pView->PageSize(pageW, pageH);
    pageWidth->setValue(static_cast<double>(pageW));
    pageHeight->setValue(static_cast<double>(pageH));
    pageDensity->setValue(static_cast<double>(pView->Density()));
    pageUnits->setCurrentIndex(std::clamp(pView->PageUnits(), 0, pageUnits->count() - 1));
    DepthOfField->setValue(static_cast<double>(pView->DepthOfField()));
    const float units = m_pHost->MetersToDrawingUnits(m_pHost->GetDoc(), pView->FocalDistance());
    FocalDistance->setValue(std::clamp(static_cast<double>(units), 0.0, 10000000.0));
    EnableFocalControls();
    EnableResolutionControls(type);
}

void RenderTabForm::EnableResolutionControls(int type) {
    const bool pixels = type == CKyView::kResolutionPixels;
    const bool print = type == CKyView::kResolutionPrint;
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
    const bool on = DepthOfField->valueDouble() > 0.0;
    labelFocalDistance->setEnabled(on);
    FocalDistance->setEnabled(on);
    PickDistance->setEnabled(on);
}

void RenderTabForm::setResolutionType(int type) {
    if (m_bIgnore) return;
    if (CKyView* pView = view(); pView && pView->ResolutionType() != type) {
        pView->SetResolutionType(type);
        settingsChanged();
    }
    EnableResolutionControls(type);
}

void RenderTabForm::radioViewport_CheckedChanged() {
    if (radioViewport->isChecked()) setResolutionType(CKyView::kResolutionViewport);
}

void RenderTabForm::radioPixels_CheckedChanged() {
    if (radioPixels->isChecked()) setResolutionType(CKyView::kResolutionPixels);
}

void RenderTabForm::radioPrint_CheckedChanged() {
    if (radioPrint->isChecked()) setResolutionType(CKyView::kResolutionPrint);
}

void RenderTabForm::totalPixels_ValueChanged() {
    if (m_bIgnore) return;
    if (CKyView* pView = view(); pView && pView->TotalPixels() != whole(totalPixels)) {
        pView->SetTotalPixels(whole(totalPixels));
        settingsChanged();
    }
}

void RenderTabForm::writePixelRes() {
    if (m_bIgnore) return;
    CKyView* pView = view();
    if (!pView) return;
    int w = 0, h = 0;
    pView->PixelRes(w, h);
    if (w == whole(pixelWidth) && h == whole(pixelHeight)) return;
    pView->SetPixelRes(whole(pixelWidth), whole(pixelHeight));
    settingsChanged();
}

void RenderTabForm::pixelWidth_ValueChanged() { writePixelRes(); }
void RenderTabForm::pixelHeight_ValueChanged() { writePixelRes(); }
void RenderTabForm::pixelHeight_Leave() { writePixelRes(); }

void RenderTabForm::pageUnits_SelectedIndexChanged() {
    if (m_bIgnore || pageUnits->currentIndex() < 0) return;
    if (CKyView* pView = view(); pView && pView->PageUnits() != pageUnits->currentIndex()) {
        pView->SetPageUnits(pageUnits->currentIndex());
        settingsChanged();
    }
}

void RenderTabForm::pageUnits_DropDown() {
    if (m_pHost) m_pHost->SetDropDownOpen(1);
}

void RenderTabForm::pageUnits_DropDownClosed() {
    if (m_pHost) m_pHost->SetDropDownOpen(0);
}

void RenderTabForm::writePageSize() {
    if (m_bIgnore) return;
    CKyView* pView = view();
    if (!pView) return;
    float w = 0, h = 0;
    pView->PageSize(w, h);
    if (w == single(pageWidth) && h == single(pageHeight)) return;
    pView->SetPageSize(single(pageWidth), single(pageHeight));
    settingsChanged();
}

void RenderTabForm::pageWidth_ValueChanged() { writePageSize(); }
void RenderTabForm::pageHeight_ValueChanged() { writePageSize(); }

void RenderTabForm::pageDensity_ValueChanged() {
    if (m_bIgnore) return;
    if (CKyView* pView = view(); pView && pView->Density() != whole(pageDensity)) {
        pView->SetDensity(whole(pageDensity));
        settingsChanged();
    }
}

void RenderTabForm::DepthOfField_ValueChanged() {
    if (m_bIgnore) return;
    if (CKyView* pView = view(); pView && pView->DepthOfField() != single(DepthOfField)) {
        pView->SetDepthOfField(single(DepthOfField));
        settingsChanged();
    }
    EnableFocalControls();
}

void RenderTabForm::FocalDistance_ValueChanged() {
    if (m_bIgnore) return;
    CKyView* pView = view();
    if (!pView) return;
    pView->SetFocalDistance(m_pHost->DrawingUnitsToMeters(m_pHost->GetDoc(), single(FocalDistance)));
    settingsChanged();
}

void RenderTabForm::PickDistance_Click() {
    if (m_bIgnore || !m_pHost) return;
    CKyDoc* pDoc = m_pHost->GetDoc();
    float distance = single(FocalDistance);
    if (!m_pHost->PickDistance(pDoc, distance)) return;
    CKyView* pView = view();
    if (!pView) return;
    pView->SetFocalDistance(m_pHost->DrawingUnitsToMeters(pDoc, distance));
    settingsChanged();
    zem::IgnoreGuard ignore(m_bIgnore);
    FocalDistance->setValue(static_cast<double>(distance));
}
