// "Animation": edits the animation settings held in the navigation record (frames, passes, size,
// field of view, exposure, the frame range, the camera and target paths) and names stored
// animations. It closes with a request in m_AnimRequest that the WalkAbout window carries out
// (pick a path, preview, render, farm). Created once per WalkAbout window and shown again after
// every request; it reloads the working animation "_LAST_" at each showing. UI thread only; the
// navigation object and host services are the WalkAbout window's.
#pragma once

#include "shell/SettingBindings.h"

#include "host/ZemTypes.h"

#include <QDialog>

class CCPServices;
class CNavInfo;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolBar;

namespace zem {
class NumberBox;
}

class Animation : public QDialog {
    Q_OBJECT
public:
    // Values of m_AnimRequest.
    static constexpr int kRequestNone = 0;
    static constexpr int kRequestCameraPath = 1;
    static constexpr int kRequestTargetPath = 2;
    static constexpr int kRequestRender = 3;
    static constexpr int kRequestPreview = 4;
    static constexpr int kRequestFarm = 5;
    // Bits of m_AnimFlags.
    static constexpr int kTargetPath = 1;
    static constexpr int kAutoExposure = 2;
    static constexpr int kAllFrames = 4;
    static constexpr int kAlpha = 8;

    explicit Animation(CNavInfo* pInfo = nullptr, CCPServices* pHost = nullptr, QWidget* parent = nullptr);

    CNavInfo* m_pInfo = nullptr;
    CCPServices* m_pHost = nullptr;
    int m_ValidPaths = 0;
    int m_bIgnore = 0;

    QToolBar* toolStrip1 = nullptr;
    QAction* saveAnimation = nullptr;
    QComboBox* AnimationList = nullptr;
    QPushButton* Camera = nullptr;
    QLabel* cameraLabel = nullptr;
    QCheckBox* hasTarget = nullptr;
    QPushButton* Target = nullptr;
    QLabel* targetLabel = nullptr;
    QLabel* label1 = nullptr;
    zem::NumberBox* Frames = nullptr;
    QLabel* label2 = nullptr;
    zem::NumberBox* Passes = nullptr;
    QLabel* label3 = nullptr;
    zem::NumberBox* ResX = nullptr;
    QLabel* label4 = nullptr;
    zem::NumberBox* ResY = nullptr;
    QLabel* label5 = nullptr;
    zem::NumberBox* FOV = nullptr;
    QLabel* label6 = nullptr;
    zem::NumberBox* Brightness = nullptr;
    QLabel* label7 = nullptr;
    zem::NumberBox* Burn = nullptr;
    QLabel* label8 = nullptr;
    zem::NumberBox* Saturation = nullptr;
    QCheckBox* AutoExposure = nullptr;
    QCheckBox* Alpha = nullptr;
    QGroupBox* groupBox1 = nullptr;
    QRadioButton* allFrames = nullptr;
    QRadioButton* someFrames = nullptr;
    zem::NumberBox* StartFrame = nullptr;
    QLabel* label9 = nullptr;
    zem::NumberBox* MaxFrame = nullptr;
    QPushButton* Preview = nullptr;
    QPushButton* Raytrace = nullptr;
    QPushButton* Farm = nullptr;
    QPushButton* OK = nullptr;

    // Fills every control from the record (change handling suppressed).
    void FillControls();
    // The animation's values bound to the camera's settings.
    const zem::SettingBindings<CNavInfo>& Bindings() const { return m_bindings; }
    // Describes the paths and enables the controls that depend on them.
    void UpdatePathControls();
    // Refills AnimationList with the stored animations (change handling suppressed).
    void FillAnimationList();

    void saveAnimation_Click();
    void AnimationList_SelectedIndexChanged();
    void Camera_Click();
    void Target_Click();
    void Preview_Click();
    void Raytrace_Click();
    void Farm_Click();
    void OK_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void bindControls();
    void clearListSelection();
    void showMaxFrame();
    void enableFrameRange();
    void closeWith(int request, bool saveLast);

    bool m_bLocalized = false;
    zem::SettingBindings<CNavInfo> m_bindings{m_bIgnore, [this] { return m_pInfo; }};
};
