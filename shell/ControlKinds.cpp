/*
 * Sorts Qt widgets into the kinds the language files know and reads or writes the one text that
 * can be translated on each. Two marks, list view and keep text, are stored as dynamic properties
 * on the widget itself, so they need no registry and vanish with it. controlText and
 * setControlText test the same types in the same order; a type added to one must be added to the
 * other, or a text could be read but not replaced.
 */
#include "ControlKinds.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

namespace zem {

namespace {
constexpr char kListViewProperty[] = "zemListView";
constexpr char kKeepTextProperty[] = "zemKeepText";

// The tab widget and index of a tab page, if `control` is one.
QTabWidget* tabOfPage(const QWidget* control, int& index) {
    // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
    // grandparent, not its parent.
    auto* stack = qobject_cast<QStackedWidget*>(control->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    index = tabs ? tabs->indexOf(const_cast<QWidget*>(control)) : -1;
    return index >= 0 ? tabs : nullptr;
}
}  // namespace

ControlKind controlKind(const QWidget* control) {
    if (qobject_cast<const QMenuBar*>(control) || qobject_cast<const QToolBar*>(control) ||
        qobject_cast<const QMenu*>(control) || qobject_cast<const QStatusBar*>(control))
        return ControlKind::ToolStrip;
    if (qobject_cast<const QComboBox*>(control)) return ControlKind::ComboBox;
    // Must come before the general item view test, as QListWidget is a QAbstractItemView too. The
    // mark from markListView wins over the view mode.
    if (auto* list = qobject_cast<const QListWidget*>(control)) {
        if (!control->property(kListViewProperty).toBool() && list->viewMode() == QListView::ListMode)
            return ControlKind::ListBox;
        return ControlKind::ListView;
    }
    if (qobject_cast<const QAbstractItemView*>(control)) return ControlKind::ListView;
    return ControlKind::Other;
}

void markListView(QWidget* view) {
    if (view) view->setProperty(kListViewProperty, true);
}

void keepText(QWidget* control) {
    if (control) control->setProperty(kKeepTextProperty, true);
}

bool keepsText(const QWidget* control) { return control->property(kKeepTextProperty).toBool(); }

QString controlText(const QWidget* control, bool isWindow) {
    if (isWindow) return control->windowTitle();
    int index = -1;
    // Asked before the type tests: a page that is itself a group box, say, answers with its tab's
    // caption.
    if (QTabWidget* tabs = tabOfPage(control, index)) return tabs->tabText(index);
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
    if (auto* menu = qobject_cast<const QMenu*>(control)) return menu->title();
    if (auto* dock = qobject_cast<const QDockWidget*>(control)) return dock->windowTitle();
    return {};
}

void setControlText(QWidget* control, bool isWindow, const QString& text) {
    if (isWindow) {
        control->setWindowTitle(text);
        return;
    }
    int index = -1;
    if (QTabWidget* tabs = tabOfPage(control, index)) tabs->setTabText(index, text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control)) group->setTitle(text);
    else if (auto* menu = qobject_cast<QMenu*>(control)) menu->setTitle(text);
    else if (auto* dock = qobject_cast<QDockWidget*>(control)) dock->setWindowTitle(text);
}

QString className(const QWidget* control) {
    // For "zem::NumberBox" the last "::" is at 3, so the name from 5 on, "NumberBox", is returned.
    // A class without Q_OBJECT reports its nearest base that has it.
    const QString name = QString::fromLatin1(control->metaObject()->className());
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    return colon >= 0 ? name.mid(colon + 2) : name;
}

QString selectedRowStyle() {
    return QStringLiteral(
        "QTreeView::item:selected, QTreeView::item:selected:active, QTreeView::item:selected:!active"
        " { background: palette(highlight); color: palette(highlighted-text); }");
}

}  // namespace zem
