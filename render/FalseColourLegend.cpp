#include "FalseColourLegend.h"

#include <kycore/Luminance.h>

#include <QPainter>

#include <algorithm>
#include <cmath>

FalseColourLegend::FalseColourLegend(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FalseColourLegend"));
    setMinimumHeight(36);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FalseColourLegend::setRange(float low, float high) {
    if (!(low > 0.0f) || !(high > low)) return;
    m_low = low;
    m_high = high;
    update();
}

QStringList FalseColourLegend::labels() const {
    QStringList out;
    const double a = std::log10(static_cast<double>(m_low)), b = std::log10(static_cast<double>(m_high));
    for (int d = static_cast<int>(std::ceil(a - 1e-6)); d <= static_cast<int>(std::floor(b + 1e-6)); ++d)
        out << QString::number(std::pow(10.0, d), 'g', 3);
    return out;
}

void FalseColourLegend::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(32, 32, 32));
    const int textHeight = fontMetrics().height();
    const QRect bar = rect().adjusted(4, 2, -4, -textHeight - 4);
    for (int x = 0; x < bar.width(); ++x) {
        const kycore::Rgb c = kycore::falseColour(bar.width() > 1 ? float(x) / float(bar.width() - 1) : 0.0f);
        p.setPen(QColor::fromRgbF(c.r, c.g, c.b));
        p.drawLine(bar.left() + x, bar.top(), bar.left() + x, bar.bottom());
    }
    p.setPen(QColor(230, 230, 230));
    const double a = std::log10(static_cast<double>(m_low)), b = std::log10(static_cast<double>(m_high));
    const QStringList texts = labels();
    const int firstDecade = static_cast<int>(std::ceil(a - 1e-6));
    for (int i = 0; i < texts.size(); ++i) {
        const int x = bar.left() + static_cast<int>((firstDecade + i - a) / (b - a) * (bar.width() - 1));
        p.drawLine(x, bar.bottom() + 1, x, bar.bottom() + 3);
        const QString label = i + 1 == texts.size() ? texts[i] + QStringLiteral(" cd/m²") : texts[i];
        const int w = fontMetrics().horizontalAdvance(label);
        p.drawText(std::clamp(x - w / 2, 0, width() - w), bar.bottom() + 3 + fontMetrics().ascent(), label);
    }
}
