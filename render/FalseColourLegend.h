// The legend of the render window's false-colour view: the colour scale from the range's low to
// its high luminance with the decades between labelled in cd/m^2. UI thread.
#pragma once

#include <QWidget>

class FalseColourLegend : public QWidget {
    Q_OBJECT
public:
    explicit FalseColourLegend(QWidget* parent = nullptr);

    void setRange(float low, float high);
    float low() const { return m_low; }
    float high() const { return m_high; }
    // The labels shown, from low to high.
    QStringList labels() const;
    // The label of 10^decade: "0.01" ... "1000", beyond that "1e4", "1e-3".
    static QString decadeLabel(int decade);

    QSize sizeHint() const override { return {200, 3 * fontMetrics().height() + 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float m_low = 0.01f;
    float m_high = 1.0f;
};
