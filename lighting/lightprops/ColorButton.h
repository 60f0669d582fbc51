// A push button filled with a colour (a light's or the fog's), with an optional text over it such
// as "Varies". Clicking is left to the owner, which opens the colour picker. UI thread only.
#pragma once

#include <QColor>
#include <QPushButton>

namespace zem {

class ColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColorButton(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color = Qt::white;
};

}  // namespace zem
