// A push button that shows one picture stretched over its whole face, with no frame, so what the
// user sees (and what a screen pick under the cursor returns) is exactly the picture. Used for
// the decal picture of the decal dialog. UI thread only; the button owns its copy of the picture.
#pragma once

#include <QAbstractButton>
#include <QImage>

namespace zem::objects {

class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PictureButton(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }

    QSize sizeHint() const override { return size(); }

signals:
    // The mouse button was released over the button, at this position in global coordinates.
    void released(QPoint global);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
};

}  // namespace zem::objects
