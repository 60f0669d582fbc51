// The "Render Settings" page of the control panel: what a render computes and how large its
// image is. UI thread only. Created and owned by the control panel, which sets m_pHost (never
// owned) before every Reset.
#pragma once

#include <QWidget>

class CCPServices;

class tabRenderSettings : public QWidget {
    Q_OBJECT
public:
    explicit tabRenderSettings(QWidget* parent = nullptr);

    // Fills the page from the document and the render view.
    void Reset();

    CCPServices* m_pHost = nullptr;
    int m_bIgnore = 0;
};
