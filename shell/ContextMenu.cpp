/*
 * Keeps a control's menu in a dynamic property of the control itself: attachContextMenu stores it,
 * and contextMenuOf reads it back for callers and for the right click. Because the menu is looked
 * up at click time, attaching another one needs no new connection.
 */
#include "ContextMenu.h"

#include <QMenu>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace zem {

namespace {
constexpr char kMenuProperty[] = "zemContextMenu";
constexpr char kConnectionProperty[] = "zemContextMenuConnected";
}  // namespace

void attachContextMenu(QWidget* control, QMenu* menu) {
    if (!control) return;
    // A guarded pointer: a deleted menu reads back as null instead of dangling.
    control->setProperty(kMenuProperty, QVariant::fromValue(QPointer<QMenu>(menu)));
    if (!menu) {
        control->setContextMenuPolicy(Qt::DefaultContextMenu);
        return;
    }
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    // Connected once per control, as a second connection would pop the menu up twice. The mark
    // stays when null is attached.
    if (control->property(kConnectionProperty).toBool()) return;
    control->setProperty(kConnectionProperty, true);
    QObject::connect(control, &QWidget::customContextMenuRequested, control, [control](const QPoint& at) {
        if (QMenu* attached = contextMenuOf(control)) attached->popup(control->mapToGlobal(at));
    });
}

QMenu* contextMenuOf(const QWidget* control) {
    if (!control) return nullptr;
    const QVariant stored = control->property(kMenuProperty);
    if (!stored.isValid()) return nullptr;
    return stored.value<QPointer<QMenu>>().data();
}

}  // namespace zem
