// The shared design of the scale controls: two or three decimal number boxes in drawing units over
// lengths kept in metres, with a proportional lock. _MEScaleControl (X, Y, Z) and
// _MEScaleControl2d (X, Y) are this control with their axis count. UI thread only.
#pragma once

#include "shell/Decimal.h"

#include <QList>
#include <QPixmap>
#include <QWidget>

class QGroupBox;
class QLabel;
class QToolButton;

namespace zem {

class NumberBox;

class ScaleControlCore : public QWidget {
    Q_OBJECT
public:
    ScaleControlCore(int axes, QWidget* parent);

    // Metres per drawing unit; chooses the boxes' decimal places and step. Must be positive.
    void SetToMeters(float factor);
    bool Locked() const { return m_bLocked; }
    void SetLocked(bool locked);
    QString Title() const;
    void SetTitle(const QString& title);

    // The number boxes by axis (0 X, 1 Y, 2 Z), for the hosts' layout and for tests.
    NumberBox* box(int axis) const { return m_boxes.value(axis); }

    float m_ToMeters = 1.0f;
    int m_bIgnore = 0;
    bool m_bLocked = false;
    Decimal _X = Decimal::fromInt(1);
    Decimal _Y = Decimal::fromInt(1);
    Decimal _Z = Decimal::fromInt(1);

    QGroupBox* groupBox1 = nullptr;
    QLabel* label21 = nullptr;
    QLabel* label22 = nullptr;
    QLabel* zLabel = nullptr;
    NumberBox* scaleX = nullptr;
    NumberBox* scaleY = nullptr;
    NumberBox* scaleZ = nullptr;
    QToolButton* lockButton = nullptr;
    // Image 0 shows the open lock, image 1 the closed one: the index is the lock state.
    QList<QPixmap> imageList1;

signals:
    // Raised once after every change the user makes; never by SetScale.
    void ScaleChanged(QObject* sender);

protected:
    void showScale(const float* metres);
    void readScale(float* metres) const;

private:
    void axisChanged(int axis);
    void lockButton_Click();
    void rememberValues();
    Decimal& remembered(int axis);

    int m_axes;
    QList<NumberBox*> m_boxes;
};

}  // namespace zem
