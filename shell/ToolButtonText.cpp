/*
 * Mirrors an action's text into its icon text.
 */
#include "ToolButtonText.h"

#include <QAction>

namespace zem {

void keepEllipsis(QAction* action) {
    if (!action) return;
    action->setIconText(action->text());
    QObject::connect(action, &QAction::changed, action, [action] {
        // setIconText emits changed again; the comparison stops the recursion.
        if (action->iconText() != action->text()) action->setIconText(action->text());
    });
}

}  // namespace zem
