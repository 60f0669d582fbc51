// How the notions of the language files (window title, control text, tool strips and their items,
// list boxes, list views, combo boxes) map onto Qt widgets. Every window of the system follows
// these conventions, so the localizer and the language template treat all windows alike.
// UI thread only. See docs/localisation.md.
#pragma once

#include <QString>

class QWidget;

namespace zem {

enum class ControlKind {
    ToolStrip,  // QMenuBar, QToolBar, QMenu, QStatusBar: items are translated, children are not
    ListBox,    // QListWidget in list mode: string items "Items", "Items1", ...
    ListView,   // any other item view, or one marked with markListView: never translated
    ComboBox,   // QComboBox: string items "Items", "Items1", ...
    Other,      // every other control: its text, then its children
};

ControlKind controlKind(const QWidget* control);

// Marks an item view that shows icon or detail lists of items as a list view, so a QListWidget
// used that way is not taken for a list box.
void markListView(QWidget* view);

// Marks a control whose text the window sets while it runs (from the string table or from data),
// so the localizer leaves its text alone and the language template lists no key for it.
void keepText(QWidget* control);
bool keepsText(const QWidget* control);

// The "Text" of a control: the title of a window, tab page or group box, the text of a button or
// label, the title of a menu. Empty for controls without such a text (editable text is content).
QString controlText(const QWidget* control, bool isWindow);
void setControlText(QWidget* control, bool isWindow, const QString& text);

// The class name used by the language files: the Qt class name without namespace.
QString className(const QWidget* control);

// A style-sheet rule for item views whose own style sheet draws item borders: without it the
// style sheet draws a selected row's white text on a pale band. Append it to such a sheet.
QString selectedRowStyle();

}  // namespace zem
