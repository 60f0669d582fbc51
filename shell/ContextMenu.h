// The one way a window gives a control its context menu, so that the localizer (and the language
// template) can find the menu from the control. UI thread only.
#pragma once

class QMenu;
class QWidget;

namespace zem {

// Makes `menu` the context menu of `control`: a right click on the control pops it up at the
// cursor. The menu is not reparented; give it the window as parent so it lives as long as the
// control. Attaching null removes the menu.
void attachContextMenu(QWidget* control, QMenu* menu);

// The menu attached with attachContextMenu, or null.
QMenu* contextMenuOf(const QWidget* control);

}  // namespace zem
