/*
 * Builds the seven placement boxes in a form's grid and ties them to the document: top, bottom and
 * width for a cylinder, scales and offsets for a plane. Fill moves document values into the boxes,
 * and each handler writes its own box back through writable(), which blocks writes while the
 * owning form fills itself. Top and Bottom limit each other's range so that the bottom edge cannot
 * be moved above the top. Angles are converted between degrees and radians, and offsets change
 * sign in both directions.
 */
#include "ProjectionControls.h"

#include "SkyAngles.h"

#include "shell/NumberBox.h"

#include <kyobjects/CKyDoc.h>

#include <QGridLayout>
#include <QLabel>

#include <algorithm>

namespace zem {

namespace {

NumberBox* box(QWidget* form, const char* name, double minimum, double maximum, double step) {
    auto* b = new NumberBox(form);
    b->setObjectName(QLatin1String(name));
    b->setRange(minimum, maximum);
    b->setSingleStep(step);
    b->setDecimals(2);
    return b;
}

}  // namespace

// ignore and target are kept as references to the form's own variables, so each handler sees their
// current values. The form is the QObject parent and deletes this object.
ProjectionControls::ProjectionControls(QWidget* form, QGridLayout* grid, int row, std::function<CKyDoc*()> doc,
                                       int& ignore, int& target)
    : QObject(form), m_doc(std::move(doc)), m_bIgnore(ignore), m_Which(target) {
    Top = box(form, "Top", -90, 90, 1);
    Bottom = box(form, "Bottom", -90, 90, 1);
    Width = box(form, "Width", 0, 360, 1);
    XScale = box(form, "XScale", 0.01, 1000, 0.1);
    YScale = box(form, "YScale", 0.01, 1000, 0.1);
    XOffset = box(form, "XOffset", -1, 1, 0.01);
    YOffset = box(form, "YOffset", -1, 1, 0.01);
    const char* labelNames[7] = {"labelTop", "labelBottom", "labelWidth", "labelXScale",
                                 "labelYScale", "labelXOffset", "labelYOffset"};
    const QString texts[7] = {tr("Top:"), tr("Bottom:"), tr("Width:"), tr("XScale:"),
                              tr("YScale:"), tr("XOffset:"), tr("YOffset:")};
    NumberBox* boxes[7] = {Top, Bottom, Width, XScale, YScale, XOffset, YOffset};
    // Names, texts and boxes are parallel arrays; SetVisibility relies on the same order to match
    // m_labels with the boxes.
    for (int i = 0; i < 7; ++i) {
        m_labels[i] = new QLabel(texts[i], form);
        m_labels[i]->setObjectName(QLatin1String(labelNames[i]));
        grid->addWidget(m_labels[i], row + i, 0);
        grid->addWidget(boxes[i], row + i, 1);
    }
    // First free grid row below the boxes, 11 when they start at row 4.
    m_nextRow = row + 7;

    connect(Top, &NumberBox::valueChanged, this, &ProjectionControls::Top_ValueChanged);
    connect(Bottom, &NumberBox::valueChanged, this, &ProjectionControls::Bottom_ValueChanged);
    connect(Width, &NumberBox::valueChanged, this, &ProjectionControls::Width_ValueChanged);
    connect(XScale, &NumberBox::valueChanged, this, &ProjectionControls::XScale_ValueChanged);
    connect(YScale, &NumberBox::valueChanged, this, &ProjectionControls::YScale_ValueChanged);
    connect(XOffset, &NumberBox::valueChanged, this, &ProjectionControls::XOffset_ValueChanged);
    connect(YOffset, &NumberBox::valueChanged, this, &ProjectionControls::YOffset_ValueChanged);
}

// The caller must hold the ignore counter. Otherwise the handlers would write to the document and
// narrow the ranges while the boxes are half filled.
void ProjectionControls::Fill(const CKyDoc& doc) {
    const int target = m_Which;
    // Both ranges are opened fully before new values go in. With an old bottom of 10, Top would
    // still be limited to 10..90 and could not take a new value of -20.
    Top->setRange(-90, 90);
    Bottom->setRange(-90, 90);
    // Index 1 is the top angle and index 0 the bottom one; clamping keeps rounding in the
    // conversion from leaving the range.
    const double top = std::clamp(toDegrees(doc.GetBgImageAngle(1, target)), -90.0, 90.0);
    const double bottom = std::clamp(toDegrees(doc.GetBgImageAngle(0, target)), -90.0, 90.0);
    Top->setValue(top);
    Bottom->setValue(bottom);
    // Couples the two again: top 45 and bottom -30 give Top the range -30..90 and Bottom the range
    // -90..45.
    Top->setRange(Bottom->valueDouble(), 90);
    Bottom->setRange(-90, Top->valueDouble());
    Width->setValue(std::clamp(toDegrees(doc.GetBgWidthAngle(target)), 0.0, 360.0));
    XScale->setValue(static_cast<double>(doc.GetBgImageXScale(target)));
    YScale->setValue(static_cast<double>(doc.GetBgImageYScale(target)));
    // The document holds offsets with the opposite sign: a stored 0.25 is shown as -0.25, and the
    // handlers negate it again on the way back.
    XOffset->setValue(-static_cast<double>(doc.GetBgImageXOffset(target)));
    YOffset->setValue(-static_cast<double>(doc.GetBgImageYOffset(target)));
}

void ProjectionControls::SetVisibility(int projection) {
    const bool cylinder = projection == Cylindrical;
    const bool planar = projection == Planar;
    NumberBox* boxes[7] = {Top, Bottom, Width, XScale, YScale, XOffset, YOffset};
    for (int i = 0; i < 7; ++i) {
        // The first three boxes belong to the cylinder and the other four to the plane, so a
        // spherical projection hides all seven.
        const bool shown = i < 3 ? cylinder : planar;
        boxes[i]->setVisible(shown);
        m_labels[i]->setVisible(shown);
    }
}

// Returns null while the form fills itself or when there is no document; every handler takes null
// as the sign to do nothing.
CKyDoc* ProjectionControls::writable() const { return m_bIgnore ? nullptr : m_doc(); }

void ProjectionControls::Top_ValueChanged() {
    CKyDoc* doc = writable();
    if (!doc) return;
    doc->SetBgImageAngle(1, toRadians(Top->valueDouble()), m_Which);
    // Bottom's upper limit follows the new top; Bottom_ValueChanged does the reverse for Top's
    // lower limit.
    Bottom->setRange(-90, Top->valueDouble());
}

void ProjectionControls::Bottom_ValueChanged() {
    CKyDoc* doc = writable();
    if (!doc) return;
    doc->SetBgImageAngle(0, toRadians(Bottom->valueDouble()), m_Which);
    Top->setRange(Bottom->valueDouble(), 90);
}

void ProjectionControls::Width_ValueChanged() {
    if (CKyDoc* doc = writable()) doc->SetBgWidthAngle(toRadians(Width->valueDouble()), m_Which);
}

void ProjectionControls::XScale_ValueChanged() {
    if (CKyDoc* doc = writable()) doc->SetBgImageXScale(XScale->value().toFloat(), m_Which);
}

void ProjectionControls::YScale_ValueChanged() {
    if (CKyDoc* doc = writable()) doc->SetBgImageYScale(YScale->value().toFloat(), m_Which);
}

void ProjectionControls::XOffset_ValueChanged() {
    // Negated to undo the sign change made in Fill, so that a value shown and stored again stays
    // the same.
    if (CKyDoc* doc = writable()) doc->SetBgImageXOffset(-XOffset->value().toFloat(), m_Which);
}

void ProjectionControls::YOffset_ValueChanged() {
    if (CKyDoc* doc = writable()) doc->SetBgImageYOffset(-YOffset->value().toFloat(), m_Which);
}

}  // namespace zem
