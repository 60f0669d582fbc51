// A drop-down list that tells when its list opens and closes, so a window can tell the host
// (CCPServices::SetDropDownOpen) that a pop-up is up over the drawing. UI thread only; owned
// by its parent widget.
#pragma once

#include <QComboBox>

namespace zem {

class DropDownList : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownList(QWidget* parent = nullptr) : QComboBox(parent) {}

    void showPopup() override;
    void hidePopup() override;

signals:
    void DropDown();
    void DropDownClosed();

private:
    bool m_bOpen = false;
};

}  // namespace zem
