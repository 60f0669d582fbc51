// "3D Slide Show": edits the working slide show of a WalkAbout window (its ordered slides, the
// delay and transition times and, in three collapsible panels, the output, exposure and quality
// settings), stores and loads named slide shows through the navigation host, and closes with the
// request the WalkAbout window carries out: preview, render or farm. Created once per WalkAbout
// window and reused; m_pInfo and m_pHost are set before every showing and not owned.
// UI thread only.
#pragma once

#include "CSlideFormUpdater.h"

#include <QDialog>
#include <QPixmap>
#include <QList>

class CCPServices;
class CNavInfo;
class QAction;
class QComboBox;
class QListWidget;
class QPushButton;
class QToolBar;
class SlideExposure;
class SlideOutput;
class SlideQuality;
class WindowShadePanel;
class WindowShadesControl;

namespace zem {
class NumberBox;
}

class SlideShowForm : public QDialog {
    Q_OBJECT
public:
    // Results of exec() besides QDialog::Rejected (the window was closed).
    static constexpr int kResultOK = QDialog::Accepted;
    static constexpr int kResultPreview = 2;
    static constexpr int kResultRender = 3;
    static constexpr int kResultFarm = 4;

    explicit SlideShowForm(CNavInfo* pInfo = nullptr, CCPServices* pHost = nullptr, QWidget* parent = nullptr);

    CNavInfo* m_pInfo = nullptr;
    CCPServices* m_pHost = nullptr;
    int m_bIgnore = 0;
    CSlideFormUpdater m_pUpdater{this};
    SlideOutput* pOutput = nullptr;
    SlideExposure* pExposure = nullptr;
    SlideQuality* pQuality = nullptr;

    QToolBar* toolStrip1 = nullptr;
    QAction* AddView = nullptr;
    QAction* RemoveSlide = nullptr;
    QAction* removeAll = nullptr;
    QAction* MoveUp = nullptr;
    QAction* MoveDown = nullptr;
    QAction* saveSlideShow = nullptr;
    QComboBox* SlideShowList = nullptr;
    QListWidget* listBox1 = nullptr;
    zem::NumberBox* Delay = nullptr;
    zem::NumberBox* Transition = nullptr;
    QPushButton* Preview = nullptr;
    QPushButton* Raytrace = nullptr;
    QPushButton* Farm = nullptr;
    QPushButton* OK = nullptr;
    WindowShadesControl* panel1 = nullptr;
    QList<QPixmap> windowShadeImages;

    // The slides' view names in order.
    QStringList Slides() const;
    // Stores the slides under `name`; the host's result (0 = refused).
    int StoreSlides(const QString& name);
    // Fills every control from the slides, the host and the record.
    void SetControls();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    WindowShadePanel* AddPanel(const QString& title, QWidget* content);
    void FillSlideShowList();
    void LoadInto(const QString& name);
    void UpdateMoveButtons();
    void StoreAndClose(int result);

    void AddView_Click();
    void RemoveSlide_Click();
    void removeAll_Click();
    void MoveUp_Click();
    void MoveDown_Click();
    void saveSlideShow_Click();
    void SlideShowList_SelectedIndexChanged();
    void listBox1_SelectedIndexChanged();
    void Delay_ValueChanged();
    void Transition_ValueChanged();
    void Preview_Click();
    void Raytrace_Click();
    void Farm_Click();
    void OK_Click();
};
