// The steps that every local production run shares (slides, sun study, animation, batch):
// preparing the WalkAbout view at a fixed size, rendering one production frame through the
// navigation host, locking the exposure across frames and writing a finished frame as a
// numbered PNG file. A run holds the UI thread from start to end; the host keeps its render
// window responsive while a frame renders. Holds the target's pointers without owning them.
#pragma once

#include "ProductionTarget.h"

#include <QString>

#include <functional>

class CKyView;
class QImage;

namespace zem {

class ProductionRun {
public:
    // What kind of frame is rendered: the runs differ in the host calls around the render.
    enum class FrameKind {
        Slide,      // SetAspect, SetFrameRendering, IsModelChanged / RefreshDocument
        SunStudy,   // SetFrameRendering; the aspect of the refresh at the start stands
        Animation,  // SetAspect, SetFrameRendering
        Still,      // the render alone (batch tasks)
    };

    // A result of Render that marks a finished production frame.
    static constexpr int kFrameFinished = 2;
    static constexpr int kFrameRenderingOn = 40000;

    explicit ProductionRun(ProductionTarget target);

    // A view's size and exposure (resolution type, pixel size, resolution, brightness, burn,
    // saturation) as they were when made, put back when it goes: a run that renders at its own
    // size leaves the WalkAbout view as the user had it. The camera is not touched.
    class KeptView {
    public:
        explicit KeptView(CKyView* view);
        ~KeptView();
        KeptView(const KeptView&) = delete;
        KeptView& operator=(const KeptView&) = delete;

    private:
        CKyView* m_view;
        int m_type = 0, m_pixels[2] = {0, 0}, m_resolution[2] = {0, 0};
        float m_brightness = 0.0f, m_burn = 0.0f, m_saturation = 1.0f;
    };

    const ProductionTarget& target() const { return m_target; }
    CKyView* navView() const;
    // The view's document asks for denoised production frames.
    static bool denoiseFinal(const CKyView& imageView);

    // SaveView("__LAST__"); the WalkAbout view at `width` x `height` pixels (and its resolution
    // set too when `setResolution`), with the run's exposure. The caller refreshes the window.
    void prepareFixedSize(int width, int height, float brightness, float burn, float saturation,
                          bool setResolution);

    // The same without SaveView: for runs whose camera moves bring along a stored view's own
    // output size (slides), again after each move.
    void applyFixedSize(int width, int height, float brightness, float burn, float saturation, bool setResolution);

    // The window's refresh step, when it has one.
    void refresh();

    // Renders one frame with the camera where the caller put it. True when the frame finished;
    // anything else ends the run.
    bool renderFrame(int passes, FrameKind kind);

    // LockToneOp on the WalkAbout view.
    void lockExposure(bool locked);

    // Writes the most recent render as frame `index` (file number index + 1) of `folder`, with
    // alpha when asked; `decorate` may draw on the picture first. Marks both views as written.
    // When the file cannot be written the user is told and false is returned: the run ends.
    bool writeFrame(const QString& folder, int index, bool withAlpha,
                    const std::function<void(QImage&)>& decorate = {});

    // Frames written by this run so far.
    int framesWritten() const { return m_framesWritten; }

    // The run's name ("Sun Study") and length in frames; the render window of each frame shows
    // "Sun Study: frame 12 of 145" from here on. The progress goes when the run object does.
    void beginProgress(const QString& name, int total);
    // The frame the run is at, counted from 1 within the run.
    void showFrame(int number);

    // The closing message of a run: how many frames were written to `folder`, and where a run
    // that did not complete stopped. A batch (no folder) counts its images instead.
    void summarize(bool complete, const QString& folder, int written) const;

    ~ProductionRun();
    ProductionRun(const ProductionRun&) = delete;
    ProductionRun& operator=(const ProductionRun&) = delete;

private:
    void reportWriteFailure(const QString& path, const QString& reason);
    void writeProgress(const QString& text);

    ProductionTarget m_target;
    int m_framesWritten = 0;
    QString m_name;
    int m_total = 0;
    int m_frame = 0;
};

}  // namespace zem
