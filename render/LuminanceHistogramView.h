// The render window's luminance histogram: the pixels of the displayed image counted over
// log-spaced bins of their linear luminance (cd/m^2), drawn as bars with the range's decades
// marked below. Fed at pass ends from the film (CKyView::LuminanceHistogram). UI thread.
#pragma once

#include <kycore/Luminance.h>

#include <QWidget>

class LuminanceHistogramView : public QWidget {
    Q_OBJECT
public:
    explicit LuminanceHistogramView(QWidget* parent = nullptr);

    // tipFormat: the tooltip with %1 the least, %2 the greatest and %3 the mean luminance.
    void setHistogram(kycore::LuminanceHistogram histogram, const QString& tipFormat);
    const kycore::LuminanceHistogram& histogram() const { return m_histogram; }
    // The tallest bar's height in the plot area, as drawn (0 before any pixels).
    int plotHeight() const;

    QSize sizeHint() const override { return {200, 84}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect plotRect() const;
    kycore::LuminanceHistogram m_histogram;
};
