// The render window: prepares and starts a render for one CRaytraceView, shows the image as it
// grows pass by pass with progress and scene facts, and lets the user pause, continue, restart and
// stop, change the tone, zoom and pan, inspect pixels, mix the lighting channels and save the
// image. Progress arrives through the view's Notify on the renderer's thread as atomic fields; a
// 500 ms timer on the UI thread picks it up. UI thread only otherwise.
#pragma once

#include <kycore/Luminance.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

class CCPServices;
class CKyDoc;
class CRaytraceView;
class ChannelForm;
class FalseColourLegend;
class LuminanceHistogramView;
class QComboBox;
class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class StopMessage;

namespace KyDisplayForm {
class RTDisplay;
}
namespace zem {
class NumberBox;
}

class RaytraceForm : public QDialog {
    Q_OBJECT
public:
    explicit RaytraceForm(QWidget* owner = nullptr);
    ~RaytraceForm() override;

    // Image size rules: a view's image size for its resolution settings and the viewport's aspect.
    // limit: apply the 48,000,000-pixel limit of the window's first showing.
    static void ImageSize(const CRaytraceView& view, bool limit, int& width, int& height);

    // The two actions the view queues from the renderer's thread.
    Q_INVOKABLE void EnableContinue();
    Q_INVOKABLE void HideStopMsg();
    // Queued by the view at every pass end: the histogram and the false colours follow the film.
    Q_INVOKABLE void PassEnded();

    void StartRendering();
    void StopRendering();
    // Writes the image in the format of a save-dialog filter number; false (with a message) on failure.
    bool SaveImage(const QString& path, int number);

    CRaytraceView* m_pView = nullptr;
    CCPServices* m_pHost = nullptr;
    int m_Modeless = 0;
    CKyDoc* m_pDoc = nullptr;
    int m_Started = 0;
    std::atomic<std::int32_t> m_Kill{0};
    std::atomic<std::int32_t> m_Pass{0};
    std::atomic<std::int32_t> m_Scanline{0};
    std::atomic<std::int32_t> m_Elapsed{0};
    std::atomic<std::int32_t> m_LastDisplay{0};
    QPoint m_LastMouse;
    StopMessage* stopMsg = nullptr;
    QPointer<ChannelForm> m_pChannel;
    bool bChannelsDisplayed = false;
    QString saveRenderingPath;

    KyDisplayForm::RTDisplay* rtDisplay = nullptr;
    QWidget* displayPlaceholder = nullptr;
    QToolBar* toolStrip1 = nullptr;
    QAction* startRendering = nullptr;
    QToolButton* toolStripDropDownButton1 = nullptr;
    QAction* aboutNToolStripMenuItem = nullptr;
    QAction* stopButton = nullptr;
    QAction* Continue = nullptr;
    QAction* saveRendering = nullptr;
    QAction* zoomIn = nullptr;
    QAction* zoomOut = nullptr;
    QLabel* Magnification = nullptr;
    zem::NumberBox* Brightness = nullptr;
    zem::NumberBox* Burn = nullptr;
    zem::NumberBox* Saturation = nullptr;
    QToolButton* Channels = nullptr;
    QLabel* Pass = nullptr;
    QLabel* ElapsedTime = nullptr;
    QLabel* RaysPerSecond = nullptr;
    QLabel* PixelsPerSecond = nullptr;
    QLabel* TimeLeft = nullptr;    // estimate while a pass limit is set
    QLabel* StatusText = nullptr;  // the end state: finished, stopped or failed
    // Hidden labels holding the texts the window composes, so they are translated with it.
    QLabel* finishedPhrase = nullptr;
    QLabel* stoppedPhrase = nullptr;
    QLabel* failedPhrase = nullptr;
    QLabel* sharedNamesPhrase = nullptr;
    QLabel* histogramPhrase = nullptr;
    QWidget* infoBox = nullptr;
    QLabel* Resolution = nullptr;
    QLabel* Faces = nullptr;
    QLabel* ApparentFaces = nullptr;
    QLabel* Preset = nullptr;
    QLabel* Sun = nullptr;
    QLabel* Sky = nullptr;
    QLabel* Lights = nullptr;
    QLabel* Indirect = nullptr;
    QLabel* Ambient = nullptr;
    QLabel* Studio = nullptr;
    QLabel* Visible = nullptr;
    QLabel* Reflected = nullptr;
    QLabel* Refracted = nullptr;
    QLabel* pixelX = nullptr;
    QLabel* pixelY = nullptr;
    QLabel* colorR = nullptr;
    QLabel* colorG = nullptr;
    QLabel* colorB = nullptr;
    QLabel* colorA = nullptr;
    QLabel* valueR = nullptr;
    QLabel* valueG = nullptr;
    QLabel* valueB = nullptr;
    QLabel* runProgress = nullptr;  // shown while the window renders a production run's frame
    QMenu* contextMenuStrip1 = nullptr;
    QAction* showAlphaChannel = nullptr;
    QTimer* timer1 = nullptr;
    QComboBox* DisplayOption = nullptr;
    LuminanceHistogramView* Histogram = nullptr;
    FalseColourLegend* Legend = nullptr;

    // The display options, in the order of DisplayOption: a label and the view's display mode.
    struct DisplayChoice {
        int mode;
        QString label;
    };
    static const std::vector<DisplayChoice>& displayChoices();
    // The choices of the denoised image and of its false colours (CKyView::SetDenoise with the
    // image or the false-colour display): beside the view's display modes.
    static constexpr int kDisplayDenoised = 3;
    static constexpr int kDisplayDenoisedFalseColour = 4;
    static constexpr int kHistogramBins = 48;
    // Shows the image, its alpha, its false colours (CKyView display modes), the denoised image
    // (kDisplayDenoised) or its false colours (kDisplayDenoisedFalseColour) and ticks the
    // matching choices; the histogram follows the image shown.
    void SetDisplayMode(int mode);
    // The choice showing what the view shows now.
    int CurrentDisplayChoice() const;
    void UpdateLuminanceViews();

    // Handlers, public so the window can be driven as a user would.
    void stopButton_Click();
    void Continue_Click();
    void saveRendering_Click();
    void zoomIn_Click();
    void zoomOut_Click();
    void Channels_Click();
    void timer1_Tick();
    void WriteProgress();
    // Sets the title to the render's state, behind the production run's progress when there is one.
    void showTitle(const QString& state);
    // The window's end state once a render has stopped: "Finished" with the pass count and the
    // time when the pass limit was reached, else stopped or failed.
    void ShowEndState();
    void ShowFinished();
    void WriteSceneFacts();
    void FitToImage(int width, int height);
    void DisplayMouseMove(const QPoint& at, bool leftHeld);
    // The image pixel (rows from the bottom) that the display shows at a point of the display.
    QPoint ImagePixelAt(const QPoint& at) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setStopImage(int index, const QString& tip);
    void toneChanged(zem::NumberBox* box);
    void showMagnification();
    bool writeNativeWithProgress(const QString& path);
    bool m_bClosing = false;
    QElapsedTimer m_Clock;
    kycore::PassEndPacing m_LuminancePacing;
    int m_bIgnore = 0;
};
