/*
 * Converts between lengths in metres and the numbers in the boxes: showScale divides by
 * m_ToMeters, readScale multiplies by it. A user's change arrives in axisChanged, which with the
 * lock on first rescales the other boxes, then remembers all values and raises ScaleChanged once.
 * The remembered values are the state before the next change, so every path that sets the boxes
 * must end in rememberValues. m_bIgnore keeps the control's own writes from being taken for user
 * edits.
 */
#include "ScaleControlCore.h"

#include "shell/NumberBox.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace zem {

namespace {

const Decimal kMinimum = Decimal::fromInt(0);
const Decimal kMaximum = Decimal::fromInt(1000000000);

// A small padlock, closed or open, drawn once per control.
QPixmap lockImage(bool closed) {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor metal(closed ? QColor(70, 92, 128) : QColor(128, 128, 128));
    QPen shackle(metal, 2.2);
    p.setPen(shackle);
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    // Both shackles are a half circle over two legs. Closed, both legs reach y = 10, inside the
    // body that starts at 9.5; open, the right leg ends at 6.5 and leaves a gap. The body is
    // painted afterwards and covers the leg ends.
    if (closed) {
        arc.moveTo(6, 10);
        arc.lineTo(6, 7);
        arc.arcTo(QRectF(6, 2.5, 8, 9), 180, -180);
        arc.lineTo(14, 10);
    } else {
        arc.moveTo(6, 10);
        arc.lineTo(6, 5.5);
        arc.arcTo(QRectF(6, 1, 8, 9), 180, -180);
        arc.lineTo(14, 6.5);
    }
    p.drawPath(arc);
    p.setPen(QPen(metal.darker(130), 1));
    p.setBrush(metal);
    p.drawRoundedRect(QRectF(4, 9.5, 12, 8.5), 1.5, 1.5);
    p.setPen(QPen(QColor(235, 235, 235), 1.4));
    p.drawLine(QPointF(10, 12.5), QPointF(10, 15));
    return pixmap;
}

}  // namespace

ScaleControlCore::ScaleControlCore(int axes, QWidget* parent) : QWidget(parent), m_axes(axes) {
    resize(180, axes == 3 ? 120 : 100);
    groupBox1 = new QGroupBox(tr("Scale"), this);
    groupBox1->setObjectName(QStringLiteral("groupBox1"));
    groupBox1->setGeometry(0, 0, 180, axes == 3 ? 120 : 100);

    // The order matters: SetLocked picks the image with the lock state as index.
    imageList1 = {lockImage(false), lockImage(true)};

    const char* labelNames[] = {"label21", "label22", "zLabel"};
    const char* boxNames[] = {"scaleX", "scaleY", "scaleZ"};
    const QString labelTexts[] = {tr("X:"), tr("Y:"), tr("Z:")};
    QLabel** labels[] = {&label21, &label22, &zLabel};
    NumberBox** boxes[] = {&scaleX, &scaleY, &scaleZ};
    for (int axis = 0; axis < axes; ++axis) {
        const int y = 22 + axis * 30;
        auto* label = new QLabel(labelTexts[axis], groupBox1);
        label->setObjectName(QString::fromLatin1(labelNames[axis]));
        label->setGeometry(10, y + 3, 22, 20);
        auto* box = new NumberBox(groupBox1);
        box->setObjectName(QString::fromLatin1(boxNames[axis]));
        box->setGeometry(34, y, 100, 24);
        box->setRange(kMinimum, kMaximum);
        // Set before the signal is connected, so the starting 1 does not reach axisChanged; it
        // matches the initial _X, _Y and _Z.
        box->setValue(Decimal::fromInt(1));
        *labels[axis] = label;
        *boxes[axis] = box;
        m_boxes.append(box);
        connect(box, &NumberBox::valueChanged, this, [this, axis] { axisChanged(axis); });
    }

    lockButton = new QToolButton(groupBox1);
    lockButton->setObjectName(QStringLiteral("lockButton"));
    lockButton->setAutoRaise(true);  // a flat button
    lockButton->setIconSize(QSize(20, 20));
    lockButton->setGeometry(142, axes == 3 ? 50 : 36, 28, 28);
    lockButton->setIcon(QIcon(imageList1.at(0)));
    connect(lockButton, &QToolButton::clicked, this, &ScaleControlCore::lockButton_Click);
    // Comes last because it walks m_boxes; a factor of 1 gives four decimal places and a step of
    // 0.01.
    SetToMeters(1.0f);
}

// The smaller the unit, the coarser the display: 0.001 gives one place and step 1, 0.0254 three
// places and step 0.1, 1 and above four places and step 0.01. Only the format changes here; the
// numbers in the boxes are not converted to the new unit, so the lengths have to be shown again
// after a change of factor.
void ScaleControlCore::SetToMeters(float factor) {
    m_ToMeters = factor;
    int places = 4;
    float step = 0.01f;
    if (factor < 0.01f) {
        places = 1;
        step = 1.0f;
    } else if (factor < 1.0f) {
        places = 3;
        step = 0.1f;
    }
    for (NumberBox* box : m_boxes) {
        box->setDecimals(places);
        // The steps are the single-precision values taken into decimals.
        box->setSingleStep(Decimal::fromDouble(static_cast<double>(step)));
    }
}

void ScaleControlCore::SetLocked(bool locked) {
    m_bLocked = locked;
    lockButton->setIcon(QIcon(imageList1.at(locked ? 1 : 0)));
}

QString ScaleControlCore::Title() const { return groupBox1->title(); }

void ScaleControlCore::SetTitle(const QString& title) { groupBox1->setTitle(title); }

Decimal& ScaleControlCore::remembered(int axis) { return axis == 0 ? _X : (axis == 1 ? _Y : _Z); }

void ScaleControlCore::rememberValues() {
    for (int axis = 0; axis < m_axes; ++axis) remembered(axis) = m_boxes[axis]->value();
}

// With a factor of 0.0254, a length of 0.0635 m is shown as 2.5. The values are read back from the
// boxes afterwards, so the next locked edit takes its ratios from what the boxes really hold.
void ScaleControlCore::showScale(const float* metres) {
    m_bIgnore = 1;
    for (int axis = 0; axis < m_axes; ++axis) {
        double v = static_cast<double>(metres[axis]);
        // Zero and negative lengths are raised to 1e-7 m as well.
        if (!(v >= 1e-7)) v = 1e-7;  // also catches NaN
        const double shown = v / static_cast<double>(m_ToMeters);
        m_boxes[axis]->setValue(Decimal::clamp(Decimal::fromDouble(shown), kMinimum, kMaximum));
    }
    m_bIgnore = 0;
    rememberValues();
}

void ScaleControlCore::readScale(float* metres) const {
    for (int axis = 0; axis < m_axes; ++axis)
        metres[axis] = static_cast<float>(m_boxes[axis]->valueDouble() * static_cast<double>(m_ToMeters));
}

// With the lock on, the others keep their ratio to the changed axis: from X 2, Y 4, changing X to
// 3 gives Y = 3 * (4 / 2) = 6.
void ScaleControlCore::axisChanged(int axis) {
    if (m_bIgnore) return;
    if (m_bLocked) {
        const Decimal changedBefore = remembered(axis);
        const Decimal changedNow = m_boxes[axis]->value();
        // Each setValue below can re-enter this method through valueChanged; unguarded, it would
        // rescale the boxes again and raise further signals.
        m_bIgnore = 1;
        for (int other = 0; other < m_axes; ++other) {
            if (other == axis) continue;
            // From zero no ratio can be formed, so the other boxes take the new number itself.
            const Decimal ratio = changedBefore.isZero() ? Decimal::fromInt(1) : remembered(other) / changedBefore;
            m_boxes[other]->setValue(Decimal::clamp(changedNow * ratio, kMinimum, kMaximum));
        }
        m_bIgnore = 0;
    }
    // Also done while unlocked, so that locking later starts from the current proportions.
    rememberValues();
    emit ScaleChanged(this);
}

void ScaleControlCore::lockButton_Click() { SetLocked(!Locked()); }

}  // namespace zem
