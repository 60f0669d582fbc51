/*
 * Edits a decimal value as text or by arrow steps, keeping the full value apart from its rounded
 * display. Typed text, steps and range changes all end in setValue(), which clamps, stores,
 * redraws and then signals a change.
 */
#include "NumberBox.h"

#include <QLineEdit>

namespace zem {

NumberBox::NumberBox(QWidget* parent) : QAbstractSpinBox(parent) {
    setAccelerated(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    connect(this, &QAbstractSpinBox::editingFinished, this, &NumberBox::commitText);
    showValue();
}

// The text is refreshed even when the value is unchanged, which replaces whatever was typed. The
// signal comes last, so handlers already read the new value.
void NumberBox::setValue(Decimal value) {
    value = Decimal::clamp(value, m_minimum, m_maximum);
    const bool changed = !(value == m_value);
    m_value = value;
    showValue();
    if (changed) emit valueChanged();
}

void NumberBox::setRange(Decimal minimum, Decimal maximum) {
    m_minimum = minimum;
    // A maximum below the minimum is raised to it: 5 and 3 give the range 5 to 5. Clamping the
    // current value again may emit valueChanged.
    m_maximum = maximum < minimum ? minimum : maximum;
    setValue(m_value);
}

void NumberBox::setDecimals(int places) {
    m_decimals = std::clamp(places, 0, 10);
    showValue();
}

void NumberBox::showValue() {
    const QString text = displayText();
    // Setting equal text again would needlessly move the cursor and drop the selection.
    if (lineEdit()->text() != text) lineEdit()->setText(text);
}

void NumberBox::stepBy(int steps) {
    // Typed text counts before the step: with step 1, typing 7 and pressing up gives 8.
    commitText();
    setValue(m_value + m_step * Decimal::fromInt(steps));
    selectAll();
}

QAbstractSpinBox::StepEnabled NumberBox::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (isReadOnly()) return enabled;
    if (m_value < m_maximum) enabled |= StepUpEnabled;
    if (m_value > m_minimum) enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State NumberBox::validate(QString& input, int&) const {
    const QString t = input.trimmed();
    if (t.isEmpty() || t == QStringLiteral("-") || t == QStringLiteral(".") || t == QStringLiteral("-."))
        return QValidator::Intermediate;
    Decimal d;
    if (!Decimal::parse(t, d)) return QValidator::Invalid;
    if (t.contains(u'e') || t.contains(u'E')) return QValidator::Invalid;
    // Out of range is only Intermediate, so that with a minimum of 10 the user can type 5 on the
    // way to 50.
    return (d < m_minimum || d > m_maximum) ? QValidator::Intermediate : QValidator::Acceptable;
}

void NumberBox::fixup(QString& input) const {
    Decimal d;
    // Text that is no number falls back to the current value.
    if (!Decimal::parse(input, d)) d = m_value;
    input = Decimal::clamp(d, m_minimum, m_maximum).toString(m_decimals);
}

void NumberBox::commitText() {
    const QString text = lineEdit()->text();
    // With one decimal, 1.25 shows as 1.3; leaving the field untouched must not turn it into 1.3.
    if (text == displayText()) return;  // unchanged: keep the full value behind the rounding
    Decimal typed;
    if (Decimal::parse(text, typed)) setValue(typed);
    else showValue();
}

void NumberBox::focusOutEvent(QFocusEvent* event) {
    // An editingFinished from the base class then finds the text already committed and changes
    // nothing.
    commitText();
    QAbstractSpinBox::focusOutEvent(event);
}

QSize NumberBox::sizeHint() const {
    QSize hint = QAbstractSpinBox::sizeHint();
    const QString widest = m_maximum.toString(m_decimals);
    const int textWidth = fontMetrics().horizontalAdvance(widest + QStringLiteral("  "));
    hint.setWidth(std::max(hint.width(), textWidth + 24));
    return hint;
}

}  // namespace zem
