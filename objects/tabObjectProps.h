// The "Object Properties" page of the control panel: render properties, decals and plants of
// the selected drawing objects. UI thread only. Created and owned by the control panel, which
// sets m_pHost (never owned) before every Reset.
#pragma once

#include <QWidget>

class CCPServices;

class tabObjectProps : public QWidget {
    Q_OBJECT
public:
    explicit tabObjectProps(QWidget* parent = nullptr);

    // Re-reads the selection from the host and fills the page.
    void Reset();

    CCPServices* m_pHost = nullptr;
    int m_bIgnore = 0;
};
