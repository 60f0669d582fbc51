// Keeps a top-level window wholly on its screen: its frame inside the screen's available area
// (without panels and docks), shrunk if it is larger. UI thread only.
#pragma once

class QWidget;

namespace zem {

// Moves and if need be shrinks `window` (never below its minimum size) so that its frame lies in
// the available area of its screen. Before the first showing the frame is taken as a usual
// title bar and border.
void fitOnScreen(QWidget* window);

}  // namespace zem
