/*
 * Reads a library's folders and entries into a tree and enables the OK button while an entry is
 * selected. openToolStripMenuItem_Click asks for a file and hands its path to OpenLibrary, which
 * rebuilds the tree through the recursive FillNode. Selection changes arrive in
 * treeView1_AfterSelect, which sets the label, the button and sel. FillNode moves the single
 * cursor that m_pLib holds, so the order of its SetThis calls matters. Showing the window again
 * keeps the tree and goes back to the node in sel.
 */
#include "LegacyLib.h"

#include "shell/Dialogs.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"
#include "shell/ZemStringTable.h"

#include <kyobjects/CKyLegacyLib.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

ZEM_REGISTER_WINDOW(LegacyLib);

namespace {

// Set to true on entry nodes; a folder has no value under this role, which IsEntry reads as false.
constexpr int kEntryRole = Qt::UserRole + 1;

QString str(const char16_t* english, int id) { return QString::fromUtf16(ZemStringTable::LocalizeString(english, id)); }

// "Name(*.a)|*.a" (the string table's form) as a Qt file-dialog filter: the name without the
// patterns it already shows, then the patterns.
QString qtFilter(const QString& filter) {
    // The pieces alternate between name and patterns: "Plant Libraries(*.plib)|*.plib" gives
    // "Plant Libraries (*.plib)". A last piece without a partner is ignored.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        // A "(" at position 0 is left alone, because cutting there would leave an empty name.
        if (const qsizetype open = name.indexOf(QLatin1Char('(')); open > 0 && name.endsWith(QLatin1Char(')')))
            name = name.left(open).trimmed();
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(name, patterns);
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace

LegacyLib::LegacyLib(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LegacyLib"));
    setWindowTitle(QStringLiteral("LegacyLib"));
    resize(360, 420);
    auto* layout = new QVBoxLayout(this);
    menuStrip1 = new QMenuBar(this);
    menuStrip1->setObjectName(QStringLiteral("menuStrip1"));
    auto* fileMenu = menuStrip1->addMenu(tr("&File"));
    fileMenu->setObjectName(QStringLiteral("fileToolStripMenuItem"));
    fileMenu->menuAction()->setObjectName(QStringLiteral("fileToolStripMenuItem"));
    openToolStripMenuItem = fileMenu->addAction(tr("&Open..."));
    openToolStripMenuItem->setObjectName(QStringLiteral("openToolStripMenuItem"));
    layout->setMenuBar(menuStrip1);

    treeView1 = new QTreeWidget(this);
    treeView1->setObjectName(QStringLiteral("treeView1"));
    treeView1->setHeaderHidden(true);
    treeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    treeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    treeView1->setStyleSheet(QStringLiteral(
        "QTreeView::item:selected:!active { background: palette(highlight); color: palette(highlighted-text); }"));
    layout->addWidget(treeView1, 1);
    label1 = new QLabel(this);
    label1->setObjectName(QStringLiteral("label1"));
    label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label1);
    button1 = new QPushButton(tr("OK"), this);
    button1->setObjectName(QStringLiteral("button1"));
    button1->setEnabled(false);
    button1->setDefault(true);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(button1);
    layout->addLayout(row);

    connect(openToolStripMenuItem, &QAction::triggered, this, &LegacyLib::openToolStripMenuItem_Click);
    connect(treeView1, &QTreeWidget::itemSelectionChanged, this, &LegacyLib::treeView1_AfterSelect);
    connect(button1, &QPushButton::clicked, this, &QDialog::accept);
    WinFormsLocalizer::LocalizeForm(this);
}

LegacyLib::~LegacyLib() = default;

void LegacyLib::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    // FileName stays empty until a library has opened, so a cancelled choice is asked for again at
    // the next showing.
    if (FileName.isEmpty()) openToolStripMenuItem_Click();
    if (sel && sel->treeWidget() == treeView1) {
        treeView1->setCurrentItem(sel);
        sel->setSelected(true);
        treeView1->scrollToItem(sel);
    } else if (QTreeWidgetItem* root = treeView1->topLevelItem(0)) {
        root->setExpanded(true);
    }
}

void LegacyLib::openToolStripMenuItem_Click() {
    const QString filter = m_Type == 1 ? str(u"Material Libraries(*.mlib)|*.mlib", 215)
                                       : str(u"Plant Libraries(*.plib)|*.plib", 216);
    QString path;
    {
        // A file dialog can change the process's current directory. It is put back even after a
        // cancel, so relative paths used elsewhere keep their meaning.
        const QString current = QDir::currentPath();
        path = zem::dialogs().openFile(this, QString(), m_Folder, qtFilter(filter));
        QDir::setCurrent(current);
    }
    if (path.isEmpty()) return;
    m_Folder = QFileInfo(path).absolutePath();
    OpenLibrary(path);
}

bool LegacyLib::OpenLibrary(const QString& path) {
    auto reader = m_pLib ? std::move(m_pLib) : std::make_unique<CKyLegacyLib>();
    const bool opened = reader->Open(reinterpret_cast<const KyChar*>(path.utf16())) != 0;
    m_pLib = std::move(reader);
    if (!opened) return false;
    {
        // Clearing a tree with a selection would run treeView1_AfterSelect in the middle of the
        // rebuild. clear() also deletes the nodes, so sel must not keep pointing at one.
        const QSignalBlocker block(treeView1);
        treeView1->clear();
        sel = nullptr;
    }
    // Length of the root's text plus one separator, which treeView1_AfterSelect cuts from
    // FullPath. For "C:\a.mlib" this is 9 + 1 = 10, so "C:\a.mlib\Metals\Steel" is shown as
    // "Metals\Steel".
    m_Preface = int(path.size()) + 1;
    auto* root = new QTreeWidgetItem(treeView1, {path});
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    FillNode(root, m_pLib->This());
    root->setExpanded(true);
    FileName = path;
    // The signals were blocked during clear(), so this call removes the previous library's label
    // text and disables the button.
    treeView1_AfterSelect();
    return true;
}

// Adds the folders below position first, each with its whole subtree, then the entries. Items
// without a key are skipped.
void LegacyLib::FillNode(QTreeWidgetItem* node, int position) {
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon entryIcon = style()->standardIcon(QStyle::SP_FileIcon);
    m_pLib->SetThis(position);
    if (m_pLib->Child()) {
        do {
            const int q = m_pLib->This();
            if (const KyChar* k = m_pLib->Key()) {
                auto* child = new QTreeWidgetItem(node, {QString::fromUtf16(k)});
                child->setIcon(0, folderIcon);
                FillNode(child, q);
                // The recursive call left the cursor somewhere inside the subfolder; Next() must
                // continue from the subfolder itself to reach its sibling.
                m_pLib->SetThis(q);
            }
        } while (m_pLib->Next());
    }
    // The folder loop moved the cursor away, and Leaf() has to start from the parent again.
    m_pLib->SetThis(position);
    if (m_pLib->Leaf()) {
        do {
            if (const KyChar* k = m_pLib->Key()) {
                auto* entry = new QTreeWidgetItem(node, {QString::fromUtf16(k)});
                entry->setIcon(0, entryIcon);
                entry->setData(0, kEntryRole, true);
            }
        } while (m_pLib->Next());
    }
}

bool LegacyLib::IsEntry(const QTreeWidgetItem* node) { return node && node->data(0, kEntryRole).toBool(); }

QString LegacyLib::FullPath(const QTreeWidgetItem* node) {
    QStringList parts;
    for (; node; node = node->parent()) parts.prepend(node->text(0));
    return parts.join(QLatin1Char('\\'));
}

void LegacyLib::treeView1_AfterSelect() {
    const QList<QTreeWidgetItem*> selected = treeView1->selectedItems();
    QTreeWidgetItem* node = selected.isEmpty() ? nullptr : selected.front();
    // An empty selection leaves sel as it was, so showEvent can still restore the last chosen
    // node.
    if (node) sel = node;
    // The root stands for the file and has no key to show. A folder below it shows its path, but
    // the button stays disabled.
    if (!node || !node->parent()) {
        label1->clear();
        button1->setEnabled(false);
        return;
    }
    label1->setText(FullPath(node).mid(m_Preface));
    button1->setEnabled(IsEntry(node));
}
