/*
 * Draws a horizontal colour scale with a logarithmic luminance axis. setRange stores the two ends;
 * paintEvent colours each column by its share of the bar's width and places each decade by its
 * share of the logarithmic span, with the texts taken from labels().
 */
#include "FalseColourLegend.h"

#include <kycore/Luminance.h>

#include <QPainter>

#include <algorithm>
#include <cmath>

FalseColourLegend::FalseColourLegend(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FalseColourLegend"));
    // The text lines above and below the bar and their margins leave the bar one text height plus
    // 2 pixels.
    setMinimumHeight(3 * fontMetrics().height() + 8);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The negated tests also turn away NaN. With low above zero and below high, the logarithms are
// defined and their difference, by which paintEvent divides, is above zero.
void FalseColourLegend::setRange(float low, float high) {
    if (!(low > 0.0f) || !(high > low)) return;
    m_low = low;
    m_high = high;
    update();
}

QString FalseColourLegend::decadeLabel(int decade) {
    if (decade >= -2 && decade <= 3) return QString::number(std::pow(10.0, decade), 'f', std::max(0, -decade));
    return QStringLiteral("1e%1").arg(decade);
}

QStringList FalseColourLegend::labels() const {
    QStringList out;
    const double a = std::log10(static_cast<double>(m_low)), b = std::log10(static_cast<double>(m_high));
    // The tolerance saves decades from float rounding: 0.1f lies slightly above 0.1, so its
    // logarithm is just over -1 and a plain ceil would give 0.
    for (int d = static_cast<int>(std::ceil(a - 1e-6)); d <= static_cast<int>(std::floor(b + 1e-6)); ++d)
        out << decadeLabel(d);
    return out;
}

void FalseColourLegend::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(32, 32, 32));
    const int textHeight = fontMetrics().height();
    // The unit above the bar, the decades under it.
    p.setPen(QColor(230, 230, 230));
    const QString unit = QStringLiteral("cd/m²");
    p.drawText(width() - 4 - fontMetrics().horizontalAdvance(unit), 1 + fontMetrics().ascent(), unit);
    const QRect bar = rect().adjusted(4, textHeight + 2, -4, -textHeight - 4);
    for (int x = 0; x < bar.width(); ++x) {
        const kycore::Rgb c = kycore::falseColour(bar.width() > 1 ? float(x) / float(bar.width() - 1) : 0.0f);
        p.setPen(QColor::fromRgbF(c.r, c.g, c.b));
        p.drawLine(bar.left() + x, bar.top(), bar.left() + x, bar.bottom());
    }
    p.setPen(QColor(230, 230, 230));
    const double a = std::log10(static_cast<double>(m_low)), b = std::log10(static_cast<double>(m_high));
    const QStringList texts = labels();
    const int firstDecade = static_cast<int>(std::ceil(a - 1e-6));
    int rightmost = -1000;
    for (int i = 0; i < texts.size(); ++i) {
        // Label i belongs to decade firstDecade + i, so firstDecade must be found as labels()
        // finds it. From 0.01 to 1 the label 0.1 lands in the middle of the bar.
        const int x = bar.left() + static_cast<int>((firstDecade + i - a) / (b - a) * (bar.width() - 1));
        p.drawLine(x, bar.bottom() + 1, x, bar.bottom() + 3);
        const QString& label = texts[i];
        const int w = fontMetrics().horizontalAdvance(label);
        const int left = std::clamp(x - w / 2, 0, width() - w);
        if (left < rightmost + 4) continue;  // no label over its neighbour
        p.drawText(left, bar.bottom() + 3 + fontMetrics().ascent(), label);
        rightmost = left + w;
    }
}
