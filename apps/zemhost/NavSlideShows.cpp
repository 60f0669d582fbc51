/*
 * Runs slide shows and moves their settings in and out of the drawing's store. open copies the
 * stored views of a show into m_open, and setPosition then places the host's camera on one of
 * these copies or between two neighbours; until a show with slides is open it does nothing.
 * Because the run works on copies, later edits of the stored views do not reach it. save and load
 * work apart from the run: they exchange the settings held here, and the slide output values held
 * in the host's CNavInfo fields, with a stored show.
 */
#include "NavSlideShows.h"

#include "Drawing.h"
#include "NavHost.h"

#include <QWidget>

#include "host/CNavViewCB.h"

#include <kyobjects/CKyView.h>

#include <algorithm>
#include <cmath>

bool NavSlideShows::open(const QString& name) {
    const NavSlideShow* show = m_host.findItem(&NavStore::slideShows, name);
    if (!show) return false;
    const NavStore& s = m_host.drawing()->navigation();
    // Gathered in a local list first, so that a missing view leaves the show opened before and the
    // current settings untouched.
    std::vector<NavViewRecord> slides;
    for (const QString& view : show->slides) {
        const auto v = s.views.find(view);
        if (v == s.views.end()) return false;
        slides.push_back(v->second);
    }
    m_open = std::move(slides);
    takeSettings(*show);
    return true;
}

void NavSlideShows::setPosition(float position) {
    if (m_open.empty() || !std::isfinite(position)) return;
    const int last = int(m_open.size()) - 1;
    // With four slides the range is 0 to 3: position 1.25 gives i = 1 and f = 0.25, while 7 is
    // clamped to 3, where f is 0 and no slide after the last is read.
    const float clamped = std::clamp(position, 0.0f, float(last));
    const int i = std::min(int(std::floor(clamped)), last);
    const float f = i == last ? 0.0f : clamped - float(i);
    const NavViewRecord& a = m_open[size_t(i)];
    m_host.apply(a);
    if (f > 0.0f) {
        const NavViewRecord& b = m_open[size_t(i + 1)];
        // Eased so the camera starts and stops gently at each slide.
        const float t = f * f * (3.0f - 2.0f * f);
        // f = 0.25 gives t = 0.0625 * 2.5 = 0.15625. A straight blend of two unit directions is
        // shorter than one unit, so it is normalized again.
        m_host.setCamera(a.eye + (b.eye - a.eye) * t, normalized(a.direction + (b.direction - a.direction) * t));
        m_host.m_view->SetFieldOfView(a.fov + (b.fov - a.fov) * t);
        m_host.m_view->SetFocalDistance(a.focalDistance + (b.focalDistance - a.focalDistance) * t);
        if (m_host.m_projection == CNavInfo::kTwoPointPerspective) m_host.m_shift = a.shift + (b.shift - a.shift) * t;
    }
    m_host.cameraChanged();
}

bool NavSlideShows::save(const QString& name, const CSlideInfo* slides, int count) {
    if (count < 0 || (count > 0 && !slides)) return false;
    NavSlideShow show;
    for (int i = 0; i < count; ++i) {
        // One unnamed slide refuses the whole show before anything is stored. Whether the view
        // exists is not checked here but in open.
        const QString view = nav::fromZ(slides[i].m_View);
        if (view.isEmpty()) return false;
        show.slides << view;
    }
    const CNavInfo& info = m_host;
    show.framesPerSecond = m_framesPerSecond;
    show.transition = m_transition;
    show.delay = m_delay;
    show.folder = QString::fromStdU16String(m_folder);
    show.passesPerFrame = m_passesPerFrame;
    show.exposure = info.m_SlideExposure;
    show.brightness = info.m_SlideBrightness;
    show.burn = info.m_SlideBurn;
    show.saturation = info.m_SlideSaturation;
    show.size[0] = info.m_SlideSize[0];
    show.size[1] = info.m_SlideSize[1];
    show.alpha = info.m_bSlideAlpha;
    show.startFrame = info.m_SlideStartFrame;
    show.maxFrame = info.m_SlideMaxFrame;
    return m_host.storeItem(&NavStore::slideShows, name, std::move(show));
}

bool NavSlideShows::load(const QString& name, CNavViewCB* callback) {
    const NavSlideShow* found = m_host.findItem(&NavStore::slideShows, name);
    if (!found) return false;
    // A copy, so the loop over the names below does not depend on the stored item while the
    // callback runs.
    const NavSlideShow show = *found;
    takeSettings(show);
    CNavInfo& info = m_host;
    info.m_SlideExposure = show.exposure;
    info.m_SlideBrightness = show.brightness;
    info.m_SlideBurn = show.burn;
    info.m_SlideSaturation = show.saturation;
    info.m_SlideSize[0] = show.size[0];
    info.m_SlideSize[1] = show.size[1];
    info.m_bSlideAlpha = show.alpha;
    info.m_SlideStartFrame = show.startFrame;
    info.m_SlideMaxFrame = show.maxFrame;
    if (callback)
        for (const QString& slide : show.slides) callback->Add(reinterpret_cast<const ZChar*>(slide.utf16()));
    return true;
}

void NavSlideShows::takeSettings(const NavSlideShow& show) {
    m_framesPerSecond = show.framesPerSecond;
    m_transition = show.transition;
    m_delay = show.delay;
    m_folder = show.folder.toStdU16String();
    m_passesPerFrame = show.passesPerFrame;
}

// The same range that slideShowFromJson accepts, so a stored rate can be read back.
void NavSlideShows::setFramesPerSecond(int fps) { m_framesPerSecond = std::clamp(fps, 1, 1000); }

void NavSlideShows::setTransition(float seconds) {
    if (std::isfinite(seconds)) m_transition = std::max(0.0f, seconds);
}

void NavSlideShows::setDelay(float seconds) {
    if (std::isfinite(seconds)) m_delay = std::max(0.0f, seconds);
}

void NavSlideShows::setPassesPerFrame(int passes) { m_passesPerFrame = std::max(1, passes); }
