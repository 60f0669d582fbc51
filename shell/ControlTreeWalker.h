// Walks a window's controls the way the localizer translates them, offering every translatable
// property (window title, control texts, tool-strip item texts and tooltips, list-box and
// combo-box items) to a subclass. The localizer replaces texts; the language template records
// them, so both always agree on the set of keys. UI thread only; holds no widget.
#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace zem {

class ControlTreeWalker {
public:
    virtual ~ControlTreeWalker() = default;

    // Visits `window` as a control whose text is its title, with the window's name as the form
    // name and its class name as the fallback class name.
    void walkForm(QWidget* window);

    // Visits one control and what it holds. Nothing happens when formName or control is missing.
    void walkControl(const QString& formName, const QString& className, QWidget* control);

protected:
    // Offered for every non-empty translatable text. `property` is "Text", "ToolTipText", "Items",
    // "Items1", ... Return true after changing `text` to have it written back.
    virtual bool visitProperty(const QString& formName, const QString& className,
                               const QString& controlName, const QString& property, QString& text) = 0;

private:
    void walk(const QString& formName, const QString& className, QWidget* control, bool isWindow);
    void walkToolStrip(const QString& formName, const QString& className, QWidget* strip);
    void walkToolBarWidgets(const QString& formName, const QString& className, QToolBar* bar);
    void walkActions(const QString& formName, const QString& className, QMenu* menu,
                     const QList<QAction*>& actions);
    void walkAction(const QString& formName, const QString& className, QAction* action);
    void walkItems(const QString& formName, const QString& className, QWidget* control);

    QSet<const QMenu*> m_menusSeen;
};

}  // namespace zem
