// Keeps a tool-strip command's "..." on its button. A tool button shows its action's icon text,
// which Qt derives from the text by dropping a trailing "..."; a command that opens a dialog must
// keep saying so, also after the localizer has translated it. UI thread only.
#pragma once

class QAction;

namespace zem {

// Makes `action`'s icon text follow its text, now and on every later change of the text.
void keepEllipsis(QAction* action);

}  // namespace zem
