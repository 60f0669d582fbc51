/*
 * Holds the film of one view, runs the session that renders into it, and turns its values into
 * display colours and files. The session's progress callback drives the rest: at a pass end it
 * updates the exposure, refreshes the denoised image when one is wanted and due, and asks the
 * caller's callback whether to go on. Tone settings change under m_toneMutex, with the values
 * derived from them kept in atomics; the denoised image is replaced under m_denoiseMutex and
 * published as a pointer. start(), clear() and readNative() do nothing while a session runs,
 * because they replace or empty the film.
 */
#include "kycore/RenderView.h"

#include <chrono>
#include <new>
#include <string>
#include <unistd.h>

namespace kycore {

namespace {

uint64_t steadyMs()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch()).count());
}

}  // namespace

RenderView::RenderView()
{
    for (auto& m : m_multipliers)
        m.store(1.0f);
    const std::lock_guard lock(m_toneMutex);
    rebuildTone();
}

RenderView::~RenderView()
{
    stop();
}

bool RenderView::start(std::shared_ptr<const Scene> scene, const Camera& camera, const ImageSize& image,
                       const RenderSettings& settings, int lightingChannels, ProgressCallback notify, bool resume,
                       int stopAtPass)
{
    if (isRunning() || !scene)
        return false;
    // The finished session's rays join m_raysBefore before it is dropped. With 1000 before and 500
    // from that session the base becomes 1500; a new image starts counting there, while a resumed
    // one keeps its earlier start and still counts the 500.
    if (m_session) {
        m_session->wait();
        m_raysBefore += m_session->raysCast();
        m_session.reset();
    }
    m_lastError.clear();
    if (!resume)
        m_imageRaysStart = m_raysBefore;
    m_rays.store(m_raysBefore, std::memory_order_relaxed);
    const int channels = std::clamp(lightingChannels, 1, kLightingChannelCount);
    // A film of the same size and channel count is kept, with its passes when resuming and cleared
    // otherwise; anything else gets a new film, even on resume.
    const bool fits = m_film && m_film->width() == image.width && m_film->height() == image.height
                      && m_film->lightingChannels() == channels;
    if (!fits) {
        const Result room = checkImageFits(image, channels);
        if (!room) {
            m_lastError = room.error;
            return false;
        }
        try {
            // Made in a local first, so when memory runs out m_film still holds the old image.
            auto film = std::make_shared<Film>(image.width, image.height, channels);
            // A reader that fetched the old film just before keeps a valid one until the next change.
            m_previousFilm = std::move(m_film);
            m_film = std::move(film);
        } catch (const std::bad_alloc&) {
            m_lastError = "there is not enough memory for an image of " + std::to_string(image.width) + " x "
                          + std::to_string(image.height) + " pixels";
            return false;
        }
    }
    else if (!resume)
        m_film->clear();
    if (!resume) {
        const std::lock_guard lock(m_denoiseMutex);
        // A reused film keeps its address, so currentDenoised() would take the last image's result
        // for this one's if the pointer stayed. A start time of 0 lets the first pass end denoise
        // without waiting.
        m_shownDenoised.store(nullptr);
        m_lastDenoiseStartMs = m_lastDenoiseMs = 0;
    }
    m_denoiseThreads = settings.maxThreads;

    SessionSetup setup;
    setup.scene = std::move(scene);
    setup.camera = camera;
    setup.image = image;
    setup.settings = settings;
    setup.film = m_film;
    setup.stopAtPass = stopAtPass;
    setup.notify = [this, stopAtPass, notify = std::move(notify)](const RenderProgress& p) {
        if (p.kind == ProgressPassEnd)
            updateExposure();
        if (m_session)
            m_rays.store(m_raysBefore + m_session->raysCast(), std::memory_order_relaxed);
        if (p.kind != ProgressPassEnd || !(showsDenoised() || denoisesFiles()))
            return notify ? notify(p) : 1;
        // The film is still between passes: denoised before the owner sees the pass end when
        // it is shown and there is time for it or this is the last pass, and after it when it
        // stops here.
        const bool last = stopAtPass > 0 && p.pass >= stopAtPass;
        const uint64_t now = steadyMs();
        // A run that took 200 ms must have started at least 1000 ms ago, so these refreshes take
        // about a fifth of the time at most. When only files are denoised this stays false, and
        // the filter waits for the last pass or a stop.
        const bool time = showsDenoised() &&
                          (m_lastDenoiseStartMs == 0 || now - m_lastDenoiseStartMs >= 5 * m_lastDenoiseMs);
        if (last || time)
            denoiseNow();
        // Having no callback counts as the answer 1, to go on. On an answer of 0, last and time
        // are excluded below because the film has then already been denoised for this pass.
        const int answer = notify ? notify(p) : 1;
        if (answer == 0 && !last && !time)
            denoiseNow();
        return answer;
    };
    // Assigned before start(), because the callback reads m_session for the ray count.
    m_session = std::make_unique<Session>(std::move(setup));
    m_session->start();
    return true;
}

Result RenderView::checkImageFits(const ImageSize& image, int lightingChannels)
{
    // The film, plus the display image of the windows (4 bytes per pixel) and its composition.
    const uint64_t pixels = uint64_t(std::max(1, image.width)) * uint64_t(std::max(1, image.height));
    const uint64_t need = Film::bytesFor(image.width, image.height, lightingChannels) + pixels * 8;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageBytes = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageBytes <= 0)
        return Result::success();
    const uint64_t memory = uint64_t(pages) * uint64_t(pageBytes);
    // Three quarters of physical memory is the limit: a 16 GB machine accepts up to 12 GB.
    if (need <= memory / 4 * 3)
        return Result::success();
    // Adding 2^29, half a unit, before the shift by 30 rounds to the nearest: 1.5 becomes 2 and
    // 1.4 becomes 1.
    const auto gib = [](uint64_t bytes) { return std::to_string((bytes + (uint64_t(1) << 29)) >> 30); };
    return Result::failure("an image of " + std::to_string(image.width) + " x " + std::to_string(image.height)
                           + " pixels needs about " + gib(need) + " GB of memory; this machine has " + gib(memory) + " GB");
}

uint64_t RenderView::raysCastThisImage() const
{
    const uint64_t total = m_raysBefore + (m_session ? m_session->raysCast() : 0);
    return total - m_imageRaysStart;
}

void RenderView::stop()
{
    if (m_session)
        m_session->stop();
}

void RenderView::wait()
{
    if (m_session)
        m_session->wait();
}

bool RenderView::isRunning() const
{
    return m_session && m_session->isRunning();
}

int RenderView::passes() const
{
    return m_film ? m_film->passes() : 0;
}

int RenderView::currentPass() const
{
    return m_session ? m_session->currentPass() : passes();
}

// A session answers even after it has finished; only without one, as after readNative(), does the
// film's stored time count.
uint32_t RenderView::elapsedMs() const
{
    if (m_session)
        return m_session->elapsedMs();
    return m_film ? uint32_t(m_film->elapsedMs()) : 0u;
}

void RenderView::clear()
{
    if (isRunning())
        return;
    if (m_film)
        m_film->clear();
}

void RenderView::setTone(const ToneSettings& tone)
{
    const std::lock_guard lock(m_toneMutex);
    m_tone = tone;
    rebuildTone();
}

ToneSettings RenderView::tone() const
{
    const std::lock_guard lock(m_toneMutex);
    return m_tone;
}

void RenderView::setWorldAverageLuminance(float cdPerM2)
{
    // 0 means no given value, so updateExposure() measures the film instead; a negative or NaN
    // input also ends as 0.
    m_worldAvgLum.store(std::max(0.0f, cdPerM2));
    if (!exposureLocked())
        updateExposure();
}

void RenderView::lockExposure(bool locked)
{
    m_locked.store(locked);
    if (!locked)
        updateExposure();
}

// The given world luminance wins over the film's log average, which needs at least one pass; when
// neither is above 0 the last adaptation stays. The measuring runs outside m_toneMutex, which is
// why adaptTo() looks at the lock again.
void RenderView::updateExposure()
{
    if (exposureLocked())
        return;
    float la = m_worldAvgLum.load(std::memory_order_relaxed);
    if (!(la > 0.0f) && m_film && m_film->passes() > 0)
        la = m_film->logAverageLuminance(multipliers());
    if (la > 0.0f)
        adaptTo(la);
}

void RenderView::adaptTo(float luminance)
{
    const std::lock_guard lock(m_toneMutex);
    // Locked while the luminance was measured: the exposure stays.
    if (exposureLocked())
        return;
    m_adaptation.store(luminance);
    rebuildTone();
}

// Callers hold m_toneMutex, since m_tone is read here; the results go to atomics, which can be
// read without it.
void RenderView::rebuildTone()
{
    const ToneMapper t(m_tone, m_adaptation.load(std::memory_order_relaxed));
    m_toneScale.store(t.exposureScale(), std::memory_order_relaxed);
    m_toneWhite.store(t.whitePointTerm(), std::memory_order_relaxed);
    m_toneSaturation.store(t.saturation(), std::memory_order_relaxed);
}

void RenderView::setChannelMultiplier(int channel, float value)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    m_multipliers[size_t(channel)].store(std::max(0.0f, value), std::memory_order_relaxed);
}

float RenderView::channelMultiplier(int channel) const
{
    if (channel < 0 || channel >= kChannelCount)
        return 0.0f;
    return m_multipliers[size_t(channel)].load(std::memory_order_relaxed);
}

ChannelMultipliers RenderView::multipliers() const
{
    ChannelMultipliers m;
    for (int i = 0; i < kChannelCount; ++i)
        m[size_t(i)] = m_multipliers[size_t(i)].load(std::memory_order_relaxed);
    return m;
}

void RenderView::pixelColor(int x, int y, float rgba[4], bool withAlpha) const
{
    const Film* f = m_film.get();
    if (!f || x < 0 || y < 0 || x >= f->width() || y >= f->height()) {
        rgba[0] = rgba[1] = rgba[2] = 0.0f;
        rgba[3] = 1.0f;
        return;
    }
    const Rgb d = currentTone().display(writtenValue(x, y, multipliers()));
    rgba[0] = d.r;
    rgba[1] = d.g;
    rgba[2] = d.b;
    // With withAlpha this is one minus the film's alpha, so alpha 1 gives 0, and a place outside
    // the image gives 1; pixel() returns the alpha itself, and 0 outside.
    rgba[3] = withAlpha ? 1.0f - f->alpha(x, y) : 0.0f;
}

void RenderView::pixel(int x, int y, float colour[4], float value[3]) const
{
    const Film* f = m_film.get();
    if (!f || x < 0 || y < 0 || x >= f->width() || y >= f->height()) {
        colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
        value[0] = value[1] = value[2] = 0.0f;
        return;
    }
    const Rgb lin = shownValue(x, y, multipliers());
    const Rgb d = currentTone().display(lin);
    colour[0] = d.r;
    colour[1] = d.g;
    colour[2] = d.b;
    colour[3] = f->alpha(x, y);
    value[0] = lin.r;
    value[1] = lin.g;
    value[2] = lin.b;
}

bool RenderView::composeDisplay(int width, int height, float magnification, int offsetX, int offsetY, int mode,
                                std::vector<uint32_t>& argb) const
{
    const Film* f = m_film.get();
    if (!f || width <= 0 || height <= 0 || f->passes() <= 0)
        return false;
    // argb is touched only after the checks have passed; what the film does not cover keeps this
    // opaque grey.
    argb.assign(size_t(width) * size_t(height), 0xFF808080u);
    const float mag = magnification > 0.0f ? magnification : 1.0f;
    const ToneMapper tone = currentTone();
    const ChannelMultipliers mult = multipliers();
    const DenoisedFilm* denoised = shownDenoised();
    auto byte = [](float v) { return uint32_t(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f)); };
    const float falseLow = m_falseLow.load(std::memory_order_relaxed);
    const float falseHigh = m_falseHigh.load(std::memory_order_relaxed);
    for (int dy = 0; dy < height; ++dy) {
        const int fyTop = offsetY + int(float(dy) / mag);
        // Film rows count from the bottom, display rows from the top. With a height of 100, offset
        // 0 and magnification 2, display rows 0 and 1 read film row 99, and rows 2 and 3 read row
        // 98.
        const int fy = f->height() - 1 - fyTop;
        if (fy < 0 || fy >= f->height())
            continue;
        uint32_t* row = &argb[size_t(dy) * size_t(width)];
        for (int dx = 0; dx < width; ++dx) {
            const int fx = offsetX + int(float(dx) / mag);
            if (fx < 0 || fx >= f->width())
                continue;
            if (mode == kDisplayAlpha) {
                const uint32_t a = byte(f->alpha(fx, fy));
                row[dx] = 0xFF000000u | (a << 16) | (a << 8) | a;
            } else if (mode == kDisplayFalseColour) {
                const float l = (denoised ? denoised->combined(fx, fy, mult) : f->combined(fx, fy, mult)).luminance();
                const Rgb c = falseColour(falseColourPosition(l, falseLow, falseHigh));
                row[dx] = 0xFF000000u | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
            } else {
                const Rgb d = tone.display(denoised ? denoised->combined(fx, fy, mult) : f->combined(fx, fy, mult));
                row[dx] = 0xFF000000u | (byte(d.r) << 16) | (byte(d.g) << 8) | byte(d.b);
            }
        }
    }
    return true;
}

void RenderView::setFalseColourRange(float low, float high)
{
    // Written with negations so that NaN is refused as well; the old range then stays.
    if (!(low > 0.0f) || !(high > low))
        return;
    m_falseLow.store(low, std::memory_order_relaxed);
    m_falseHigh.store(high, std::memory_order_relaxed);
}

void RenderView::setShowDenoised(bool on)
{
    m_showDenoised.store(on);
    // While rendering, the callback set up in start() takes this over at a pass end.
    if (on && !isRunning())
        updateDenoised();
}

bool RenderView::updateDenoised(bool betweenPasses)
{
    if ((isRunning() && !betweenPasses) || !imageExists())
        return false;
    const DenoisedFilm* d = m_shownDenoised.load();
    // The work is saved when the shown image came from this film at the same pass count; with 20
    // passes in the film and an image made at 16, it is done again.
    if (!d || m_denoisedOf.load() != m_film.get() || d->passes() != m_film->passes())
        denoiseNow();
    return m_shownDenoised.load() != nullptr;
}

void RenderView::denoiseNow()
{
    // Held through the whole filter, so two calls cannot replace the image at once; a failed one
    // returns before the swap and leaves the old image in place.
    const std::lock_guard lock(m_denoiseMutex);
    if (!m_film || m_film->passes() <= 0)
        return;
    const uint64_t start = steadyMs();
    auto next = std::make_unique<DenoisedFilm>();
    DenoiseOptions options;
    options.threads = m_denoiseThreads;
    if (!denoiseFilm(*m_film, *next, options).ok)
        return;
    // A reader that fetched the previous image just before keeps a valid one until the next change.
    m_previousDenoised = std::move(m_denoised);
    m_denoised = std::move(next);
    m_denoisedOf.store(m_film.get());
    m_shownDenoised.store(m_denoised.get());
    m_lastDenoiseStartMs = start;
    m_lastDenoiseMs = steadyMs() - start;
}

const DenoisedFilm* RenderView::currentDenoised() const
{
    // A result made from another film is refused by its address, so after a change of film null
    // comes back until denoiseNow() succeeds.
    if (!m_film || m_denoisedOf.load(std::memory_order_acquire) != m_film.get())
        return nullptr;
    const DenoisedFilm* d = m_shownDenoised.load(std::memory_order_acquire);
    return d && d->width() == m_film->width() && d->height() == m_film->height() ? d : nullptr;
}

Result RenderView::writeHdr(const std::filesystem::path& path) const
{
    if (!imageExists())
        return Result::failure("there is no image to write");
    if (const DenoisedFilm* d = writtenDenoised())
        return writeHdrFile(*d, multipliers(), path);
    return writeHdrFile(*m_film, multipliers(), path);
}

Result RenderView::writeExr(const std::filesystem::path& path, bool withAlpha, const std::vector<std::string>& layerNames) const
{
    if (!imageExists())
        return Result::failure("there is no image to write");
    return writeExrFile(*m_film, multipliers(), path, withAlpha, layerNames, writtenDenoised());
}

Result RenderView::writeNative(const std::filesystem::path& path, const NativeProgress& progress) const
{
    if (!imageExists())
        return Result::failure("there is no image to write");
    NativeImageInfo info;
    info.tone = tone();
    info.adaptationLuminance = adaptationLuminance();
    info.toneLocked = exposureLocked();
    info.multipliers = multipliers();
    info.denoiseFinal = denoisesFiles();
    // The film goes in undenoised, along with the tone state that readNative() puts back.
    return writeNativeFile(*m_film, info, path, progress);
}

Result RenderView::readNative(const std::filesystem::path& path)
{
    if (isRunning())
        return Result::failure("the view is rendering");
    // Read into locals, so a file that cannot be read leaves the view as it was.
    std::shared_ptr<Film> film;
    NativeImageInfo info;
    Result r = readNativeFile(path, film, info);
    if (!r.ok)
        return r;
    m_session.reset();
    m_previousFilm = std::move(m_film);
    m_film = std::move(film);
    if (showsDenoised() || denoisesFiles())
        denoiseNow();
    for (int i = 0; i < kChannelCount; ++i)
        m_multipliers[size_t(i)].store(info.multipliers[size_t(i)]);
    const std::lock_guard lock(m_toneMutex);
    m_tone = info.tone;
    m_adaptation.store(info.adaptationLuminance);
    // Stored directly and not through lockExposure(), which on unlocking would measure again and
    // replace the file's adaptation.
    m_locked.store(info.toneLocked);
    rebuildTone();
    return r;
}

}  // namespace kycore
