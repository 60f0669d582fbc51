// The WalkAbout window: moves the host's WalkAbout camera through the model in the preview the
// host draws into the display, sets projection, field of view, resolution, background image,
// depth of field, clipping and a render region, renders the view and loads stored views.
// Modeless; UI thread only. m_pInfo and m_pHost are never owned; the host keeps m_pInfo alive
// until this window has closed. m_pOpenNavForms is the control panel's list, shared.
#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "navigation/production/ProductionTarget.h"

class CCPServices;
class CKyDoc;
class CNavInfo;
class NavDisplay;
class QAction;
class QComboBox;
class QLabel;
class QPainter;
class QTabWidget;
class QTimer;
class QToolBar;
class AnimationCommand;
class BatchCommand;
class FarmCommand;
class SlideShowCommand;
class SunStudyCommand;
class WalkAboutBackgroundPage;
class WalkAboutEffectsPage;
class WalkAboutMainPage;

class NavForm : public QWidget {
    Q_OBJECT
public:
    explicit NavForm(QWidget* owner = nullptr);
    ~NavForm() override;

    // Operations the production runs and the name collector use.
    Q_INVOKABLE void AddView(const QString& pName);
    void ResetNamedViews();
    void SetControls();
    void SizeDisplay();
    void Draw();
    float Aspect();
    // What the production runs need of this window.
    zem::ProductionTarget Target();
    void ResolveResolution(int& x, int& y);
    void PositionBackground();
    void ResetBgControls();

    // The region rectangle in display coordinates for the current settings (empty when no region
    // is shown) and the final frame's rectangle within the display.
    QRect RegionRectangle();
    QRect FinalFrame();

    CNavInfo* m_pInfo = nullptr;
    CCPServices* m_pHost = nullptr;
    CKyDoc* m_pDoc = nullptr;
    NavDisplay* m_pDisplay = nullptr;
    int m_Initialized = 0;
    QList<QPointer<QWidget>>* m_pOpenNavForms = nullptr;
    QPoint m_MouseLocation;
    int m_bButton = 0;
    int m_bIgnore = 0;
    int m_bRegion = 0;
    int m_bDragRegion = 0;
    float rStartX = 0.25f;
    float rStopX = 0.75f;
    float rStartY = 0.25f;
    float rStopY = 0.75f;
    QRect regionRectangle;
    QPoint regionStartPoint;

    // The production commands, each made on first use and kept with its dialog.
    SlideShowCommand* m_pSlideShow = nullptr;
    SunStudyCommand* m_pSunStudy = nullptr;
    AnimationCommand* m_pAnimation = nullptr;
    BatchCommand* m_pBatch = nullptr;
    FarmCommand* m_pFarm = nullptr;

    // Handlers, one per control event.
    void NavForm_Shown();
    void display_Paint(QPainter& painter);
    void display_MouseDown(QMouseEvent* event);
    void display_MouseMove(QMouseEvent* event);
    void display_MouseUp(QMouseEvent* event);
    void display_MouseWheel(QWheelEvent* event);
    void display_KeyDown(QKeyEvent* event);
    void Raytrace_Click();
    void GetCurrentView_Click();
    void SetCurrentView_Click();
    void NamedViewList_SelectedIndexChanged();
    void NamedViews_Click();
    void Slides_Click();
    void buttonSunStudy_Click();
    void Animation_Click();
    void Batch_Click();
    void Farm_Click();
    void Cloud_Click();
    void timer1_Tick();
    // Writes the WalkAbout view with the prepared document as a model file; false (with a
    // message) when it could not be written.
    bool ExportModel(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The pages share the window's camera, host and flags and its refresh steps.
    friend class WalkAboutMainPage;
    friend class WalkAboutBackgroundPage;
    friend class WalkAboutEffectsPage;

    void buildToolStrip();
    // The display takes the next drag as the render region.
    void BeginRegionPick();
    // The farm jobs of every kind, made on first use.
    FarmCommand& FarmJobs();
    void refreshFrame();
    void clearViewSelection();
    void focusDisplay();
    // The movement at the end of every navigation input.
    void afterMovement();
    // After a tilt: two-point perspective resizes the display to the new shift.
    void afterTilt();
    void updatePickCursor(const QPoint& pos);
    void finishRegionPick();
    void drawOverlays(QPainter& painter);

    bool m_bShownOnce = false;
    bool m_bExporting = false;

    QToolBar* toolStrip1 = nullptr;
    QAction* GetCurrentViewButton = nullptr;  // "GetCurrentView"
    QAction* SetCurrentViewButton = nullptr;  // "SetCurrentView"
    QAction* Raytrace = nullptr;
    QAction* NamedViews = nullptr;
    QAction* Batch = nullptr;
    QAction* buttonSunStudy = nullptr;
    QAction* Animation = nullptr;
    QAction* Farm = nullptr;
    QAction* Slides = nullptr;
    QAction* Cloud = nullptr;
    QComboBox* NamedViewList = nullptr;
    QLabel* toolStripLabel1 = nullptr;
    QWidget* displayHolder = nullptr;
    QTabWidget* panel1 = nullptr;
    WalkAboutMainPage* mainPage = nullptr;          // "tabPage1"
    WalkAboutBackgroundPage* backgroundPage = nullptr;  // "tabPage2"
    WalkAboutEffectsPage* effectsPage = nullptr;    // "tabPage3"
    QTimer* timer1 = nullptr;
};
