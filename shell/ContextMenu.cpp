#include "ContextMenu.h"

#include <QAbstractScrollArea>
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
    if (control->property(kConnectionProperty).toBool()) return;
    control->setProperty(kConnectionProperty, true);
    QObject::connect(control, &QWidget::customContextMenuRequested, control, [control](const QPoint& at) {
        // A scroll area (every item view) gives the point in its viewport.
        const auto* area = qobject_cast<QAbstractScrollArea*>(control);
        const QWidget* origin = area ? area->viewport() : control;
        if (QMenu* attached = contextMenuOf(control)) attached->popup(origin->mapToGlobal(at));
    });
}

QMenu* contextMenuOf(const QWidget* control) {
    if (!control) return nullptr;
    const QVariant stored = control->property(kMenuProperty);
    if (!stored.isValid()) return nullptr;
    return stored.value<QPointer<QMenu>>().data();
}

}  // namespace zem
