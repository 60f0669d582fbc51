/*
 * Edits a list of render tasks, each with a view, passes, a lighting file, an output file and an
 * optional size. The tasks live in the fixed array m_pTask, of which the first m_CurrentTask
 * entries count, and the table is only a picture of them. Edits therefore change the array first
 * and then redraw a row or the whole list. Clicks on cells arrive through an event filter and open
 * the editor for that column. Closing with a button saves the list as the working job, and the
 * next showing loads it again.
 */
#include "BatchForm.h"

#include "host/CCPServices.h"
#include "host/CNavViewCB.h"
#include "host/WindowTokens.h"
#include "navigation/views/SelectViewForm.h"
#include "navigation/views/ViewName.h"
#include "render/ResolutionOverride.h"
#include "shell/ContextMenu.h"
#include "shell/Dialogs.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/StringCatalog.h"
#include "shell/ToolButtonText.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

ZEM_REGISTER_WINDOW(BatchForm);

namespace {

// Storage name of the working job: closeWith saves under it and showEvent loads it, which carries
// the list from one showing to the next.
const ZChar kWorkingJob[] = u"__LAST__";

// "Name|*.a|Other|*.b" as a Qt filter string; the filter number is the entry's index + 1.
// The output type of a file name when the dialog did not say which filter was chosen.
int typeOfExtension(const QString& path)
{
    // The suffix is the part after the last dot, in lower case, so "Shot.TIFF" gives "tiff" and
    // type 2. A missing or unlisted suffix ends in type 1.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"tif" || ext == u"tiff")
        return 2;
    if (ext == u"png")
        return 4;
    if (ext == u"hdr")
        return 6;
    if (ext == u"exr")
        return 7;
    if (ext == u"zemimage")
        return 9;
    return 1;
}

// The pointer belongs to the string, so the string must stay alive and unchanged while it is used.
const ZChar* utf16(const QString& s) { return reinterpret_cast<const ZChar*>(s.utf16()); }

// Copies text into a record's buffer; false (buffer unchanged) when it does not fit.
bool store(ZChar* buffer, int size, const QString& text)
{
    // Equal length is refused as well, because one element must remain for the closing zero: a
    // buffer of 4 takes at most 3 characters.
    if (text.size() >= size)
        return false;
    std::fill(buffer, buffer + size, ZChar(0));
    std::copy_n(utf16(text), text.size(), buffer);
    return true;
}

QString text(const ZChar* buffer, int size)
{
    // Stops at the first zero or at the end of the buffer, so a text that fills the buffer without
    // a zero is still read within bounds.
    int n = 0;
    while (n < size && buffer[n])
        ++n;
    return QString::fromUtf16(buffer, n);
}

// A text-only tool button that keeps its "..." (zem::keepEllipsis).
QAction* toolAction(QToolBar* bar, const char* name, const QString& label)
{
    QAction* a = bar->addAction(label);
    a->setObjectName(QString::fromLatin1(name));
    zem::keepEllipsis(a);
    return a;
}

}  // namespace

// The task array gets its full size once and is not reallocated later; adding and loading must
// therefore respect kMaxTasks.
BatchForm::BatchForm(CNavInfo* pInfo, CCPServices* pHost, QWidget* parent)
    : QDialog(parent), m_pInfo(pInfo), m_pHost(pHost), m_pTask(std::make_unique<CTaskInfo[]>(kMaxTasks))
{
    setObjectName(QStringLiteral("BatchForm"));
    setWindowTitle(tr("Batch Rendering"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    toolStrip1 = new QToolBar(this);
    toolStrip1->setObjectName(QStringLiteral("toolStrip1"));
    toolStrip1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    AddJobs = toolAction(toolStrip1, "AddJobs", tr("Add View to Render"));
    RemoveJob = toolAction(toolStrip1, "RemoveJob", tr("Remove View"));
    removeAll = toolAction(toolStrip1, "removeAll", tr("Remove All"));
    auto* spacer = new QWidget(toolStrip1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolStrip1->addWidget(spacer);
    saveBatch = toolAction(toolStrip1, "saveBatch", tr("Save Batch Job..."));
    BatchList = new QComboBox(toolStrip1);
    BatchList->setObjectName(QStringLiteral("BatchList"));
    BatchList->setMinimumContentsLength(16);
    BatchList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    toolStrip1->addWidget(BatchList);

    listView1 = new QTableWidget(0, 5, this);
    listView1->setObjectName(QStringLiteral("listView1"));
    listView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView1->setSelectionMode(QAbstractItemView::SingleSelection);
    listView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView1->setShowGrid(true);
    listView1->verticalHeader()->hide();
    listView1->horizontalHeader()->setHighlightSections(false);
    listView1->horizontalHeader()->setStretchLastSection(true);
    // Mouse events over the cells go to the table's viewport and not to the table, so that is
    // where the filter has to sit.
    listView1->viewport()->installEventFilter(this);
    listView1->setMinimumSize(790, 240);

    // One number box serves all rows. As a child of the viewport it can lie directly over a cell;
    // it stays hidden until editPasses places it.
    Passes = new zem::NumberBox(listView1->viewport());
    Passes->setObjectName(QStringLiteral("Passes"));
    Passes->setRange(1, 10000);
    Passes->setDecimals(0);
    Passes->hide();

    contextMenuStrip1 = new QMenu(this);
    contextMenuStrip1->setObjectName(QStringLiteral("contextMenuStrip1"));
    removeLightingScheme = contextMenuStrip1->addAction(tr("Remove Lighting Scheme"));
    removeLightingScheme->setObjectName(QStringLiteral("removeLightingScheme"));
    // Attached so that the menu is translated with the window; it opens only over the
    // lighting cell of the selected row, which the click handler decides.
    zem::attachContextMenu(listView1, contextMenuStrip1);
    listView1->setContextMenuPolicy(Qt::NoContextMenu);

    Start = new QPushButton(tr("Start..."), this);
    Start->setObjectName(QStringLiteral("Start"));
    Farm = new QPushButton(tr("Farm..."), this);
    Farm->setObjectName(QStringLiteral("Farm"));
    Close = new QPushButton(tr("Close"), this);
    Close->setObjectName(QStringLiteral("Close"));

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(Start);
    buttons->addWidget(Farm);
    buttons->addStretch(1);
    buttons->addWidget(Close);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(toolStrip1);
    layout->addWidget(listView1, 1);
    layout->addLayout(buttons);

    connect(AddJobs, &QAction::triggered, this, &BatchForm::AddJobs_Click);
    connect(RemoveJob, &QAction::triggered, this, &BatchForm::RemoveJob_Click);
    connect(removeAll, &QAction::triggered, this, &BatchForm::removeAll_Click);
    connect(saveBatch, &QAction::triggered, this, &BatchForm::saveBatch_Click);
    connect(BatchList, &QComboBox::currentIndexChanged, this, &BatchForm::BatchList_SelectedIndexChanged);
    connect(listView1, &QTableWidget::itemSelectionChanged, this, &BatchForm::listView1_SelectedIndexChanged);
    connect(Passes, &zem::NumberBox::valueChanged, this, &BatchForm::Passes_ValueChanged);
    connect(removeLightingScheme, &QAction::triggered, this, &BatchForm::removeLightingScheme_Click);
    connect(Start, &QPushButton::clicked, this, &BatchForm::Start_Click);
    connect(Farm, &QPushButton::clicked, this, &BatchForm::Farm_Click);
    connect(Close, &QPushButton::clicked, this, &BatchForm::Close_Click);
    // The list is still empty here, so this disables the commands that need a task or a selected
    // row.
    enableCommands();
}

BatchForm::~BatchForm() = default;

void BatchForm::showEvent(QShowEvent* event)
{
    if (!m_bLocalized) {
        m_bLocalized = true;
        WinFormsLocalizer::LocalizeForm(this);
    }
    // The labels must be set before the width loop, which reads the header items that this call
    // creates.
    listView1->setHorizontalHeaderLabels({zem::localString(193), zem::localString(194), zem::localString(195),
                                          zem::localString(196), zem::localString(197)});
    // Starting widths, each raised when its translated title needs more: a title 55 pixels wide in
    // the column of 60 gives 55 + 20 = 75.
    const int widths[5] = {180, 60, 200, 200, 130};
    // No narrower than the translated header.
    for (int c = 0; c < 5; ++c)
        listView1->setColumnWidth(c, std::max(widths[c], listView1->horizontalHeader()->fontMetrics().horizontalAdvance(
                                                              listView1->horizontalHeaderItem(c)->text()) + 20));
    if (m_pInfo) {
        const CTaskInfo* tasks = nullptr;
        const int count = m_pInfo->LoadBatchJob(kWorkingJob, tasks);
        CopyTasks(tasks, count);
    }
    // An empty optional means that there is no farm folder and keeps Farm disabled. It is cleared
    // first because the host or its answer may differ from the last showing.
    m_pFarmFolder.reset();
    if (m_pHost) {
        ZChar folder[zem::kFarmChars] = {};
        if (m_pHost->GetFarmFolder(folder))
            m_pFarmFolder = text(folder, zem::kFarmChars);
    }
    // Comes after the tasks and the farm folder, because FillList ends in enableCommands, which
    // looks at both.
    FillList();
    FillBatchList();
    QDialog::showEvent(event);
}

// Takes a copy, so later edits do not touch the source. A null pointer or a negative count gives
// an empty list, and a count above kMaxTasks is cut to it. Entries behind the new count keep their
// old contents, so only m_CurrentTask tells which ones are valid.
void BatchForm::CopyTasks(const CTaskInfo* pTasks, int count)
{
    m_CurrentTask = pTasks ? std::clamp(count, 0, kMaxTasks) : 0;
    for (int i = 0; i < m_CurrentTask; ++i)
        m_pTask[i] = pTasks[i];
}

// The order of the texts must match the column constants used in listView1_MouseClick. The size
// reads "800 X 600" and stays blank without an override, even if a width and height are stored.
QStringList BatchForm::RowTexts(const CTaskInfo& t)
{
    const QString size = t.m_bOverride ? QStringLiteral("%1 X %2").arg(t.m_Width).arg(t.m_Height) : QString();
    return {text(t.m_View, zem::kNameChars), QString::number(t.m_Passes), text(t.m_Lighting, zem::kPathChars),
            text(t.m_Output, zem::kPathChars), size};
}

void BatchForm::showRow(int row)
{
    const QStringList cells = RowTexts(m_pTask[row]);
    for (int c = 0; c < cells.size(); ++c) {
        // The table takes ownership of the new item and deletes the one it replaces, so a row can
        // be redrawn at will.
        auto* item = new QTableWidgetItem(cells[c]);
        item->setToolTip(cells[c]);
        listView1->setItem(row, c, item);
    }
}

void BatchForm::FillList()
{
    zem::IgnoreGuard guard(m_bIgnore);
    Passes->hide();
    listView1->clearContents();
    // The rows must exist before showRow puts items into them. clearContents above leaves the
    // header titles in place.
    listView1->setRowCount(m_CurrentTask);
    for (int i = 0; i < m_CurrentTask; ++i)
        showRow(i);
    // Row numbers may now stand for other tasks, so the old selection is dropped and the user has
    // to select again before removing or editing.
    listView1->clearSelection();
    enableCommands();
}

void BatchForm::FillBatchList()
{
    // Covers the clearing, the listing and the final reset, since each can change the current
    // index and would otherwise load a job over the current list.
    zem::IgnoreGuard guard(m_bIgnore);
    BatchList->clear();
    if (!m_pInfo)
        return;
    // Lives until the listing has ended, because the callback refers to this dialog by the token.
    zem::ScopedWindowToken token(this);
    CGetBatchJobCB callback(token.token());
    m_pInfo->ListBatchJobs(&callback);
    BatchList->setCurrentIndex(-1);
}

int BatchForm::selectedRow() const
{
    // The table selects whole rows and one at a time, so the first selected item is enough to know
    // the row. The result is -1 without a selection.
    const QList<QTableWidgetItem*> items = listView1->selectedItems();
    return items.isEmpty() ? -1 : items.first()->row();
}

// Derives the enabled states from the task count, the farm folder and the selection. Call it after
// changing one of these.
void BatchForm::enableCommands()
{
    const bool any = m_CurrentTask > 0;
    Start->setEnabled(any);
    removeAll->setEnabled(any);
    Farm->setEnabled(any && m_pFarmFolder.has_value());
    RemoveJob->setEnabled(selectedRow() >= 0);
}

// Called after edits, because the list then no longer matches the stored job whose name is shown.
// The guard prevents a reload.
void BatchForm::clearBatchSelection()
{
    zem::IgnoreGuard guard(m_bIgnore);
    BatchList->setCurrentIndex(-1);
}

void BatchForm::AddJobs_Click()
{
    if (!m_pInfo || m_CurrentTask >= kMaxTasks)
        return;
    SelectViewForm select(this);
    select.SetMultiSelect(false);
    select.FillFrom(m_pInfo);
    if (select.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = select.SelectedNames();
    if (chosen.isEmpty() || m_CurrentTask >= kMaxTasks - 1)
        return;
    const QString view = chosen.first();
    // Checked before the file dialog opens, so the user does not choose a file in vain and the
    // later store() of the name is sure to fit.
    if (view.size() >= zem::kNameChars) {
        zem::dialogs().warning(this, zem::localString(172), zem::localString(173));
        return;
    }
    int number = 0;
    // The view name serves as file name, in the folder used last: with jobPath "C:/out" and view
    // "Hall" the proposal is "C:/out/Hall".
    const QString proposed = jobPath.isEmpty() ? view : jobPath + u'/' + view;
    const QString path = zem::dialogs().saveFileAs(this, QString(), proposed, zem::Dialogs::fromPairs(zem::localString(59)), &number);
    if (path.isEmpty())
        return;
    if (path.size() >= zem::kPathChars) {
        zem::dialogs().warning(this, zem::localString(176), zem::localString(180));
        return;
    }
    // Remembered before the clash test, so after a refusal the next attempt still starts in this
    // folder.
    jobPath = QFileInfo(path).absolutePath();
    if (const QString shared = SharedOutputName(path); !shared.isEmpty()) {
        refuseSharedOutput(shared);
        return;
    }
    CTaskInfo task;
    store(task.m_View, zem::kNameChars, view);
    task.m_Passes = 20;
    store(task.m_Output, zem::kPathChars, path);
    // A filter number from 1 to 10 decides the type, and otherwise the extension does: number 0
    // with "hall.png" gives type 4.
    task.m_OutputType = number >= 1 && number <= 10 ? number : typeOfExtension(path);
    m_pTask[m_CurrentTask++] = task;
    FillList();
    clearBatchSelection();
}

void BatchForm::RemoveJob_Click()
{
    const int row = selectedRow();
    Passes->hide();
    if (row < 0 || row >= m_CurrentTask)
        return;
    // Closes the gap by moving the later tasks down one place: removing row 0 of A, B, C leaves B,
    // C. The condition keeps m_pTask[i + 1] within the used entries, and the freed last entry is
    // then reset.
    for (int i = row; i + 1 < m_CurrentTask; ++i)
        m_pTask[i] = m_pTask[i + 1];
    m_pTask[--m_CurrentTask] = CTaskInfo();
    FillList();
}

void BatchForm::removeAll_Click()
{
    Passes->hide();
    for (int i = 0; i < m_CurrentTask; ++i)
        m_pTask[i] = CTaskInfo();
    m_CurrentTask = 0;
    FillList();
}

void BatchForm::saveBatch_Click()
{
    if (!m_pInfo)
        return;
    // Tested before asking for a name, so a list with clashing outputs is not stored as a named
    // job.
    if (const QString shared = DuplicateOutputName(); !shared.isEmpty()) {
        refuseSharedOutput(shared);
        return;
    }
    ViewName dialog(this);
    dialog.setWindowTitle(zem::localString(62));
    dialog.m_pName.clear();
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return;
        // A zero result from SaveBatchJob leads back to the name dialog; cancelling there leaves
        // without saving.
        const QString name = dialog.m_pName;
        if (m_pInfo->SaveBatchJob(utf16(name), m_pTask.get(), m_CurrentTask) == 0)
            continue;
        // The new name must be in the list before it can be selected. The guard that follows keeps
        // the selection from loading the job just saved.
        FillBatchList();
        zem::IgnoreGuard guard(m_bIgnore);
        BatchList->setCurrentIndex(BatchList->findText(name));
        return;
    }
}

void BatchForm::BatchList_SelectedIndexChanged()
{
    if (m_bIgnore || !m_pInfo || BatchList->currentIndex() < 0)
        return;
    Passes->hide();
    const QString name = BatchList->currentText();
    const CTaskInfo* tasks = nullptr;
    const int count = m_pInfo->LoadBatchJob(utf16(name), tasks);
    // Replaces the whole current list; edits that were not saved under a name are gone.
    CopyTasks(tasks, count);
    FillList();
}

bool BatchForm::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the release because the press has already selected the row by then, and
    // listView1_MouseClick accepts only a click on the selected row. The event is still passed on,
    // so the table handles it as usual.
    if (watched == listView1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex at = listView1->indexAt(mouse->position().toPoint());
        if (at.isValid())
            listView1_MouseClick(at.row(), at.column(), mouse->button(), mouse->globalPosition().toPoint());
    }
    return QDialog::eventFilter(watched, event);
}

void BatchForm::listView1_MouseClick(int row, int column, Qt::MouseButton button, const QPoint& at)
{
    if (row < 0 || row >= m_CurrentTask || selectedRow() != row)
        return;
    // Ends an edit of the passes in another cell before a new editor opens; the value needs no
    // saving, as each change was stored at once.
    Passes->hide();
    switch (column) {
    case kColumnOutput:
        editOutput(row);
        break;
    case kColumnLighting:
        // Only the lighting column tells the buttons apart: the right one opens the menu, while
        // another button chooses a file.
        if (button == Qt::RightButton)
            contextMenuStrip1->popup(at);
        else
            editLighting(row);
        break;
    case kColumnPasses:
        editPasses(row);
        break;
    case kColumnResolution:
        editResolution(row);
        break;
    default:
        break;
    }
}

void BatchForm::editOutput(int row)
{
    CTaskInfo& task = m_pTask[row];
    // Starts as the task's current type, so the file dialog is handed the filter that was chosen
    // before.
    int number = task.m_OutputType;
    const QString current = text(task.m_Output, zem::kPathChars);
    const QString path = zem::dialogs().saveFileAs(this, QString(), current, zem::Dialogs::fromPairs(zem::localString(60)), &number);
    if (path.isEmpty())
        return;
    // The task's own row is left out, otherwise keeping the present path would count as a clash
    // with itself.
    if (const QString shared = SharedOutputName(path, row); !shared.isEmpty()) {
        refuseSharedOutput(shared);
        return;
    }
    // The type is changed only after the path was accepted, so a refused path leaves both
    // unchanged.
    if (!store(task.m_Output, zem::kPathChars, path)) {
        zem::dialogs().warning(this, zem::localString(176), zem::localString(180));
        return;
    }
    task.m_OutputType = number >= 1 && number <= 10 ? number : typeOfExtension(path);
    showRow(row);
    clearBatchSelection();
}

void BatchForm::editLighting(int row)
{
    const QString path =
        zem::dialogs().openFile(this, QString(), schemePath, zem::Dialogs::fromPairs(zem::localString(61)));
    if (path.isEmpty())
        return;
    if (!store(m_pTask[row].m_Lighting, zem::kPathChars, path)) {
        zem::dialogs().warning(this, zem::localString(176), zem::localString(180));
        return;
    }
    // Only an accepted file changes the folder in which the next search starts.
    schemePath = QFileInfo(path).absolutePath();
    showRow(row);
    clearBatchSelection();
}

void BatchForm::editPasses(int row)
{
    {
        // m_PassesRow still names the row edited before. Without the guard, setting the box would
        // write this row's passes into that other task.
        zem::IgnoreGuard guard(m_bIgnore);
        Passes->setValue(m_pTask[row].m_Passes);
    }
    m_PassesRow = row;
    // visualRect gives viewport coordinates, which fit because the box is a child of the viewport.
    Passes->setGeometry(listView1->visualRect(listView1->model()->index(row, kColumnPasses)));
    Passes->show();
    Passes->setFocus();
}

void BatchForm::Passes_ValueChanged()
{
    // The row is checked against the current count because tasks can be removed after the box was
    // last placed.
    if (m_bIgnore || m_PassesRow < 0 || m_PassesRow >= m_CurrentTask)
        return;
    m_pTask[m_PassesRow].m_Passes = static_cast<int>(Passes->valueDouble());
    showRow(m_PassesRow);
    clearBatchSelection();
}

void BatchForm::editResolution(int row)
{
    CTaskInfo& task = m_pTask[row];
    ResolutionOverride dialog(this);
    dialog.overrideView->setChecked(task.m_bOverride != 0);
    dialog.XRes->setValue(task.m_Width);
    dialog.YRes->setValue(task.m_Height);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Width and height are kept even when the override is off, so they appear again the next time
    // the dialog opens for this task.
    task.m_Width = static_cast<int>(dialog.XRes->valueDouble());
    task.m_Height = static_cast<int>(dialog.YRes->valueDouble());
    task.m_bOverride = dialog.overrideView->isChecked() ? 1 : 0;
    showRow(row);
    clearBatchSelection();
}

void BatchForm::removeLightingScheme_Click()
{
    // The menu opens only over the selected row, so the selection tells which task is meant.
    const int row = selectedRow();
    if (row < 0 || row >= m_CurrentTask)
        return;
    // A buffer of zeros reads as an empty text, which leaves the lighting cell blank.
    std::fill(std::begin(m_pTask[row].m_Lighting), std::end(m_pTask[row].m_Lighting), ZChar(0));
    showRow(row);
    contextMenuStrip1->hide();
}

void BatchForm::listView1_SelectedIndexChanged()
{
    if (selectedRow() < 0)
        Passes->hide();
    enableCommands();
}

// Saves the working job before ending, so the next showing finds this list again.
// BatchCommand::Run switches on the result code that exec() returns.
void BatchForm::closeWith(int result)
{
    if (m_pInfo)
        m_pInfo->SaveBatchJob(kWorkingJob, m_pTask.get(), m_CurrentTask);
    done(result);
}

// Drops the folder and the last extension only: "C:/out/hall.v2.png" gives "hall.v2".
QString BatchForm::OutputName(const QString& outputPath) { return QFileInfo(outputPath).completeBaseName(); }

namespace {

// Two outputs clash when their keys are equal. For the farm, folder, extension and letter case do
// not count, so "a/Hall.png" and "b/hall.tif" share the key "hall". Otherwise the key is the
// cleaned absolute path, so different spellings such as "out/../x.png" and "x.png" meet.
QString clashKey(const QString& outputPath, BatchForm::Clash clash)
{
    if (clash == BatchForm::Clash::SameFarmName)
        return BatchForm::OutputName(outputPath).toCaseFolded();
    return QDir::cleanPath(QFileInfo(outputPath).absoluteFilePath());
}

// Text for the warning, in the spelling of the given path and not in the folded form used for
// comparing.
QString clashName(const QString& outputPath, BatchForm::Clash clash)
{
    return clash == BatchForm::Clash::SameFarmName ? BatchForm::OutputName(outputPath) : QFileInfo(outputPath).fileName();
}

}  // namespace

// Tests one path against the tasks in the list, without exceptRow, and returns the name to show or
// an empty string when nothing clashes.
QString BatchForm::SharedOutputName(const QString& outputPath, int exceptRow, Clash clash) const
{
    const QString key = clashKey(outputPath, clash);
    for (int i = 0; i < m_CurrentTask; ++i)
        if (i != exceptRow && clashKey(text(m_pTask[i].m_Output, zem::kPathChars), clash) == key)
            return clashName(outputPath, clash);
    return QString();
}

QString BatchForm::DuplicateOutputName(Clash clash) const
{
    // Compares each task with those before it, so each pair is tested once: for three tasks 1-0,
    // 2-0 and 2-1. Lists with fewer than two tasks skip the loop.
    for (int i = 1; i < m_CurrentTask; ++i) {
        const QString path = text(m_pTask[i].m_Output, zem::kPathChars);
        const QString key = clashKey(path, clash);
        for (int j = 0; j < i; ++j)
            if (clashKey(text(m_pTask[j].m_Output, zem::kPathChars), clash) == key)
                return clashName(path, clash);
    }
    return QString();
}

void BatchForm::refuseSharedOutput(const QString& name)
{
    zem::dialogs().warning(this, zem::localString(222), zem::localString(223).arg(name));
}

// Rendering a list in which two tasks write one file, or farming one in which two tasks share a
// farm output name, would lose an image; the list stays as it is (Close still keeps it as the working job) for the user to mend.
void BatchForm::Start_Click()
{
    if (const QString shared = DuplicateOutputName(); !shared.isEmpty())
        return refuseSharedOutput(shared);
    closeWith(kResultRender);
}

void BatchForm::Farm_Click()
{
    // Tests by farm name, so outputs that are distinct files but share a base name are refused
    // here.
    if (const QString shared = DuplicateOutputName(Clash::SameFarmName); !shared.isEmpty())
        return refuseSharedOutput(shared);
    closeWith(kResultFarm);
}

// Runs no clash test, because nothing is rendered: BatchCommand::Run does nothing for this result,
// and the list is only kept.
void BatchForm::Close_Click() { closeWith(QDialog::Accepted); }
