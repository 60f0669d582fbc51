// "Channels": the modeless window in which the user re-weights the lighting channels of a rendered
// image and renames them. Nine rows: channels 0..7 and the background (8). Every change is written
// to the view (multipliers) or the document (names) at once and the render display is repainted.
// UI thread only.
#pragma once

#include <QPoint>
#include <QWidget>

class CCPServices;
class CKyDoc;
class CKyView;
class QLineEdit;
class QSlider;

namespace zem {
class NumberBox;
}

class ChannelForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRows = 9;

    explicit ChannelForm(QWidget* owner = nullptr);

    // Set by the render window before the window is shown.
    CKyView* m_pView = nullptr;     // the rendered view whose multipliers are edited
    QWidget* rtDisplay = nullptr;   // the render display, repainted after each change
    CKyDoc* m_pDoc = nullptr;       // channel names and count
    CCPServices* m_pHost = nullptr;
    int m_bBackground = 0;          // the background row is usable
    int m_bIgnore = 0;

    // Where the window was last moved to, shared by every instance; (0, 0) = never moved.
    static QPoint m_Location;

    QLineEdit* textBox[kRows] = {};             // textBox1 .. textBox9
    QSlider* Channel[kRows] = {};               // Channel0 .. Channel8, 0..500
    zem::NumberBox* ChannelText[kRows] = {};    // Channel0Text .. Channel8Text, 0..10000

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void Fill();
    void Slider_Scroll(int row);
    void Text_ValueChanged(int row);
    void Name_TextChanged(int row);
    void repaintDisplay();
};
