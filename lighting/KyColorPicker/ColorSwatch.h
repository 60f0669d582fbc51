// A swatch: a push button filled over its whole client area with one opaque colour inside a
// one-pixel frame of the palette's mid tone. The owner
// sets m_Col and calls update(). UI thread only.
#pragma once

#include <QColor>
#include <QPushButton>

namespace KyColorPicker {

class ColorSwatch : public QPushButton {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget* parent = nullptr);

    // Sets m_Col from a colour of three components 0 to 1 (bytes by the picker's rounding rule).
    void SetRGB(const float* rgb);

    QColor m_Col{0, 0, 0};

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace KyColorPicker
