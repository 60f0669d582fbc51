// The control in which a view paints its current image. Painting asks the view to draw its image
// into this control (CKyView::DisplayRaytracingInWindow, which reaches the control through the
// display sink); without a view or an image the control is grey. UI thread, except that the sink
// may deliver images from the render thread.
#pragma once

#include "render/DisplayTarget.h"

#include <QWidget>

class CKyView;

namespace KyDisplayForm {

class RTDisplay : public QWidget {
    Q_OBJECT
public:
    explicit RTDisplay(QWidget* parent = nullptr);
    ~RTDisplay() override;

    CKyView* m_pView = nullptr;  // not owned

    // Requests a repaint; safe from any thread.
    void requestRepaint();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    zem::DisplayTarget m_target;
};

}  // namespace KyDisplayForm
