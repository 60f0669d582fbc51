// The WalkAbout window's "Background" page: the picture shown behind the model in the preview,
// whether it keeps its aspect ratio, its scale and offset. UI thread only; owned by its window,
// whose camera, host and flags it shares.
#pragma once

#include "shell/SettingBindings.h"

#include <QString>
#include <QWidget>

class CCPServices;
class CNavInfo;
class NavForm;
class QCheckBox;
class QPushButton;

namespace zem {
class NumberBox;
}  // namespace zem

class WalkAboutBackgroundPage : public QWidget {
    Q_OBJECT
public:
    explicit WalkAboutBackgroundPage(NavForm& form);

    // Fills the page from the camera's background and shows its picture on the button.
    void Reset();

    // Folder of the last chosen picture: where the next file dialog starts.
    QString backgroundPath;

    // The picture's placement bound to the camera's background; the picture itself is chosen by
    // handlers of its own.
    const zem::SettingBindings<CNavInfo>& Bindings() const { return m_bindings; }

private:
    void showBackgroundPicture(const QString& path);
    QString askBackgroundFile();
    void checkImage_CheckedChanged();
    void imageButton_Click();
    void bindControls();

    NavForm& m_form;
    CNavInfo*& m_pInfo;
    CCPServices*& m_pHost;
    int& m_Initialized;
    int& m_bIgnore;

    QCheckBox* checkImage = nullptr;
    QPushButton* imageButton = nullptr;
    QCheckBox* FixAspect = nullptr;
    zem::NumberBox* XScale = nullptr;
    zem::NumberBox* YScale = nullptr;
    zem::NumberBox* XOffset = nullptr;
    zem::NumberBox* YOffset = nullptr;

    zem::SettingBindings<CNavInfo> m_bindings{m_bIgnore, [this] { return m_pInfo; }};
};
