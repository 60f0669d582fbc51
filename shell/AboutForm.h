// The about window: the product's picture, the open-source libraries it is built on with their
// licences, and the version of the render-core library. UI thread only; shown modally by the
// control panel and destroyed after its run. m_pHost is never owned.
#pragma once

#include <QDialog>
#include <QString>

class CCPServices;

class AboutForm : public QDialog {
    Q_OBJECT
public:
    explicit AboutForm(CCPServices* pHost, QWidget* parent = nullptr);

    // "major.minor.build" of the render-core library found through the host's toolkit, or of the
    // one loaded into this process when the toolkit cannot find it.
    static QString RenderCoreVersion(CCPServices* pHost);
    // The version in the file name of a versioned shared library ("libkycore.so.18.0.0" gives
    // "18.0.0", following links), or empty when the name carries none.
    static QString FileVersion(const QString& path);

    CCPServices* m_pHost = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_bLoaded = false;
};
