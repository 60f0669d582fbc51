/*
 * Shows the sun-study settings in controls and writes each change straight into the navigation
 * record, so no separate apply step exists. Each showing loads the working study into the record,
 * fills the controls from it and then lists the named studies. The controls go through m_bindings,
 * apart from date and time, which have their own handlers; m_bIgnore keeps programmatic filling
 * from being taken for user edits. An edit clears the selection in the study list, since the
 * record no longer matches the named study. OK and Render both store the record as the working
 * study before closing; closing the window skips that save.
 */
#include "SunStudy.h"

#include "host/CNavInfo.h"
#include "host/CNavViewCB.h"
#include "host/WindowTokens.h"
#include "navigation/views/ViewName.h"
#include "shell/Dialogs.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/StringCatalog.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSizePolicy>
#include <QStyle>
#include <QTimeEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

ZEM_REGISTER_WINDOW(SunStudy);

namespace {

// Name under which the settings in use are kept between showings: showEvent loads it, and OK and
// Render save it.
const ZChar kWorkingStudy[] = u"_LAST_";

// The pointer belongs to the QString's own buffer, so it is valid only while that string lives
// unchanged. A temporary is fine as a call argument, because it lives until the call returns.
const ZChar* utf16(const QString& text) { return reinterpret_cast<const ZChar*>(text.utf16()); }

// The record stores a day number without a year and the date field shows only month and day, so
// the current year serves as the carrier.
QDate firstOfYear() { return QDate(QDate::currentDate().year(), 1, 1); }

}  // namespace

// Localizing comes last because the form's controls must exist before it can reach them.
SunStudy::SunStudy(CNavInfo* pInfo, QWidget* parent) : QDialog(parent), m_pInfo(pInfo) {
    setObjectName(QStringLiteral("SunStudy"));
    setWindowTitle(QStringLiteral("Sun Study"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    BuildControls();
    WinFormsLocalizer::LocalizeForm(this);
}

// Creates the controls, lays them out and only then connects them. bindControls comes at the end
// because it needs every bound control to exist.
void SunStudy::BuildControls() {
    toolStrip1 = new QToolBar(this);
    toolStrip1->setObjectName(QStringLiteral("toolStrip1"));
    auto* spacer = new QWidget(toolStrip1);
    // The expanding spacer takes up the free width and so pushes the save button and the study
    // list to the right end of the toolbar.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolStrip1->addWidget(spacer);
    saveSunStudy = toolStrip1->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                         QStringLiteral("Save Sun Study..."));
    saveSunStudy->setObjectName(QStringLiteral("saveSunStudy"));
    connect(saveSunStudy, &QAction::triggered, this, &SunStudy::saveSunStudy_Click);
    SunStudyList = new QComboBox(toolStrip1);
    SunStudyList->setObjectName(QStringLiteral("SunStudyList"));
    SunStudyList->setMinimumWidth(130);
    toolStrip1->addWidget(SunStudyList);
    connect(SunStudyList, &QComboBox::currentIndexChanged, this, &SunStudy::SunStudyList_SelectedIndexChanged);

    auto* grid = new QGridLayout;
    int row = 0;
    int labelNumber = 1;
    // Labels are numbered in the order of the calls, and the "X" between two controls uses up a
    // number too. Resolution, the ninth row, takes label9 and label10, so Brightness gets label11.
    // Inserting or moving a row therefore renames every label after it.
    auto addRow = [&](const QString& text, QWidget* control, QWidget* second = nullptr) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("label%1").arg(labelNumber++));
        grid->addWidget(label, row, 0);
        if (second) {
            auto* pair = new QHBoxLayout;
            auto* times = new QLabel(QStringLiteral("X"), this);
            times->setObjectName(QStringLiteral("label%1").arg(labelNumber++));
            pair->addWidget(control);
            pair->addWidget(times);
            pair->addWidget(second);
            grid->addLayout(pair, row, 1);
        } else {
            grid->addWidget(control, row, 1);
        }
        ++row;
    };
    auto number = [this](const char* name, double minimum, double maximum, double step, int decimals) {
        auto* box = new zem::NumberBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(minimum, maximum);
        box->setSingleStep(step);
        box->setDecimals(decimals);
        return box;
    };

    Type = new QComboBox(this);
    Type->setObjectName(QStringLiteral("Type"));
    // The item order is part of the stored data: the index goes into m_SunType, where 1 means
    // seasonal.
    Type->addItems({QStringLiteral("Daily"), QStringLiteral("Seasonal")});
    Date = new QDateEdit(this);
    Date->setObjectName(QStringLiteral("Date"));
    Date->setDisplayFormat(QStringLiteral("MMMM dd"));
    Date->setCalendarPopup(true);
    zem::localizeDateEdit(Date, true);
    Time = new QTimeEdit(this);
    Time->setObjectName(QStringLiteral("Time"));
    Time->setDisplayFormat(QStringLiteral("HH:mm"));
    Minutes = number("Minutes", 1, 1440, 1, 0);
    // The lower limit of 1 on both step boxes matters beyond the dialog, because the frame count
    // is the duration divided by the step.
    MinutesPerFrame = number("MinutesPerFrame", 1, 1000, 1, 0);
    Days = number("Days", 1, 365, 1, 0);
    DaysPerFrame = number("DaysPerFrame", 1, 200, 1, 0);
    passesPerFrame = number("passesPerFrame", 1, 10000, 1, 0);
    ResX = number("ResX", 32, 10000, 1, 0);
    ResY = number("ResY", 32, 10000, 1, 0);
    Brightness = number("Brightness", -1, 1, 0.01, 2);
    Burn = number("Burn", -1, 1, 0.01, 2);
    Saturation = number("Saturation", 0, 3, 0.01, 2);
    StartFrame = number("StartFrame", 1, 100000, 1, 0);
    MaxFrame = number("MaxFrame", 1, 99999, 1, 0);
    showText = new QCheckBox(this);
    showText->setObjectName(QStringLiteral("showText"));

    addRow(QStringLiteral("Type:"), Type);
    addRow(QStringLiteral("Date:"), Date);
    addRow(QStringLiteral("Time:"), Time);
    addRow(QStringLiteral("Duration (Minutes):"), Minutes);
    addRow(QStringLiteral("Minutes Per Frame:"), MinutesPerFrame);
    addRow(QStringLiteral("Duration (Days):"), Days);
    addRow(QStringLiteral("Days Per Frame:"), DaysPerFrame);
    addRow(QStringLiteral("Passes per Frame:"), passesPerFrame);
    addRow(QStringLiteral("Resolution:"), ResX, ResY);
    addRow(QStringLiteral("Brightness:"), Brightness);
    addRow(QStringLiteral("Burn:"), Burn);
    addRow(QStringLiteral("Saturation:"), Saturation);
    addRow(QStringLiteral("Start Frame:"), StartFrame);
    addRow(QStringLiteral("Max Frame:"), MaxFrame);
    addRow(QStringLiteral("Date/Time Stamp:"), showText);

    Raytrace = new QPushButton(QStringLiteral("Render"), this);
    Raytrace->setObjectName(QStringLiteral("Raytrace"));
    // Buttons in a QDialog are auto-default unless told otherwise. Turning it off here keeps Enter
    // on OK even when Render has the focus.
    Raytrace->setAutoDefault(false);
    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Raytrace);
    buttons->addStretch(1);
    buttons->addWidget(OK);
    auto* layout = new QVBoxLayout(this);
    // Setting the toolbar as the layout's menu bar puts it along the top edge, outside the
    // layout's margins.
    layout->setMenuBar(toolStrip1);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(340, 520);

    connect(Date, &QDateEdit::dateChanged, this, &SunStudy::Date_ValueChanged);
    connect(Time, &QTimeEdit::timeChanged, this, &SunStudy::Time_ValueChanged);
    connect(OK, &QPushButton::clicked, this, &SunStudy::OK_Click);
    connect(Raytrace, &QPushButton::clicked, this, &SunStudy::Raytrace_Click);
    bindControls();
}

// Pairs each control with a getter and a setter on the record, plus a step that runs after a
// change. The getters and setters take the record as an argument, so the bindings stay valid when
// m_pInfo is replaced between showings.
void SunStudy::bindControls() {
    // Every change leaves the stored sun study the list shows.
    auto changed = [this] { Changed(); };
    // A stored type other than 1 shows as Daily. The setter raises the combo box's "no selection"
    // index of -1 to 0, so the record never receives a negative type from here. A new type also
    // changes which duration fields apply, hence EnableControls before Changed.
    m_bindings
        .list(Type, [](const CNavInfo& info) { return info.m_SunType == 1 ? 1 : 0; },
              [](CNavInfo& info, int type) { info.m_SunType = std::max(0, type); })
        .then([this] {
            EnableControls();
            Changed();
        });
    // Counts are whole numbers: a typed fraction is cut off.
    auto count = [this, changed](zem::NumberBox* box, int CNavInfo::*member) {
        m_bindings
            .number(box, [member](const CNavInfo& info) { return static_cast<double>(info.*member); },
                    [member](CNavInfo& info, double value) { info.*member = static_cast<int>(value); })
            .then(changed);
    };
    auto real = [this, changed](zem::NumberBox* box, float CNavInfo::*member) {
        m_bindings
            .number(box, [member](const CNavInfo& info) { return info.*member; },
                    [member](CNavInfo& info, float value) { info.*member = value; })
            .then(changed);
    };
    count(Minutes, &CNavInfo::m_SunMinutes);
    count(MinutesPerFrame, &CNavInfo::m_SunMinutesPerFrame);
    count(Days, &CNavInfo::m_SunDays);
    count(DaysPerFrame, &CNavInfo::m_SunDaysPerFrame);
    count(passesPerFrame, &CNavInfo::m_SunPasses);
    // The two sizes are elements of one array, which a member pointer of the kind count takes
    // cannot name, so they are bound by hand with the same cut to whole numbers.
    m_bindings
        .number(ResX, [](const CNavInfo& info) { return static_cast<double>(info.m_SunSize[0]); },
                [](CNavInfo& info, double value) { info.m_SunSize[0] = static_cast<int>(value); })
        .then(changed);
    m_bindings
        .number(ResY, [](const CNavInfo& info) { return static_cast<double>(info.m_SunSize[1]); },
                [](CNavInfo& info, double value) { info.m_SunSize[1] = static_cast<int>(value); })
        .then(changed);
    real(Brightness, &CNavInfo::m_SunBrightness);
    real(Burn, &CNavInfo::m_SunBurn);
    real(Saturation, &CNavInfo::m_SunSaturation);
    count(StartFrame, &CNavInfo::m_SunStartFrame);
    count(MaxFrame, &CNavInfo::m_SunMaxFrame);
    // Bit 1 of the flags: the date and time are written on the frames.
    m_bindings
        .check(showText, [](const CNavInfo& info) { return (info.m_SunFlags & 1) != 0; },
               [](CNavInfo& info, bool on) {
                   // Only the lowest bit is touched and the other flags survive: 6 becomes 7 when
                   // the box is checked and 6 again when it is cleared.
                   if (on)
                       info.m_SunFlags |= 1;
                   else
                       info.m_SunFlags &= ~1;
               })
        .then(changed);
}

// The order matters: the record is loaded before the controls read it, and EnableControls comes
// after SetControls because it looks at the Type box. Edits left in the record by a showing that
// was closed without OK or Render are not saved under the working name.
void SunStudy::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_pInfo) m_pInfo->LoadSunStudy(kWorkingStudy);
    SetControls();
    FillSunStudyList();
    EnableControls();
}

// Rebuilds the list of named studies and leaves none selected. Without a record the list stays
// empty.
void SunStudy::FillSunStudyList() {
    // Clearing and refilling a combo box can change its current index, and QComboBox selects the
    // first item added to an empty list. Without the guard that would load a study over the
    // settings being edited.
    zem::IgnoreGuard guard(m_bIgnore);
    SunStudyList->clear();
    if (!m_pInfo) return;
    // The host reports the names through a callback that carries a token for this window. Both are
    // locals, so they last only until this method returns.
    zem::ScopedWindowToken token(this);
    CGetSunStudiesCB callback(token.token());
    m_pInfo->ListSunStudies(&callback);
    // Undoes any selection made while filling, since the record has not been loaded from one of
    // the listed studies.
    SunStudyList->setCurrentIndex(-1);
}

void SunStudy::SetControls() {
    if (!m_pInfo) return;
    // Without the guard, setting the date and time would run their handlers, which write back to
    // the record and clear the list selection.
    zem::IgnoreGuard guard(m_bIgnore);
    const CNavInfo& info = *m_pInfo;
    // The stored day counts from 1, so day 1 adds nothing and day 32 gives February 1.
    Date->setDate(firstOfYear().addDays(info.m_SunDay - 1));
    // The stored time is in minutes since midnight: 750 becomes 45000 seconds, which shows as
    // 12:30.
    Time->setTime(QTime(0, 0).addSecs(static_cast<qint64>(info.m_SunTime) * 60));
    m_bindings.fill();
}

void SunStudy::EnableControls() {
    // Everything but index 1 counts as daily, including no selection, which matches how the type
    // is read from the record.
    const bool daily = Type->currentIndex() != 1;
    Minutes->setEnabled(daily);
    MinutesPerFrame->setEnabled(daily);
    Days->setEnabled(!daily);
    DaysPerFrame->setEnabled(!daily);
}

// Setting the index to -1 can call SunStudyList_SelectedIndexChanged, which returns at once for a
// negative index, so deselecting never loads anything.
void SunStudy::Changed() { SunStudyList->setCurrentIndex(-1); }

void SunStudy::Date_ValueChanged() {
    if (m_bIgnore || !m_pInfo) return;
    // The reverse of SetControls: dayOfYear also counts from 1, so February 1 is stored as 32.
    m_pInfo->m_SunDay = Date->date().dayOfYear();
    Changed();
}

void SunStudy::Time_ValueChanged() {
    if (m_bIgnore || !m_pInfo) return;
    const QTime time = Time->time();
    // Stored as minutes since midnight, so 12:30 becomes 12 * 60 + 30 = 750.
    m_pInfo->m_SunTime = time.hour() * 60 + time.minute();
    Changed();
}

// Loads the chosen study over the record and shows it. The guard in SetControls matters here:
// without it, the date or time handler would call Changed and drop the selection just made.
void SunStudy::SunStudyList_SelectedIndexChanged() {
    if (m_bIgnore || !m_pInfo || SunStudyList->currentIndex() < 0) return;
    m_pInfo->LoadSunStudy(utf16(SunStudyList->currentText()));
    SetControls();
    EnableControls();
}

// Asks for a name until the host accepts one or the user cancels. Each attempt uses a new dialog,
// so a refused name is not carried over by this method.
void SunStudy::saveSunStudy_Click() {
    if (!m_pInfo) return;
    for (;;) {
        ViewName dialog(this);
        dialog.setWindowTitle(zem::localString(239));
        if (dialog.exec() != QDialog::Accepted) return;
        const QString name = dialog.m_pName;
        // An empty name cannot be listed or chosen again: ask once more.
        if (name.isEmpty() || !m_pInfo->SaveSunStudy(utf16(name))) continue;
        // Refilling the list ends with no selection, so the new name is selected afterwards. The
        // guard keeps that selection from loading the study that was just saved.
        FillSunStudyList();
        zem::IgnoreGuard guard(m_bIgnore);
        SunStudyList->setCurrentIndex(SunStudyList->findText(name));
        return;
    }
}

// The record already holds every edit, so only the save under the working name remains to be done
// before closing.
void SunStudy::OK_Click() {
    if (m_pInfo) m_pInfo->SaveSunStudy(kWorkingStudy);
    done(kResultOK);
}

// Cancelling the folder choice or picking one that is too long leaves the dialog open and the
// record unchanged.
void SunStudy::Raytrace_Click() {
    if (!m_pInfo) return;
    QString start = QString::fromUtf16(m_pInfo->m_SunFolder);
    // The folder of the previous render is offered first, and the desktop when the record has
    // none.
    if (start.isEmpty()) start = zem::desktopFolder();
    const QString folder = zem::dialogs().folder(this, QString(), start);
    if (folder.isEmpty()) return;
    // The record holds 255 characters: a longer folder would be cut to another folder's path.
    if (folder.size() > zem::kNameChars - 1) {
        zem::dialogs().warning(this, zem::localString(176), zem::localString(177));
        return;
    }
    // copy_n writes no terminator, so the whole array is zeroed first. This also removes the tail
    // of a longer earlier path.
    std::fill(std::begin(m_pInfo->m_SunFolder), std::end(m_pInfo->m_SunFolder), u'\0');
    std::copy_n(utf16(folder), folder.size(), m_pInfo->m_SunFolder);
    // Saved after the copy, so that the record already holds the new folder when it is stored.
    m_pInfo->SaveSunStudy(kWorkingStudy);
    done(kResultRender);
}
