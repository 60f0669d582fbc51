// "Sun Study": edits the sun-study settings of a WalkAbout window, which live in the sun-study
// members of its navigation record, stores and loads named sun studies through the host, and
// closes with Render when the user asks for the frames to be rendered (the WalkAbout window
// then runs SunStudyRun). Created once per WalkAbout window and reused; m_pInfo is set before
// every showing and not owned. UI thread only.
#pragma once

#include "shell/SettingBindings.h"

#include <QDialog>

class CNavInfo;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QTimeEdit;
class QPushButton;
class QToolBar;

namespace zem {
class NumberBox;
}

class SunStudy : public QDialog {
    Q_OBJECT
public:
    static constexpr int kResultOK = QDialog::Accepted;
    static constexpr int kResultRender = 2;

    explicit SunStudy(CNavInfo* pInfo = nullptr, QWidget* parent = nullptr);

    CNavInfo* m_pInfo = nullptr;
    int m_bIgnore = 0;

    QToolBar* toolStrip1 = nullptr;
    QAction* saveSunStudy = nullptr;
    QComboBox* SunStudyList = nullptr;
    QComboBox* Type = nullptr;
    QDateEdit* Date = nullptr;
    QTimeEdit* Time = nullptr;
    zem::NumberBox* Minutes = nullptr;
    zem::NumberBox* MinutesPerFrame = nullptr;
    zem::NumberBox* Days = nullptr;
    zem::NumberBox* DaysPerFrame = nullptr;
    zem::NumberBox* passesPerFrame = nullptr;
    zem::NumberBox* ResX = nullptr;
    zem::NumberBox* ResY = nullptr;
    zem::NumberBox* Brightness = nullptr;
    zem::NumberBox* Burn = nullptr;
    zem::NumberBox* Saturation = nullptr;
    zem::NumberBox* StartFrame = nullptr;
    zem::NumberBox* MaxFrame = nullptr;
    QCheckBox* showText = nullptr;
    QPushButton* Raytrace = nullptr;
    QPushButton* OK = nullptr;

    // Fills the controls from the record with change handling suppressed.
    void SetControls();
    // Daily: minutes enabled, days disabled; seasonal the reverse.
    void EnableControls();
    // The study's values bound to the camera's sun study; the date and time have handlers of
    // their own.
    const zem::SettingBindings<CNavInfo>& Bindings() const { return m_bindings; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void FillSunStudyList();
    void Changed();
    void bindControls();

    void Date_ValueChanged();
    void Time_ValueChanged();
    void SunStudyList_SelectedIndexChanged();
    void saveSunStudy_Click();
    void OK_Click();
    void Raytrace_Click();

    zem::SettingBindings<CNavInfo> m_bindings{m_bIgnore, [this] { return m_pInfo; }};
};
