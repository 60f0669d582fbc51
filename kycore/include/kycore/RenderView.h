// Everything a view of the document model needs to render and show an image: the film, the
// session that fills it, exposure (automatic, from the image's average luminance, or locked),
// tone, channel multipliers, cheap pixel reads, the composed 8-bit display image and the image
// files. Configured, started and stopped by its owner thread; pixel reads and display
// composition are safe from any thread while a render runs (no locks, no allocation per pixel).
// The film is replaced (new size, native file read) only while no render runs.
// With the denoised image shown, pixel reads, the display and the HDR and EXR files give the
// denoised image (Denoiser.h) instead of the film's; the film itself is never changed. It is
// made at pass ends while denoising takes at most a fifth of the time between them, always at
// a render's last pass, and when it is asked for while no render runs. Files may hold the
// denoised image while the display shows the film (setDenoiseFiles).
#pragma once

#include "kycore/FilmFiles.h"
#include "kycore/Luminance.h"
#include "kycore/Session.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace kycore {

class RenderView {
public:
    RenderView();
    ~RenderView();
    RenderView(const RenderView&) = delete;
    RenderView& operator=(const RenderView&) = delete;

    // Starts a render of scene into a cleared film (resume = false) or continues the film
    // (resume = true; the size and channel count must match). notify sees every progress record
    // after the view has updated its exposure. False when already rendering or the scene is null,
    // and when the image is larger than this machine can hold (lastError() then says so and
    // nothing was allocated).
    bool start(std::shared_ptr<const Scene> scene, const Camera& camera, const ImageSize& image,
               const RenderSettings& settings, int lightingChannels, ProgressCallback notify, bool resume,
               int stopAtPass = 0);
    // Why the last start was refused for the image's size; empty after a start.
    const std::string& lastError() const { return m_lastError; }
    // Refuses an image whose film and display would take more than three quarters of the
    // machine's memory.
    static Result checkImageFits(const ImageSize& image, int lightingChannels);
    void stop();
    void wait();
    bool isRunning() const;
    int passes() const;
    int currentPass() const;
    uint32_t elapsedMs() const;
    uint64_t raysCast() const { return m_rays.load(std::memory_order_relaxed); }
    // Rays cast into the current image since it was started afresh (resumed runs add to it),
    // counted live while the render runs. Owner thread.
    uint64_t raysCastThisImage() const;

    // Discards the image (the film is kept at its size, empty).
    void clear();
    bool imageExists() const { return m_film && m_film->passes() > 0; }
    const Film* film() const { return m_film.get(); }
    int width() const { return m_film ? m_film->width() : 0; }
    int height() const { return m_film ? m_film->height() : 0; }

    void setTone(const ToneSettings& tone);
    ToneSettings tone() const;
    // > 0: exposure adapts to this luminance (cd/m^2) instead of the image's.
    void setWorldAverageLuminance(float cdPerM2);
    float worldAverageLuminance() const { return m_worldAvgLum.load(std::memory_order_relaxed); }
    // Locked: the exposure stays as it is now; unlocked: it follows each finished pass.
    void lockExposure(bool locked);
    bool exposureLocked() const { return m_locked.load(std::memory_order_relaxed); }
    float adaptationLuminance() const { return m_adaptation.load(std::memory_order_relaxed); }
    void updateExposure();

    void setChannelMultiplier(int channel, float value);
    float channelMultiplier(int channel) const;
    ChannelMultipliers multipliers() const;

    // Display colour (sRGB-encoded, may exceed 1) and transparency (1 - coverage; 0 when
    // !withAlpha); row 0 at the bottom. Outside the image: black, transparent.
    void pixelColor(int x, int y, float rgba[4], bool withAlpha) const;
    // Display colour with alpha, and the raw linear value in cd/m^2.
    void pixel(int x, int y, float colour[4], float value[3]) const;

    // The display image, top row first, 0xAARRGGBB: pixel (dx, dy) shows film pixel
    // (offsetX + dx / magnification, counted from the top). mode 1 shows the alpha channel,
    // mode 2 the luminance in false colour over the false-colour range (kycore/Luminance.h), of
    // the denoised image while it is shown.
    static constexpr int kDisplayImage = 0;
    static constexpr int kDisplayAlpha = 1;
    static constexpr int kDisplayFalseColour = 2;
    // cd/m^2 at the two ends of the false-colour scale (log spaced); any thread.
    void setFalseColourRange(float low, float high);
    bool composeDisplay(int width, int height, float magnification, int offsetX, int offsetY, int mode,
                        std::vector<uint32_t>& argb) const;

    // Shows (and writes) the denoised image; turning it on while no render runs denoises now.
    void setShowDenoised(bool on);
    bool showsDenoised() const { return m_showDenoised.load(std::memory_order_relaxed); }
    // Files (and pixelColor) hold the denoised image of the last pass even when the display
    // shows the film; pass-end denoising then happens at the last pass only.
    void setDenoiseFiles(bool on) { m_denoiseFiles.store(on, std::memory_order_relaxed); }
    bool denoisesFiles() const { return m_denoiseFiles.load(std::memory_order_relaxed); }
    // Denoises the film unless the denoised image is of its passes already; false without an
    // image, or while a render runs unless betweenPasses says the caller is inside a pass-end
    // notification (the film holds still then).
    bool updateDenoised(bool betweenPasses = false);
    // The denoised image being shown, or null (not shown, not made yet, or of another film).
    // Valid until the next but one change.
    const DenoisedFilm* shownDenoised() const { return showsDenoised() ? currentDenoised() : nullptr; }
    // The denoised image files hold, or null.
    const DenoisedFilm* writtenDenoised() const
    {
        return showsDenoised() || denoisesFiles() ? currentDenoised() : nullptr;
    }
    // The linear value shown (or written) at pixel (x, y): the denoised image's when it is
    // shown (written), else the film's.
    Rgb shownValue(int x, int y, const ChannelMultipliers& multipliers) const
    {
        return valueOf(shownDenoised(), x, y, multipliers);
    }
    Rgb writtenValue(int x, int y, const ChannelMultipliers& multipliers) const
    {
        return valueOf(writtenDenoised(), x, y, multipliers);
    }

    Result writeHdr(const std::filesystem::path& path) const;
    Result writeExr(const std::filesystem::path& path, bool withAlpha, const std::vector<std::string>& layerNames) const;
    Result writeNative(const std::filesystem::path& path, const NativeProgress& progress) const;
    // Replaces film, tone, exposure and multipliers; refused while rendering.
    Result readNative(const std::filesystem::path& path);

private:
    ToneMapper currentTone() const
    {
        return ToneMapper(m_toneScale.load(std::memory_order_relaxed), m_toneWhite.load(std::memory_order_relaxed),
                          m_toneSaturation.load(std::memory_order_relaxed));
    }
    // With m_toneMutex held: the settings change on the windows' thread while the render's
    // controller rebuilds the tone at every pass end.
    void rebuildTone();
    // Adapts the exposure to the luminance unless it is locked (takes m_toneMutex itself).
    void adaptTo(float luminance);

    // Denoises the film (the render's thread at a pass end, or the owner's while none runs).
    void denoiseNow();
    // The denoised image of the current film, or null.
    const DenoisedFilm* currentDenoised() const;
    Rgb valueOf(const DenoisedFilm* d, int x, int y, const ChannelMultipliers& multipliers) const
    {
        if (d)
            return d->combined(x, y, multipliers);
        return m_film ? m_film->combined(x, y, multipliers) : Rgb();
    }

    std::shared_ptr<Film> m_film;
    std::shared_ptr<Film> m_previousFilm;
    std::string m_lastError;
    std::atomic<bool> m_showDenoised{false};
    std::atomic<bool> m_denoiseFiles{false};
    std::mutex m_denoiseMutex;  // one denoise at a time
    std::unique_ptr<DenoisedFilm> m_denoised, m_previousDenoised;
    std::atomic<const DenoisedFilm*> m_shownDenoised{nullptr};
    std::atomic<const Film*> m_denoisedOf{nullptr};
    int m_denoiseThreads = 0;
    uint64_t m_lastDenoiseStartMs = 0, m_lastDenoiseMs = 0;
    std::unique_ptr<Session> m_session;
    std::atomic<uint64_t> m_rays{0};
    uint64_t m_raysBefore = 0;
    uint64_t m_imageRaysStart = 0;  // m_raysBefore when the current image was started afresh
    mutable std::mutex m_toneMutex;  // guards m_tone and the rebuilding of the tone below
    ToneSettings m_tone;
    std::atomic<float> m_worldAvgLum{0.0f};
    std::atomic<bool> m_locked{false};
    std::atomic<float> m_adaptation{0.0f};
    std::atomic<float> m_toneScale{1.0f}, m_toneWhite{0.0f}, m_toneSaturation{1.0f};
    std::array<std::atomic<float>, kChannelCount> m_multipliers;
    std::atomic<float> m_falseLow{0.01f}, m_falseHigh{1.0f};
};

}  // namespace kycore
