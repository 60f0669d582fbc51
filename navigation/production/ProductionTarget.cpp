/*
 * Decides whether a production command may start: the window gets the focus first, even if the
 * command is then refused, and a target without host services passes.
 */
#include "ProductionTarget.h"

#include "host/CCPServices.h"
#include "shell/Dialogs.h"
#include "shell/StringCatalog.h"

#include <QMessageBox>
#include <QWidget>

namespace zem {

bool productionMayStart(const ProductionTarget& target, int titleId, int messageId) {
    if (target.window) target.window->setFocus();
    if (!target.host || !target.host->IsRenderWindowOpen()) return true;
    dialogs().message(target.window, QMessageBox::Warning, localString(titleId), localString(messageId), QMessageBox::Ok,
                      QMessageBox::Ok);
    return false;
}

}  // namespace zem
