// The slide-show section of a WalkAbout window's navigation object: the slide settings the
// slide-show window edits, the stored slide shows under their names, and the show opened for a
// run with the camera between two of its slides. UI thread only; owned by its NavHost.
#pragma once

#include "NavStore.h"

#include <QString>
#include <string>
#include <vector>

class NavHost;
class CNavViewCB;
struct CSlideInfo;

class NavSlideShows {
public:
    explicit NavSlideShows(NavHost& host) : m_host(host) {}

    // Opens a stored show for a run: its slides' views and its settings. False when it or one of
    // its views is missing (the run does not start).
    bool open(const QString& name);
    // Puts the camera at a position along the open show: slide i at i, eased between slides.
    void setPosition(float position);
    int openCount() const { return int(m_open.size()); }

    // Stores the slides under a name with the current settings (and the host's slide output values).
    bool save(const QString& name, const CSlideInfo* slides, int count);
    // Takes a stored show's settings and hands its slide names to the callback.
    bool load(const QString& name, CNavViewCB* callback);

    int framesPerSecond() const { return m_framesPerSecond; }
    void setFramesPerSecond(int fps);
    float transition() const { return m_transition; }
    void setTransition(float seconds);
    float delay() const { return m_delay; }
    void setDelay(float seconds);
    const std::u16string& folder() const { return m_folder; }
    void setFolder(std::u16string folder) { m_folder = std::move(folder); }
    int passesPerFrame() const { return m_passesPerFrame; }
    void setPassesPerFrame(int passes);

private:
    void takeSettings(const NavSlideShow& show);

    NavHost& m_host;
    int m_framesPerSecond = 30;
    float m_transition = 3.0f;
    float m_delay = 1.0f;
    std::u16string m_folder;
    int m_passesPerFrame = 10;
    std::vector<NavViewRecord> m_open;
};
