// The view's render operations: a document is translated into a kycore scene when a render
// starts, and a kycore::RenderView renders it, keeps the film and answers every image query.
#include "kyobjects/CKyView.h"

#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyNativeImageProgress.h"
#include "kyobjects/CKyRaytraceNotify.h"
#include "kyobjects/KyDisplaySink.h"
#include "kyobjects/KyLog.h"
#include "kycore/RenderView.h"
#include "render/CKySceneBuilder.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

// A null pointer becomes an empty path.
std::filesystem::path pathOf(const char16_t* path)
{
    return path ? std::filesystem::path(std::u16string(path)) : std::filesystem::path();
}

std::string utf8(const std::u16string& text)
{
    // u8string() yields char8_t characters in C++20, which do not convert to std::string, so the
    // bytes are copied one by one.
    const std::u8string s = std::filesystem::path(text).u8string();
    return std::string(s.begin(), s.end());
}

}  // namespace

// What a view keeps of its rendering: the renderer with its film, the scene and job of the last
// start, and caches for display. It is created by the first start or the first native read and
// deleted by releaseRenderState.
struct CKyView::RenderState {
    kycore::RenderView view;
    std::shared_ptr<const kycore::Scene> scene;  // of the last start, for resuming
    // Kept whole so that a resumed render runs with the camera, image and settings it began with,
    // even if the view has changed since.
    KyRenderJob job;
    // The part of the renderer's ray total already added to the document. With 1000 here and 1500
    // cast, IsRaytracing adds 500.
    int64_t raysCounted = 0;
    // Tone mapper of the view's exposure values, rebuilt when they change.
    mutable std::atomic<float> toneKey[4] = {-1e30f, 0.0f, 0.0f, 0.0f};
    // Exposure scale, white point term and saturation, in the order the ToneMapper constructor
    // takes them below.
    mutable std::atomic<float> tone[3] = {1.0f, 0.0f, 1.0f};
    std::mutex displayMutex;
    std::vector<uint32_t> display;

    // Pixel queries ask for a mapper on each call, so its derived numbers are kept and worked out
    // again when brightness, burn, saturation or the adaptation luminance differs from the stored
    // key. The luminance belongs to the key because it comes from the renderer, not from the
    // view's settings.
    kycore::ToneMapper toneFor(float brightness, float burn, float saturation) const
    {
        const float la = view.adaptationLuminance();
        if (toneKey[0].load(std::memory_order_relaxed) != brightness || toneKey[1].load(std::memory_order_relaxed) != burn
            || toneKey[2].load(std::memory_order_relaxed) != saturation || toneKey[3].load(std::memory_order_relaxed) != la) {
            const kycore::ToneMapper t({brightness, burn, saturation}, la);
            tone[0].store(t.exposureScale(), std::memory_order_relaxed);
            tone[1].store(t.whitePointTerm(), std::memory_order_relaxed);
            tone[2].store(t.saturation(), std::memory_order_relaxed);
            toneKey[0].store(brightness, std::memory_order_relaxed);
            toneKey[1].store(burn, std::memory_order_relaxed);
            toneKey[2].store(saturation, std::memory_order_relaxed);
            toneKey[3].store(la, std::memory_order_relaxed);
            return t;
        }
        return kycore::ToneMapper(tone[0].load(std::memory_order_relaxed), tone[1].load(std::memory_order_relaxed),
                                  tone[2].load(std::memory_order_relaxed));
    }
};

void CKyView::releaseRenderState()
{
    // The render is stopped before its state goes, because the state holds the scene and job and
    // the progress callback refers to this view.
    if (m_pRender)
        m_pRender->view.stop();
    delete m_pRender;
    m_pRender = nullptr;
}

namespace {

// The parts of a view the render state follows before a run: exposure and multipliers.
void syncView(const CKyView& v, kycore::RenderView& rv)
{
    rv.setWorldAverageLuminance(v.WorldAvgLum());
    rv.lockExposure(v.ToneLocked() != 0);
    rv.setTone({v.Brightness(), v.Burn(), v.Saturation()});
    for (int i = 0; i < CKyView::kNumChannelMultipliers; ++i)
        rv.setChannelMultiplier(i, v.ChannelMultiplier(i));
    // Switching the denoised display and refreshing it are separate calls: a change of setting
    // switches it, and an unchanged setting that is on asks for an update.
    if (rv.showsDenoised() != (v.Denoise() != 0))
        rv.setShowDenoised(v.Denoise() != 0);
    else if (v.Denoise())
        rv.updateDenoised();
}

}  // namespace

// Returns 1 if the renderer accepted the start. A fresh start builds a new job from the document
// and view; a resume takes the stored one. Without a document, or while a render runs, it returns
// 0 and sends no notice.
int CKyView::startRender(bool resume)
{
    CKyView& self = *this;
    if (!self.Doc())
        return 0;
    if (!m_pRender)
        m_pRender = new RenderState;
    RenderState* state = m_pRender;
    // Tested before the job is replaced, so that a running render keeps the job and scene it was
    // started with.
    if (state->view.isRunning())
        return 0;
    if (!resume) {
        state->job = CKySceneBuilder::Build(*self.Doc(), self);
        // Mixed in just once, when the job is built. Doing it again on a resume would cancel it: 5
        // ^ 3 is 6, and 6 ^ 3 is 5 again. A sample seed of 0 leaves the job's seed as it was.
        state->job.settings.seed ^= m_SampleSeed;
        state->scene = state->job.scene;
    }
    syncView(self, state->view);
    state->view.setDenoiseFiles(self.m_DenoiseFiles != 0);
    const KyRenderJob& job = state->job;
    // Translates the renderer's progress into the notice type of the view's own interface and
    // returns the answer of Notify. It holds the view by reference, so the view must outlive the
    // run.
    auto notify = [&self](const kycore::RenderProgress& p) {
        CKyRaytraceNotify n;
        n.m_Type = p.kind;
        n.m_Elapsed = p.elapsedMs;
        n.m_Pass = p.pass;
        n.m_Scanline = p.scanline;
        return self.Notify(&n);
    };
    if (!state->scene) {
        // The scene could not be built: the render begins and fails at once, as the caller
        // expects of a render that cannot go on. Only the log hears why.
        ky::log::warning(ky::log::kRender, "the render cannot start: "
                                               + (job.error.empty() ? std::string("the scene could not be built") : job.error));
        CKyRaytraceNotify begin{CKyRaytraceNotify::kBegin, 0, 1, 0};
        self.Notify(&begin);
        CKyRaytraceNotify failure{CKyRaytraceNotify::kFailure, 0, 1, 0};
        self.Notify(&failure);
        return 0;
    }
    // A fresh render gives an image that is not saved yet, while a resumed one keeps the flag it
    // had.
    self.m_bSaved = resume ? self.m_bSaved : 0;
    if (state->view.start(state->scene, job.camera, job.image, job.settings, job.lightingChannels, notify, resume))
        return 1;
    // A start refused without an error text sends no notices; the caller sees just the 0.
    if (!state->view.lastError().empty()) {
        // Refused for its size before anything was allocated: begins and fails at once.
        CKyRaytraceNotify begin{CKyRaytraceNotify::kBegin, 0, 1, 0};
        self.Notify(&begin);
        CKyRaytraceNotify failure{CKyRaytraceNotify::kFailure, 0, 1, 0};
        self.Notify(&failure);
    }
    return 0;
}

// Turns a write result into the 1 or 0 the callers return and keeps its text for LastWriteError. A
// success clears the text of an earlier failure.
int CKyView::keepWriteError(const kycore::Result& result)
{
    m_WriteError = result.ok ? std::string() : result.error;
    return result.ok ? 1 : 0;
}

std::string CKyView::LastWriteError() const
{
    return m_WriteError;
}

std::string CKyView::LastRenderError() const
{
    return m_pRender ? m_pRender->view.lastError() : std::string();
}

int CKyView::StartRaytracing()
{
    return startRender(false);
}

void CKyView::StopRaytracing()
{
    if (m_pRender)
        m_pRender->view.stop();
}

void CKyView::SetDenoise(int on)
{
    // The setting is stored even without a render state; a later start or native read then hands
    // it to the renderer.
    m_Denoise = on ? 1 : 0;
    if (m_pRender)
        m_pRender->view.setShowDenoised(m_Denoise != 0);
}

void CKyView::SetDenoiseFiles(int on)
{
    m_DenoiseFiles = on ? 1 : 0;
    if (m_pRender)
        m_pRender->view.setDenoiseFiles(m_DenoiseFiles != 0);
}

int CKyView::UpdateDenoisedImage()
{
    return m_pRender && m_pRender->view.updateDenoised(true) ? 1 : 0;
}

int CKyView::ResumeRaytracing()
{
    // A state made by ReadNativeFile alone has an image but no scene, so there is nothing to
    // resume.
    if (!m_pRender || !m_pRender->scene)
        return 0;
    return startRender(true);
}

// Not a plain query: once the render has ended, this call also adds its rays to the document. A
// caller has to ask again after the end for the count to arrive there.
int CKyView::IsRaytracing() const
{
    if (!m_pRender)
        return 0;
    const bool running = m_pRender->view.isRunning();
    if (!running && m_pDoc) {
        // Rays are counted into the document on its own thread, once the controller has ended.
        const int64_t rays = int64_t(m_pRender->view.raysCast());
        if (rays > m_pRender->raysCounted) {
            m_pDoc->AddRaysCast(rays - m_pRender->raysCounted);
            m_pRender->raysCounted = rays;
        }
    }
    return running ? 1 : 0;
}

void CKyView::ClearRaytracingBuffer()
{
    // Ignored during a render, so the film is not emptied while it is being filled.
    if (m_pRender && !m_pRender->view.isRunning())
        m_pRender->view.clear();
}

void CKyView::ResetPass()
{
    // The next render starts again at pass 1 from an empty image.
    ClearRaytracingBuffer();
}

int CKyView::RaytraceImageExists() const
{
    return m_pRender && m_pRender->view.imageExists() ? 1 : 0;
}

int CKyView::Pass() const
{
    return m_pRender ? m_pRender->view.passes() : 0;
}

int CKyView::Elapsed() const
{
    return m_pRender ? int(m_pRender->view.elapsedMs()) : 0;
}

int CKyView::CurrentPass() const
{
    return m_pRender ? m_pRender->view.currentPass() : 0;
}

std::int64_t CKyView::RaysCastThisImage() const
{
    return m_pRender ? std::int64_t(m_pRender->view.raysCastThisImage()) : 0;
}

kycore::LuminanceHistogram CKyView::LuminanceHistogram(int bins, float low, float high) const
{
    const kycore::Film* film = m_pRender ? m_pRender->view.film() : nullptr;
    // Without a finished pass there is nothing to count, and the result is an empty histogram.
    if (!film || film->passes() == 0)
        return {};
    kycore::ChannelMultipliers mult;
    std::copy(m_ChannelMultipliers, m_ChannelMultipliers + kNumChannelMultipliers, mult.begin());
    // The image shown: the denoised one while it is.
    return kycore::luminanceHistogram(*film, mult, bins, low, high, m_pRender->view.shownDenoised());
}

void CKyView::SetFalseColourRange(float low, float high)
{
    if (m_pRender)
        m_pRender->view.setFalseColourRange(low, high);
}

// Gives the tone-mapped colour of a pixel. Outside the film, or without one, it is black, and the
// fourth value is 1 if alpha is wanted and 0 if not.
void CKyView::PixelColor(int x, int y, float out[4], int withAlpha) const
{
    const kycore::Film* film = m_pRender ? m_pRender->view.film() : nullptr;
    if (!film || x < 0 || y < 0 || x >= film->width() || y >= film->height()) {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = withAlpha ? 1.0f : 0.0f;
        return;
    }
    const kycore::ToneMapper tone = m_pRender->toneFor(m_Brightness, m_Burn, m_Saturation);
    kycore::ChannelMultipliers mult;
    std::copy(m_ChannelMultipliers, m_ChannelMultipliers + kNumChannelMultipliers, mult.begin());
    // This reads writtenValue, whereas Pixel reads shownValue, so the two can differ for the same
    // pixel.
    const kycore::Rgb d = tone.display(m_pRender->view.writtenValue(x, y, mult));
    out[0] = d.r;
    out[1] = d.g;
    out[2] = d.b;
    // The film's alpha is inverted here: 0.25 in the film gives 0.75. The 1 returned outside the
    // film matches a film alpha of 0.
    out[3] = withAlpha ? 1.0f - film->alpha(x, y) : 0.0f;
}

// Gives both the colour as displayed, held to 0..1, and the linear value before tone mapping,
// which may be larger than 1. Unlike PixelColor it returns the film's alpha uninverted, and it
// needs at least one finished pass.
int CKyView::Pixel(int x, int y, float colour[4], float value[3], int, int) const
{
    const kycore::Film* film = m_pRender ? m_pRender->view.film() : nullptr;
    if (!film || x < 0 || y < 0 || x >= film->width() || y >= film->height() || film->passes() == 0) {
        colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
        value[0] = value[1] = value[2] = 0.0f;
        return 0;
    }
    kycore::ChannelMultipliers mult;
    std::copy(m_ChannelMultipliers, m_ChannelMultipliers + kNumChannelMultipliers, mult.begin());
    const kycore::Rgb linear = m_pRender->view.shownValue(x, y, mult);
    const kycore::Rgb d = m_pRender->toneFor(m_Brightness, m_Burn, m_Saturation).display(linear);
    colour[0] = std::clamp(d.r, 0.0f, 1.0f);
    colour[1] = std::clamp(d.g, 0.0f, 1.0f);
    colour[2] = std::clamp(d.b, 0.0f, 1.0f);
    colour[3] = film->alpha(x, y);
    value[0] = linear.r;
    value[1] = linear.g;
    value[2] = linear.b;
    return 1;
}

bool CKyView::DisplayRaytracingInWindow(void* window)
{
    if (!m_pRender || !m_pRender->view.imageExists())
        return false;
    const KyDisplaySink* sink = KyInstalledDisplaySink();
    int w = 0, h = 0;
    if (!sink || !sink->windowSize(window, &w, &h) || w <= 0 || h <= 0)
        return false;
    // Brings the renderer up to the view's present exposure and multipliers first, so that the
    // composed picture shows the latest settings.
    syncView(*this, m_pRender->view);
    // Held until the sink has returned, since the sink reads straight from the shared display
    // buffer, which another call would refill.
    std::lock_guard<std::mutex> lock(m_pRender->displayMutex);
    if (!m_pRender->view.composeDisplay(w, h, m_Magnification, m_OffsetX, m_OffsetY, m_DisplayMode, m_pRender->display))
        return false;
    return sink->show(window, m_pRender->display.data(), w, h);
}

int CKyView::WriteHdrFile(const char16_t* path)
{
    if (!m_pRender || !path)
        return 0;
    // The file takes the view's present tone and multipliers, not those of the render's start.
    syncView(*this, m_pRender->view);
    return keepWriteError(m_pRender->view.writeHdr(pathOf(path)));
}

// Collects the channel names as WriteExrFile does, so a caller can learn the layers without
// writing a file. There are none before a film exists, and without a document the name list passed
// on is empty.
std::vector<std::string> CKyView::ExrLayerNames() const
{
    const kycore::Film* film = m_pRender ? m_pRender->view.film() : nullptr;
    if (!film)
        return {};
    std::vector<std::string> names;
    if (m_pDoc)
        for (int i = 0; i < kNumChannelMultipliers; ++i)
            names.push_back(utf8(m_pDoc->ChannelName(i)));
    return kycore::exrLayerNames(names, film->lightingChannels());
}

int CKyView::WriteExrFile(const char16_t* path, int withAlpha)
{
    if (!m_pRender || !path)
        return 0;
    syncView(*this, m_pRender->view);
    std::vector<std::string> names;
    if (m_pDoc)
        for (int i = 0; i < kNumChannelMultipliers; ++i)
            names.push_back(utf8(m_pDoc->ChannelName(i)));
    return keepWriteError(m_pRender->view.writeExr(pathOf(path), withAlpha != 0, names));
}

int CKyView::WriteNativeFile(const char16_t* path, CKyNativeImageProgress* pProgress)
{
    if (!m_pRender || !path)
        return 0;
    syncView(*this, m_pRender->view);
    kycore::NativeProgress progress;
    if (pProgress) {
        pProgress->Update(CKyNativeImageProgress::kStarted, 0.0f);
        // The callback keeps the raw pointer, so the progress object must live until the write
        // returns. A zero from Update reaches the writer as false; the answer to the first notice
        // above is not looked at.
        progress = [pProgress](int action, float complete) { return pProgress->Update(action, complete) != 0; };
    }
    return keepWriteError(m_pRender->view.writeNative(pathOf(path), progress));
}

// Loads an image into the renderer and makes the view follow it. It needs no document and no
// earlier render, and returns 0 for a null path, during a render or when the read fails.
int CKyView::ReadNativeFile(const char16_t* path)
{
    if (!path)
        return 0;
    if (!m_pRender)
        m_pRender = new RenderState;
    // Set before any image was there, the denoised display and files hold for the one read.
    if (m_pRender->view.showsDenoised() != (m_Denoise != 0))
        m_pRender->view.setShowDenoised(m_Denoise != 0);
    m_pRender->view.setDenoiseFiles(m_DenoiseFiles != 0);
    // isRunning comes first, so that no file is read into the image of a render in progress.
    if (m_pRender->view.isRunning() || !m_pRender->view.readNative(pathOf(path)).ok)
        return 0;
    // The settings that came with the image are copied back into the view. Otherwise the next
    // syncView would overwrite them with the view's former values.
    const kycore::ToneSettings tone = m_pRender->view.tone();
    m_Brightness = tone.brightness;
    m_Burn = tone.burn;
    m_Saturation = tone.saturation;
    m_ToneLocked = m_pRender->view.exposureLocked() ? 1 : 0;
    for (int i = 0; i < kNumChannelMultipliers; ++i)
        m_ChannelMultipliers[i] = m_pRender->view.channelMultiplier(i);
    // The view shows, inspects and exports the image at the size it has.
    m_Width = m_pRender->view.width();
    m_Height = m_pRender->view.height();
    return 1;
}
