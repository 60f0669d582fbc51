/*
 * Holds one luminance histogram and paints it as bars over a logarithmic axis. setHistogram
 * replaces the data and the tooltip and asks for a repaint. paintEvent scales the bars so that the
 * fullest bin fills the plot's height, which is why plotHeight can answer without looking at the
 * bins.
 */
#include "LuminanceHistogramView.h"

#include "FalseColourLegend.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

LuminanceHistogramView::LuminanceHistogramView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LuminanceHistogram"));
    setMinimumHeight(72);
    // The widget promises Qt to paint all its pixels, so paintEvent has to fill the whole
    // rectangle before it may return early for an empty histogram.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LuminanceHistogramView::setHistogram(kycore::LuminanceHistogram histogram, const QString& tipFormat) {
    m_histogram = std::move(histogram);
    // Three significant digits are kept: 0.012345 reads 0.0123 and 1234.5 reads 1.23e+03.
    const auto cd = [](float v) { return QString::number(static_cast<double>(v), 'g', 3); };
    setToolTip(m_histogram.pixels == 0
                   ? QString()
                   : QString(tipFormat)
                         .arg(cd(m_histogram.minimum), cd(m_histogram.maximum), cd(static_cast<float>(m_histogram.mean))));
    update();
}

QRect LuminanceHistogramView::plotRect() const { return rect().adjusted(2, 2, -2, -fontMetrics().height() - 4); }

int LuminanceHistogramView::plotHeight() const { return m_histogram.pixels ? plotRect().height() : 0; }

void LuminanceHistogramView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(32, 32, 32));
    const QRect plot = plotRect();
    p.setPen(QColor(80, 80, 80));
    p.drawRect(plot.adjusted(0, 0, -1, -1));
    const auto& counts = m_histogram.counts;
    if (counts.empty() || m_histogram.pixels == 0) return;
    const uint32_t tallest = std::max<uint32_t>(1, *std::max_element(counts.begin(), counts.end()));
    const double binWidth = static_cast<double>(plot.width()) / static_cast<double>(counts.size());
    for (size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] == 0) continue;
        // A bin with few pixels still shows: 1 pixel against a tallest bin of 1000 in a plot 50
        // high rounds to 0 and is raised to 1.
        const int h = std::max(1, static_cast<int>(std::lround(static_cast<double>(counts[i]) / tallest * plot.height())));
        const int x0 = plot.left() + static_cast<int>(binWidth * static_cast<double>(i));
        // Both edges come from one formula, so neighbouring bars meet without gaps: with bins
        // 3.0625 wide, bin 15 runs from 45 to 49 and bin 16 starts at 49.
        const int x1 = plot.left() + static_cast<int>(binWidth * static_cast<double>(i + 1));
        p.fillRect(QRect(x0, plot.bottom() + 1 - h, std::max(1, x1 - x0), h), QColor(220, 220, 220));
    }
    // The decades of the range under the plot.
    const double a = std::log10(static_cast<double>(m_histogram.low));
    const double b = std::log10(static_cast<double>(m_histogram.high));
    p.setPen(QColor(230, 230, 230));
    const int textTop = plot.bottom() + 2;
    int rightmost = -1000;
    for (int d = static_cast<int>(std::ceil(a - 1e-6)); d <= static_cast<int>(std::floor(b + 1e-6)); ++d) {
        const int x = plot.left() + static_cast<int>((d - a) / (b - a) * plot.width());
        p.drawLine(x, plot.bottom() - 3, x, plot.bottom());
        const QString label = FalseColourLegend::decadeLabel(d);
        const int w = fontMetrics().horizontalAdvance(label);
        const int left = std::clamp(x - w / 2, 0, width() - w);
        if (left < rightmost + 4) continue;  // no label over its neighbour
        p.drawText(left, textTop + fontMetrics().ascent(), label);
        rightmost = left + w;
    }
}
