// A decimal number box: up/down arrows and a text field over a zem::Decimal value.
// The box keeps the full value it was given or that the user typed and only shows it rounded to
// its number of decimal places. Setting a value (from code or by the user) that differs from the
// current one emits valueChanged; windows guard their handlers with their own m_bIgnore flag.
// Values outside minimum..maximum are clamped. UI thread only.
#pragma once

#include "shell/Decimal.h"

#include <QAbstractSpinBox>

namespace zem {

class NumberBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit NumberBox(QWidget* parent = nullptr);

    Decimal value() const { return m_value; }
    double valueDouble() const { return m_value.toDouble(); }
    void setValue(Decimal value);
    void setValue(double value) { setValue(Decimal::fromDouble(value)); }

    Decimal minimum() const { return m_minimum; }
    Decimal maximum() const { return m_maximum; }
    void setRange(Decimal minimum, Decimal maximum);
    void setRange(double minimum, double maximum) {
        setRange(Decimal::fromDouble(minimum), Decimal::fromDouble(maximum));
    }
    int decimals() const { return m_decimals; }
    void setDecimals(int places);
    Decimal singleStep() const { return m_step; }
    void setSingleStep(Decimal step) { m_step = step; }
    void setSingleStep(double step) { m_step = Decimal::fromDouble(step); }

    // What the box shows for its current value.
    QString displayText() const { return m_value.toString(m_decimals); }
    // The text field, for windows that select or style it and for tests that type into it.
    QLineEdit* editor() const { return lineEdit(); }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    QSize sizeHint() const override;

signals:
    void valueChanged();

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void commitText();
    void showValue();

    Decimal m_value;
    Decimal m_minimum = Decimal::fromInt(0);
    Decimal m_maximum = Decimal::fromInt(100);
    Decimal m_step = Decimal::fromInt(1);
    int m_decimals = 0;
};

}  // namespace zem
