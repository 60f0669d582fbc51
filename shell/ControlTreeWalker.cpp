/*
 * Descends through a widget tree and offers the texts it finds to visitProperty, writing one back
 * only when that call returns true. walkForm and walkControl start a pass by emptying m_menusSeen;
 * walk then handles one control: its own text, its context menu and, depending on the control's
 * kind, its strip actions, its list items or its child widgets. Strips, lists and list views end
 * the plain descent into children, so what a strip or list holds is reached through the dedicated
 * methods. The form and class names are handed down the recursion to accompany each offered text.
 */
#include "ControlTreeWalker.h"

#include "ContextMenu.h"
#include "ControlKinds.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace zem {

namespace {
const QString kText = QStringLiteral("Text");
const QString kToolTip = QStringLiteral("ToolTipText");

// The tooltip Qt shows for an action without one of its own: its text without mnemonics and
// ellipsis. An action whose tooltip is that text has no tooltip to translate.
QString defaultToolTip(QString text) {
    // "&Open..." becomes "Open". The result has to match Qt's own derivation exactly, or
    // walkAction would take a derived tooltip for one set by hand.
    text.remove(QLatin1String("..."));
    // Stepping on after a removal keeps the second of two ampersands, so "Cut && Paste" gives "Cut
    // & Paste".
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char('&')) text.remove(i, 1);
    return text.trimmed();
}

// An item's name: the action's own, or for a menu's entry action the menu's.
QString actionName(const QAction* action) {
    if (!action->objectName().isEmpty() || !action->menu()) return action->objectName();
    return action->menu()->objectName();
}
}  // namespace

void ControlTreeWalker::walkForm(QWidget* window) {
    if (!window) return;
    // Starting empty lets a later pass offer the same menus again, and keeps the address of a menu
    // deleted since from matching a new one.
    m_menusSeen.clear();
    walk(window->objectName(), zem::className(window), window, true);
}

void ControlTreeWalker::walkControl(const QString& formName, const QString& className,
                                    QWidget* control) {
    m_menusSeen.clear();
    // The null test must come first, because isWindow() is evaluated before walk makes its own
    // check.
    walk(formName, className, control, control && control->isWindow());
}

void ControlTreeWalker::walk(const QString& formName, const QString& className, QWidget* control,
                             bool isWindow) {
    if (formName.isEmpty() || !control) return;
    const QString name = control->objectName();
    // visitProperty edits this local copy. If it returns false the widget keeps its text, even
    // when the copy was changed.
    QString text = keepsText(control) ? QString() : controlText(control, isWindow);
    if (!text.isEmpty() && visitProperty(formName, className, name, kText, text))
        setControlText(control, isWindow, text);

    if (QMenu* menu = contextMenuOf(control)) {
        // Texts in a context menu are offered under the class name of the control that owns the
        // menu; only if that is empty does the caller's name serve. Child widgets below keep the
        // caller's name.
        const QString own = zem::className(control);
        walk(formName, own.isEmpty() ? className : own, menu, false);
    }

    switch (controlKind(control)) {
    case ControlKind::ToolStrip: walkToolStrip(formName, className, control); return;
    case ControlKind::ListBox:
    case ControlKind::ComboBox: walkItems(formName, className, control); return;
    case ControlKind::ListView: return;
    case ControlKind::Other: break;
    }
    // Windows owned by this one (dialogs, popups) are translated on their own.
    const QObjectList children = control->children();
    // The loop runs over a copy of the child list, so a write-back that makes a widget add
    // children does not disturb it.
    for (QObject* child : children) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow()) walk(formName, className, widget, false);
    }
}

void ControlTreeWalker::walkToolStrip(const QString& formName, const QString& className,
                                      QWidget* strip) {
    if (auto* status = qobject_cast<QStatusBar*>(strip)) {
        // A status bar's items are the widgets placed on it.
        for (QObject* child : status->children()) {
            // Only direct children are visited here, with text and tooltip; nothing descends into
            // them.
            auto* item = qobject_cast<QWidget*>(child);
            if (!item || item->isWindow()) continue;
            const QString name = item->objectName();
            QString text = controlText(item, false);
            if (!text.isEmpty() && visitProperty(formName, className, name, kText, text))
                setControlText(item, false, text);
            QString tip = item->toolTip();
            if (!tip.isEmpty() && visitProperty(formName, className, name, kToolTip, tip))
                item->setToolTip(tip);
        }
        return;
    }
    // The cast gives null for a strip that is not a menu, and walkActions then visits the actions
    // without recording anything in m_menusSeen.
    walkActions(formName, className, qobject_cast<QMenu*>(strip), strip->actions());
    if (auto* bar = qobject_cast<QToolBar*>(strip)) walkToolBarWidgets(formName, className, bar);
}

void ControlTreeWalker::walkToolBarWidgets(const QString& formName, const QString& className,
                                           QToolBar* bar) {
    // Controls placed on a tool bar (labels, drop-down buttons, lists) are its items too. The
    // buttons the bar makes for its actions have no name of their own and are the actions' texts.
    for (QObject* child : bar->children()) {
        auto* item = qobject_cast<QWidget*>(child);
        if (!item || item->isWindow() || item->objectName().isEmpty()) continue;
        // walk covers the item's text, context menu and contents but not its tooltip, which is why
        // the tooltip is offered separately below.
        walk(formName, className, item, false);
        const QString name = item->objectName();
        QString tip = item->toolTip();
        if (!tip.isEmpty() && !keepsText(item) && visitProperty(formName, className, name, kToolTip, tip))
            item->setToolTip(tip);
        // The same menu may already have been reached through one of the bar's actions;
        // m_menusSeen then stops a second visit.
        if (auto* button = qobject_cast<QToolButton*>(item))
            if (QMenu* dropDown = button->menu()) walkActions(formName, className, dropDown, dropDown->actions());
    }
}

void ControlTreeWalker::walkActions(const QString& formName, const QString& className, QMenu* menu,
                                    const QList<QAction*>& actions) {
    // A menu reachable twice (or from itself) is translated once.
    if (menu) {
        if (m_menusSeen.contains(menu)) return;
        // The menu is recorded before its actions are visited, so a submenu that leads back to it
        // ends the recursion.
        m_menusSeen.insert(menu);
    }
    for (QAction* action : actions)
        if (action && !action->isSeparator()) walkAction(formName, className, action);
}

void ControlTreeWalker::walkAction(const QString& formName, const QString& className,
                                   QAction* action) {
    const QString name = actionName(action);
    QString text = action->text();
    QString tip = action->toolTip();
    // This has to be decided before visitProperty can replace the text: the tooltip was derived
    // from the old text, and compared with a translated one it would look like a tooltip of its
    // own.
    const bool ownTip = !tip.isEmpty() && tip != defaultToolTip(text);
    if (!text.isEmpty() && visitProperty(formName, className, name, kText, text))
        action->setText(text);
    if (ownTip && visitProperty(formName, className, name, kToolTip, tip)) action->setToolTip(tip);
    if (QMenu* dropDown = action->menu()) walkActions(formName, className, dropDown, dropDown->actions());
}

void ControlTreeWalker::walkItems(const QString& formName, const QString& className,
                                  QWidget* control) {
    const QString name = control->objectName();
    // The items are told apart by the list's name plus their index, so a list without a name is
    // skipped.
    if (name.isEmpty()) return;
    auto suffix = [](int i) {
        // Index 0 gives "Items", index 1 "Items1", index 2 "Items2". An empty item is not offered
        // but still uses up its index, so the names of later items do not shift.
        return i == 0 ? QStringLiteral("Items") : QStringLiteral("Items") + QString::number(i);
    };
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            QString text = item->text();
            if (!text.isEmpty() && visitProperty(formName, className, name, suffix(i), text))
                item->setText(text);
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        for (int i = 0; i < combo->count(); ++i) {
            QString text = combo->itemText(i);
            if (!text.isEmpty() && visitProperty(formName, className, name, suffix(i), text))
                combo->setItemText(i, text);
        }
    }
}

}  // namespace zem
