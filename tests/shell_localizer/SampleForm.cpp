/*
 * Builds, in code, a dialog with fixed captions, tool tips and list contents, and turns its
 * current state into a list of strings. The constructor gives nearly every object a fixed name and
 * keeps pointers to the controls that are needed again later. texts() walks the finished object
 * tree and adds the contents of the lists, the combo box and the edit field through those
 * pointers. Taking the list before and after an operation and comparing the two shows which texts
 * changed.
 */
#include "SampleForm.h"

#include "shell/ContextMenu.h"
#include "shell/ControlKinds.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Sets the object name and hands back the same pointer with its concrete type, so a control can be
// created, named and passed on in one expression. The names become the keys in texts().
template <typename T>
T* named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}
}  // namespace

// Each object gets a parent here or when it is added to a container, so Qt deletes the whole tree
// with the dialog.
SampleForm::SampleForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SampleForm"));
    setWindowTitle(QStringLiteral("Sample"));
    auto* layout = new QVBoxLayout(this);

    // Only the menu is named, not the action that opens it, so texts() lists that action with an
    // empty name: ".action=&File|File".
    auto* menuBar = named(new QMenuBar(this), "menuBar");
    QMenu* fileMenu = named(menuBar->addMenu(QStringLiteral("&File")), "fileMenu");
    named(fileMenu->addAction(QStringLiteral("Quit")), "quit");
    layout->addWidget(menuBar);

    auto* toolBar = named(new QToolBar(this), "toolBar");
    openAction = named(toolBar->addAction(QStringLiteral("Open...")), "open");
    openAction->setToolTip(QStringLiteral("Open a file"));
    // With no tool tip set, QAction derives one from its text without the mnemonic marker, so
    // texts() gives "plain.action=&Plain|Plain".
    plainAction = named(toolBar->addAction(QStringLiteral("&Plain")), "plain");
    toolBar->addSeparator();
    // The menu belongs to the form because QAction::setMenu does not take ownership. "deepItem"
    // lies two menus down, so reaching it from the bar means following submenus recursively.
    auto* more = named(new QMenu(QStringLiteral("More"), this), "more");
    named(more->addAction(QStringLiteral("Sub")), "sub");
    QMenu* deep = named(more->addMenu(QStringLiteral("Deep")), "deep");
    named(deep->addAction(QStringLiteral("Deep Item")), "deepItem");
    QAction* moreAction = toolBar->addAction(QStringLiteral("More"));
    moreAction->setObjectName(QStringLiteral("moreButton"));
    moreAction->setToolTip(QStringLiteral("More commands"));
    moreAction->setMenu(more);
    // Controls placed on the bar are its items as well.
    toolBar->addWidget(named(new QLabel(QStringLiteral("View:"), this), "barLabel"));
    // This button has a tool tip and a menu but no text. Its menu is a child of the button and is
    // not attached to any action on the bar.
    auto* helpButton = named(new QToolButton(this), "helpButton");
    helpButton->setToolTip(QStringLiteral("Help"));
    auto* helpMenu = named(new QMenu(helpButton), "helpMenu");
    named(helpMenu->addAction(QStringLiteral("About...")), "aboutItem");
    helpButton->setMenu(helpMenu);
    toolBar->addWidget(helpButton);
    layout->addWidget(toolBar);

    layout->addWidget(named(new QPushButton(QStringLiteral("OK"), this), "okButton"));
    layout->addWidget(named(new QLabel(QStringLiteral("Name:"), this), "label1"));
    layout->addWidget(named(new QCheckBox(QStringLiteral("Check"), this), "check1"));
    layout->addWidget(named(new QRadioButton(QStringLiteral("Radio"), this), "radio1"));
    auto* group = named(new QGroupBox(QStringLiteral("Group"), this), "group1");
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(named(new QPushButton(QStringLiteral("Inner"), group), "inner"));
    layout->addWidget(group);

    auto* tabs = named(new QTabWidget(this), "tabControl1");
    // The pages start without a parent; addTab takes them over. Their titles are held by the tab
    // widget, not by the pages themselves.
    auto* page1 = named(new QWidget, "tabPage1");
    auto* page1Layout = new QVBoxLayout(page1);
    page1Layout->addWidget(named(new QLabel(QStringLiteral("On page"), page1), "pageLabel"));
    tabs->addTab(page1, QStringLiteral("First"));
    tabs->addTab(named(new QWidget, "tabPage2"), QStringLiteral("Second"));
    layout->addWidget(tabs);

    listBox1 = named(new QListWidget(this), "listBox1");
    listBox1->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    // The current row is not the first, so a selection that falls back to row 0 or is lost can be
    // told apart from an unchanged one. The combo box below is set up the same way.
    listBox1->setCurrentRow(1);
    layout->addWidget(listBox1);
    contextMenu = named(new QMenu(this), "contextMenu1");
    named(contextMenu->addAction(QStringLiteral("Copy")), "copyItem");
    zem::attachContextMenu(listBox1, contextMenu);

    combo1 = named(new QComboBox(this), "combo1");
    combo1->addItems({QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")});
    combo1->setCurrentIndex(1);
    layout->addWidget(combo1);

    listView1 = named(new QTreeWidget(this), "listView1");
    listView1->setHeaderLabels({QStringLiteral("Column")});
    listView1->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Row")}));
    layout->addWidget(listView1);
    iconList = named(new QListWidget(this), "iconList");
    iconList->setViewMode(QListView::IconMode);
    iconList->addItem(QStringLiteral("Icon"));
    layout->addWidget(iconList);
    // Differs from an ordinary list widget only in the markListView call; it stays in the default
    // view mode, unlike iconList.
    markedList = named(new QListWidget(this), "markedList");
    markedList->addItem(QStringLiteral("Marked"));
    zem::markListView(markedList);
    layout->addWidget(markedList);

    // Sample field content rather than a caption; texts() reads it by its own line, so any change
    // to it shows.
    edit1 = named(new QLineEdit(QStringLiteral("content"), this), "edit1");
    layout->addWidget(edit1);

    auto* status = named(new QStatusBar(this), "statusBar");
    auto* statusLabel = named(new QLabel(QStringLiteral("Ready"), status), "statusLabel");
    statusLabel->setToolTip(QStringLiteral("State"));
    status->addWidget(statusLabel);
    layout->addWidget(status);
}

// The order is fixed: title, widgets, actions, then list contents, so two results can be compared
// entry by entry.
QStringList SampleForm::texts() const {
    QStringList out;
    out << QStringLiteral("title=") + windowTitle();
    for (const QWidget* w : findChildren<QWidget*>()) {
        // Widgets without text are left out, which also drops most of Qt's unnamed inner widgets
        // from the list.
        const QString text = zem::controlText(w, false);
        if (!text.isEmpty()) out << w->objectName() + QLatin1Char('=') + text;
    }
    // Actions are not filtered: the separator, for instance, contributes ".action=|".
    for (const QAction* a : findChildren<QAction*>())
        out << a->objectName() + QStringLiteral(".action=") + a->text() + QLatin1Char('|') + a->toolTip();
    // Items are not widgets, so findChildren does not reach them. Row 1 gives "listBox1[1]=Two".
    for (int i = 0; i < listBox1->count(); ++i) out << QStringLiteral("listBox1[%1]=").arg(i) + listBox1->item(i)->text();
    for (int i = 0; i < combo1->count(); ++i) out << QStringLiteral("combo1[%1]=").arg(i) + combo1->itemText(i);
    // Row and header text are joined without a separator, giving "listView1=RowColumn". This line
    // and the next need row 0 to exist in each list; an emptied list would mean a null item here.
    out << QStringLiteral("listView1=") + listView1->topLevelItem(0)->text(0) + listView1->headerItem()->text(0);
    out << QStringLiteral("iconList=") + iconList->item(0)->text() << QStringLiteral("markedList=") + markedList->item(0)->text();
    out << QStringLiteral("edit1=") + edit1->text();
    return out;
}
