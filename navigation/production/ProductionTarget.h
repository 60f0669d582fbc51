// What a production run needs from the WalkAbout window that carries it out: the navigation
// object and host services, the window (owner of each render) and its display, and two of the
// window's own steps, its frame aspect and its refresh. Filled by the WalkAbout window before a
// run; nothing here is owned. UI thread only.
#pragma once

#include <functional>

class CCPServices;
class CNavInfo;
class QWidget;

namespace zem {

struct ProductionTarget {
    CNavInfo* nav = nullptr;
    CCPServices* host = nullptr;
    QWidget* window = nullptr;   // the WalkAbout window, handed to Render as the owner
    QWidget* display = nullptr;  // the display whose size goes into m_DisplaySize
    // The camera frame's height divided by its width, as the window computes it.
    std::function<float()> aspect;
    // Sizes the display, draws the overlays, RedrawDisplay, invalidates the display and fills
    // the window's controls.
    std::function<void()> refresh;
    // Draws the overlays and repaints the display at once (the slide preview's step).
    std::function<void()> repaint;
};

// Where every production command starts: the window takes the focus, and while the render window
// is open the command is refused with the warning of its own title and message (string-table
// numbers). True when the command may go on.
bool productionMayStart(const ProductionTarget& target, int titleId, int messageId);

}  // namespace zem
