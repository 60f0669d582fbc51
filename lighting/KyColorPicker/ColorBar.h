// A bar of a colour picker: shows one gradient picture of the owner's colour model with a marker
// at the current colour, and turns pointer positions into component values (MouseIn). A push
// button whose painting is replaced. UI thread only; the model belongs to the owner and must
// outlive the bar; the bar keeps its own bitmap of the last painted size, so painting in the
// steady state allocates nothing.
#pragma once

#include <QImage>
#include <QPen>
#include <QPushButton>

class QPainter;

namespace KyColorPicker {

class CColorPickerNative;

class ColorBar : public QPushButton {
    Q_OBJECT
public:
    enum Type { RgbBar = 0, HsvBar = 1, VerticalHueBar = 2, SVPalette = 3 };

    ColorBar(int type, int index, CColorPickerNative* pNative, QWidget* parent = nullptr);

    // Writes into col (RGB for type 0, HSV for the others) the component or components that
    // the client position (x, y) selects, the position held within the bar; other entries stay.
    void MouseIn(int x, int y, float* col) const;

    // Paints picture and marker at the bar's current size; paintEvent calls this.
    void PaintBar(QPainter& painter);

    int m_Type;
    int m_Index;
    CColorPickerNative* m_pNative;

signals:
    // The pointer was pressed or moved over the bar; buttons are the buttons held down.
    void MouseDown(int x, int y, Qt::MouseButtons buttons);
    void MouseMove(int x, int y, Qt::MouseButtons buttons);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const std::uint8_t* Picture(int width, int height, int* linelen);
    void DrawMarker(QPainter& painter, int width, int height) const;

    QImage m_pBitmap;  // 32-bit for drawing without conversion; filled from the blue-green-red picture
    QPen m_BlackPen{Qt::black};
    QPen m_WhitePen{Qt::white};
};

}  // namespace KyColorPicker
