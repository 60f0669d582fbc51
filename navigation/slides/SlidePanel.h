// What the three panels of the slide-show dialog share: the navigation object and the change
// notifier, handed over by the dialog before each showing, and the m_bIgnore guard. A panel
// fills its controls in SetControls and writes each change into the record or the host.
// UI thread only; nothing is owned.
#pragma once

#include <QWidget>

class CNavInfo;
class CSlideFormUpdater;
class QLabel;

namespace zem {
class NumberBox;
}

class SlidePanel : public QWidget {
    Q_OBJECT
public:
    explicit SlidePanel(QWidget* parent = nullptr) : QWidget(parent) {}

    virtual void SetControls() = 0;

    CNavInfo* m_pInfo = nullptr;
    CSlideFormUpdater* m_pSlideShow = nullptr;
    int m_bIgnore = 0;

protected:
    void Changed();
    // A label and a number box placed on one row of the panel.
    QLabel* AddLabel(const char* name, const QString& text, int y);
    zem::NumberBox* AddNumber(const char* name, double minimum, double maximum, double step, int decimals,
                              int x, int y, int width = 80);
};
