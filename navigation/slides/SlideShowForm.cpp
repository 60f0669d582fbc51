/*
 * The list box holds the show's view names in playing order and is the working copy while the
 * dialog is open. Each showing loads "_LAST_" into it through a callback that carries a token of
 * this form, fills the drop-down of saved shows and then sets the controls from the record. Delay
 * and transition are written to the navigation object as they change, but the list is written only
 * by StoreSlides, when a show is saved or a button closes the form with a result code. m_bIgnore
 * keeps signals caused by filling the controls from counting as user edits.
 */
#include "SlideShowForm.h"

#include "SlideExposure.h"
#include "SlideOutput.h"
#include "SlideQuality.h"

#include "host/CCPServices.h"
#include "host/CNavInfo.h"
#include "host/CNavViewCB.h"
#include "host/WindowTokens.h"
#include "navigation/views/SelectViewForm.h"
#include "navigation/views/ViewName.h"
#include "shell/Dialogs.h"
#include "shell/ToolButtonText.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/StringCatalog.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"
#include "shell/WindowShadePanel.h"
#include "shell/WindowShadesControl.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSizePolicy>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

ZEM_REGISTER_WINDOW(SlideShowForm);

namespace {

const ZChar kWorkingShow[] = u"_LAST_";

// The pointer leads into the string's own buffer, so the QString must stay alive and unchanged
// while it is used.
const ZChar* utf16(const QString& text) { return reinterpret_cast<const ZChar*>(text.utf16()); }

QPixmap shadeImage(const char* name) {
    return QIcon(QStringLiteral(":/zem/panel/%1.svg").arg(QLatin1String(name))).pixmap(QSize(16, 16));
}

}  // namespace

SlideShowForm::SlideShowForm(CNavInfo* pInfo, CCPServices* pHost, QWidget* parent)
    : QDialog(parent), m_pInfo(pInfo), m_pHost(pHost) {
    setObjectName(QStringLiteral("SlideShowForm"));
    setWindowTitle(QStringLiteral("3D Slide Show"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    BuildControls();
    // Needs the controls that BuildControls made, and must come before the strip is measured so
    // that sizeHint counts the translated texts.
    WinFormsLocalizer::LocalizeForm(this);
    // Wide enough for the tool strip's translated commands and the saved shows' list.
    const int needed = toolStrip1->sizeHint().width() + 16;
    if (needed > width()) resize(needed, height());
}

void SlideShowForm::BuildControls() {
    toolStrip1 = new QToolBar(this);
    toolStrip1->setObjectName(QStringLiteral("toolStrip1"));
    // Text buttons on the left; the save button shows its image, its text as the tool tip.
    toolStrip1->setToolButtonStyle(Qt::ToolButtonFollowStyle);
    auto action = [this](const char* name, const QString& text, void (SlideShowForm::*handler)()) {
        QAction* a = toolStrip1->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    AddView = action("AddView", QStringLiteral("Add Slides..."), &SlideShowForm::AddView_Click);
    zem::keepEllipsis(AddView);
    RemoveSlide = action("RemoveSlide", QStringLiteral("Remove Slide"), &SlideShowForm::RemoveSlide_Click);
    removeAll = action("removeAll", QStringLiteral("Remove All Slides"), &SlideShowForm::removeAll_Click);
    MoveUp = action("MoveUp", QStringLiteral("Move Up"), &SlideShowForm::MoveUp_Click);
    MoveDown = action("MoveDown", QStringLiteral("Move Down"), &SlideShowForm::MoveDown_Click);
    // The list is empty at this point; SetControls and UpdateMoveButtons enable these once there
    // are slides and a selection.
    for (QAction* a : {RemoveSlide, removeAll, MoveUp, MoveDown}) a->setEnabled(false);
    auto* spacer = new QWidget(toolStrip1);
    // The expanding spacer takes up the free width and so pushes the save button and the drop-down
    // to the right end.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolStrip1->addWidget(spacer);
    saveSlideShow = toolStrip1->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                          QStringLiteral("Save Slide Show..."));
    saveSlideShow->setObjectName(QStringLiteral("saveSlideShow"));
    connect(saveSlideShow, &QAction::triggered, this, &SlideShowForm::saveSlideShow_Click);
    SlideShowList = new QComboBox(toolStrip1);
    SlideShowList->setObjectName(QStringLiteral("SlideShowList"));
    SlideShowList->setMinimumWidth(130);
    toolStrip1->addWidget(SlideShowList);
    connect(SlideShowList, &QComboBox::currentIndexChanged, this, &SlideShowForm::SlideShowList_SelectedIndexChanged);

    listBox1 = new QListWidget(this);
    listBox1->setObjectName(QStringLiteral("listBox1"));
    listBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(listBox1, &QListWidget::itemSelectionChanged, this, &SlideShowForm::listBox1_SelectedIndexChanged);

    auto number = [this](const char* name) {
        auto* box = new zem::NumberBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(0.0, 1000.0);
        box->setSingleStep(0.5);
        box->setDecimals(1);
        return box;
    };
    Delay = number("Delay");
    Transition = number("Transition");
    connect(Delay, &zem::NumberBox::valueChanged, this, &SlideShowForm::Delay_ValueChanged);
    connect(Transition, &zem::NumberBox::valueChanged, this, &SlideShowForm::Transition_ValueChanged);
    auto* delayLabel = new QLabel(QStringLiteral("Delay (seconds):"), this);
    delayLabel->setObjectName(QStringLiteral("label1"));
    auto* transitionLabel = new QLabel(QStringLiteral("Transition (seconds):"), this);
    transitionLabel->setObjectName(QStringLiteral("label2"));

    auto button = [this](const char* name, const QString& text, void (SlideShowForm::*handler)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Without this, Qt would make a focused push button the default one, and Enter could start
        // a preview or a render instead of OK.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    Preview = button("Preview", QStringLiteral("Preview"), &SlideShowForm::Preview_Click);
    Raytrace = button("Raytrace", QStringLiteral("Render"), &SlideShowForm::Raytrace_Click);
    Farm = button("Farm", QStringLiteral("Farm"), &SlideShowForm::Farm_Click);
    OK = button("OK", QStringLiteral("OK"), &SlideShowForm::OK_Click);
    OK->setDefault(true);

    // Must be filled before the AddPanel calls below, which hand these images to each section.
    windowShadeImages = {shadeImage("shade_collapsed"), shadeImage("shade_expanded")};
    panel1 = new WindowShadesControl(this);
    panel1->setObjectName(QStringLiteral("panel1"));
    panel1->setMinimumSize(300, 250);
    // The panels have no record yet; showEvent gives them m_pInfo and the notifier before their
    // SetControls is called.
    pOutput = new SlideOutput;
    pExposure = new SlideExposure;
    pQuality = new SlideQuality;
    // The column puts the last section added at the top.
    AddPanel(zem::localString(128), pQuality);
    AddPanel(zem::localString(127), pExposure);
    AddPanel(zem::localString(126), pOutput);

    auto* times = new QGridLayout;
    times->addWidget(delayLabel, 0, 0);
    times->addWidget(Delay, 0, 1);
    times->addWidget(transitionLabel, 1, 0);
    times->addWidget(Transition, 1, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(listBox1, 1);
    left->addLayout(times);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addWidget(panel1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Preview);
    buttons->addWidget(Raytrace);
    buttons->addWidget(Farm);
    buttons->addStretch(1);
    buttons->addWidget(OK);
    auto* layout = new QVBoxLayout(this);
    // Set as the layout's menu bar, the strip spans the full width above the layout's margins.
    layout->setMenuBar(toolStrip1);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(680, 400);
}

WindowShadePanel* SlideShowForm::AddPanel(const QString& title, QWidget* content) {
    auto* shade = WindowShadePanel::collapsedOver(content, title, windowShadeImages);
    panel1->AddShade(shade);
    return shade;
}

void SlideShowForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The form is kept between showings, so the list is emptied first; otherwise the loaded slides
    // would be added to those of the last showing.
    listBox1->clear();
    if (m_pInfo) {
        // The token has to live until LoadSlideShow returns, because the callback reaches the form
        // through it.
        zem::ScopedWindowToken token(this);
        CSelectSlideCB callback(token.token());
        m_pInfo->LoadSlideShow(kWorkingShow, &callback);
    }
    for (SlidePanel* panel : std::initializer_list<SlidePanel*>{pOutput, pExposure, pQuality}) {
        panel->m_pInfo = m_pInfo;
        panel->m_pSlideShow = &m_pUpdater;
    }
    FillSlideShowList();
    // Comes last: it counts the slides loaded above and calls the panels, which need the record
    // they were just given.
    SetControls();
}

void SlideShowForm::FillSlideShowList() {
    // A combo box makes the first item added to it current and signals that, which would load that
    // show over the edited list. The guard stops it, and the index is set to -1 at the end so that
    // no saved show appears chosen.
    zem::IgnoreGuard guard(m_bIgnore);
    SlideShowList->clear();
    if (!m_pInfo) return;
    zem::ScopedWindowToken token(this);
    CGetSlidesCB callback(token.token());
    m_pInfo->ListSlideShows(&callback);
    SlideShowList->setCurrentIndex(-1);
}

void SlideShowForm::SetControls() {
    // Without the guard, setValue would write the numbers straight back to the record and clear
    // the drop-down's selection as if the user had edited them.
    zem::IgnoreGuard guard(m_bIgnore);
    const int slides = listBox1->count();
    removeAll->setEnabled(slides > 0);
    if (m_pInfo) {
        Delay->setValue(static_cast<double>(m_pInfo->GetDelay()));
        Transition->setValue(static_cast<double>(m_pInfo->GetTransition()));
    }
    // A show needs two slides to be played or rendered: with one slide all three buttons are off.
    // Farm also needs host services and a nonzero answer from GetFarmFolder.
    Preview->setEnabled(slides >= 2);
    Raytrace->setEnabled(slides >= 2);
    Farm->setEnabled(slides >= 2 && m_pHost && m_pHost->GetFarmFolder(nullptr) != 0);
    UpdateMoveButtons();
    pOutput->SetControls();
    pExposure->SetControls();
    pQuality->SetControls();
}

void SlideShowForm::UpdateMoveButtons() {
    const int row = listBox1->currentRow();
    // A list can have a current row that is not selected, so both are checked. With three slides
    // and row 2 selected, Move Up is on and Move Down is off, since 2 is not below 2.
    const bool selected = row >= 0 && listBox1->item(row)->isSelected();
    RemoveSlide->setEnabled(selected);
    MoveUp->setEnabled(selected && row > 0);
    MoveDown->setEnabled(selected && row < listBox1->count() - 1);
}

QStringList SlideShowForm::Slides() const {
    QStringList names;
    for (int row = 0; row < listBox1->count(); ++row) names << listBox1->item(row)->text();
    return names;
}

// Writes the list as the show `name` and returns SaveSlideShow's result, or 0 without a navigation
// object; saveSlideShow_Click takes 0 as not stored.
int SlideShowForm::StoreSlides(const QString& name) {
    if (!m_pInfo) return 0;
    const QStringList names = Slides();
    std::vector<CSlideInfo> slides(static_cast<size_t>(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        // At most kNameChars - 1 characters go into m_View, which leaves room for a terminator.
        // The copy writes none itself, so it relies on the elements being zeroed when the vector
        // creates them.
        const QString text = names.at(i).left(zem::kNameChars - 1);
        std::copy_n(utf16(text), text.size(), slides[static_cast<size_t>(i)].m_View);
    }
    return m_pInfo->SaveSlideShow(utf16(name), slides.data(), static_cast<int>(slides.size()));
}

void SlideShowForm::LoadInto(const QString& name) {
    // The stored show replaces the list instead of adding to it; without a navigation object the
    // list stays empty.
    listBox1->clear();
    if (!m_pInfo) return;
    zem::ScopedWindowToken token(this);
    CSelectSlideCB callback(token.token());
    m_pInfo->LoadSlideShow(utf16(name), &callback);
}

void SlideShowForm::AddView_Click() {
    SelectViewForm select(this);
    select.SetMultiSelect(true);
    select.FillFrom(m_pInfo);
    // The chosen names go to the end of the list in the order the selection gives them. Names
    // already listed are not filtered out, so a show can visit the same view twice.
    if (select.exec() == QDialog::Accepted) listBox1->addItems(select.SelectedNames());
    SetControls();
    m_pUpdater.Changed();
}

void SlideShowForm::RemoveSlide_Click() {
    const int row = listBox1->currentRow();
    if (row < 0) return;
    // takeItem gives up the list's ownership, so the item has to be deleted here.
    delete listBox1->takeItem(row);
    // No slide is selected afterwards, so a second click cannot remove a neighbour by surprise.
    listBox1->setCurrentRow(-1);
    listBox1->clearSelection();
    SetControls();
    m_pUpdater.Changed();
}

void SlideShowForm::removeAll_Click() {
    listBox1->clear();
    SetControls();
    m_pUpdater.Changed();
}

void SlideShowForm::MoveUp_Click() {
    const int row = listBox1->currentRow();
    // Covers both the first row and -1, which means no current row.
    if (row <= 0) return;
    QListWidgetItem* item = listBox1->takeItem(row);
    // The same item goes back in one place earlier: from A, B, C with B taken, A, C remain, and
    // inserting at 0 gives B, A, C. Making that row current keeps the moved slide selected for
    // another click. The slide count is unchanged, so SetControls is not needed.
    listBox1->insertItem(row - 1, item);
    listBox1->setCurrentRow(row - 1);
    m_pUpdater.Changed();
}

void SlideShowForm::MoveDown_Click() {
    const int row = listBox1->currentRow();
    if (row < 0 || row >= listBox1->count() - 1) return;
    QListWidgetItem* item = listBox1->takeItem(row);
    // The row is counted in the shortened list: taking A from A, B, C leaves B, C, and inserting
    // at 1 gives B, A, C.
    listBox1->insertItem(row + 1, item);
    listBox1->setCurrentRow(row + 1);
    m_pUpdater.Changed();
}

void SlideShowForm::saveSlideShow_Click() {
    // Asks until the show is stored or the user cancels; a store that returns 0 brings the name
    // dialog back just as an empty name does.
    for (;;) {
        ViewName dialog(this);
        dialog.setWindowTitle(zem::localString(129));
        if (dialog.exec() != QDialog::Accepted) return;
        const QString name = dialog.m_pName;
        // An empty name cannot be listed or chosen again: ask once more.
        if (name.isEmpty() || !StoreSlides(name)) continue;
        FillSlideShowList();
        // The selection follows FillSlideShowList, which resets it to -1. The guard keeps it from
        // loading the show that was just saved from this very list.
        zem::IgnoreGuard guard(m_bIgnore);
        SlideShowList->setCurrentIndex(SlideShowList->findText(name));
        return;
    }
}

void SlideShowForm::SlideShowList_SelectedIndexChanged() {
    // The index is -1 when an edit clears the selection; the list must then stay as edited, so
    // nothing is loaded.
    if (m_bIgnore || SlideShowList->currentIndex() < 0) return;
    LoadInto(SlideShowList->currentText());
    // Updates the buttons for the new slide count and reads the delay and transition from the
    // navigation object again after the load.
    SetControls();
}

void SlideShowForm::listBox1_SelectedIndexChanged() { UpdateMoveButtons(); }

void SlideShowForm::Delay_ValueChanged() {
    if (m_bIgnore || !m_pInfo) return;
    m_pInfo->SetDelay(Delay->value().toFloat());
    m_pUpdater.Changed();
}

void SlideShowForm::Transition_ValueChanged() {
    if (m_bIgnore || !m_pInfo) return;
    m_pInfo->SetTransition(Transition->value().toFloat());
    m_pUpdater.Changed();
}

void SlideShowForm::StoreAndClose(int result) {
    // Storing must come before done: once exec returns, the command's render opens "_LAST_" and
    // would otherwise find the show without the latest list edits.
    StoreSlides(QString::fromUtf16(kWorkingShow));
    done(result);
}

void SlideShowForm::Preview_Click() { StoreAndClose(kResultPreview); }

void SlideShowForm::Farm_Click() { StoreAndClose(kResultFarm); }

// Stores the working show although the command has nothing further to do. Closing by the title bar
// skips StoreSlides, so list edits are then replaced by the stored show at the next opening.
void SlideShowForm::OK_Click() { StoreAndClose(kResultOK); }

void SlideShowForm::Raytrace_Click() {
    const ZChar* current = m_pInfo ? m_pInfo->GetSlideFolder() : nullptr;
    QString start = current ? QString::fromUtf16(current) : QString();
    // The folder dialog starts at the folder used before, or at the desktop when there is none.
    if (start.isEmpty()) start = zem::desktopFolder();
    const QString folder = zem::dialogs().folder(this, QString(), start);
    // Cancelling the folder choice leaves the dialog open with nothing stored.
    if (folder.isEmpty()) return;
    // Set before the form closes, because the render that follows reads its target folder from the
    // navigation object.
    if (m_pInfo) m_pInfo->SetSlideFolder(utf16(folder));
    StoreAndClose(kResultRender);
}
