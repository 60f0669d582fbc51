/*
 * Builds the dialog that collects a farm job's name, start choice, passes and tasks, and later
 * passes the start choice on to the job writer. The object outlives each showing: callers preset
 * it, run it, read the answers from its controls after it has closed, and call StartJob once the
 * job is written. Disabling a control only blocks input; its value stays readable.
 */
#include "FarmJob.h"

#include "shell/NumberBox.h"
#include "shell/StringCatalog.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include "kyobjects/CKyFarm.h"

#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

ZEM_REGISTER_WINDOW(FarmJob);

namespace {

// A whole-number box that cannot go below 1, so callers may divide by its value and the casts in
// JobPasses and JobTasks lose nothing.
zem::NumberBox* countBox(QWidget* parent, const char* name, int value)
{
    auto* box = new zem::NumberBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(1, 100000);
    box->setDecimals(0);
    box->setValue(value);
    return box;
}

}  // namespace

FarmJob::FarmJob(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FarmJob"));
    setWindowTitle(tr("Render Farm Job"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    label1 = new QLabel(tr("Name:"), this);
    label1->setObjectName(QStringLiteral("label1"));
    textBox1 = new QLineEdit(this);
    textBox1->setObjectName(QStringLiteral("textBox1"));
    // The limit also cuts a name set by Preset, as QLineEdit shortens longer text to its maximum
    // length.
    textBox1->setMaxLength(CKyFarm::kMaxJobNameChars);

    groupBox1 = new QGroupBox(tr("Start Job"), this);
    groupBox1->setObjectName(QStringLiteral("groupBox1"));
    // The three buttons share groupBox1 as parent, which makes Qt treat them as exclusive:
    // checking one clears the others. Now is checked first, so a choice always exists.
    Now = new QRadioButton(tr("Now"), groupBox1);
    Now->setObjectName(QStringLiteral("Now"));
    Now->setChecked(true);
    Later = new QRadioButton(tr("Later (Manually)"), groupBox1);
    Later->setObjectName(QStringLiteral("Later"));
    After = new QRadioButton(tr("After"), groupBox1);
    After->setObjectName(QStringLiteral("After"));
    // Date and time are taken once, when the dialog is created; a reused dialog keeps what was
    // last entered.
    Date = new QDateEdit(QDate::currentDate(), groupBox1);
    Date->setObjectName(QStringLiteral("Date"));
    Date->setCalendarPopup(true);
    zem::localizeDateEdit(Date);
    Time = new QTimeEdit(QTime::currentTime(), groupBox1);
    Time->setObjectName(QStringLiteral("Time"));
    Time->setDisplayFormat(QStringLiteral("HH:mm"));
    auto* start = new QGridLayout(groupBox1);
    start->addWidget(Now, 0, 0, 1, 3);
    start->addWidget(Later, 1, 0, 1, 3);
    start->addWidget(After, 2, 0);
    start->addWidget(Date, 2, 1);
    start->addWidget(Time, 2, 2);

    label2 = new QLabel(tr("Passes:"), this);
    label2->setObjectName(QStringLiteral("label2"));
    Passes = countBox(this, "Passes", 20);
    label3 = new QLabel(tr("Tasks:"), this);
    label3->setObjectName(QStringLiteral("label3"));
    Tasks = countBox(this, "Tasks", 10);

    KO = new QPushButton(tr("OK"), this);
    KO->setObjectName(QStringLiteral("KO"));
    KO->setDefault(true);
    Cancel = new QPushButton(tr("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));

    auto* fields = new QGridLayout();
    fields->addWidget(label1, 0, 0);
    fields->addWidget(textBox1, 0, 1, 1, 3);
    fields->addWidget(groupBox1, 1, 0, 1, 4);
    fields->addWidget(label2, 2, 0);
    fields->addWidget(Passes, 2, 1);
    fields->addWidget(label3, 2, 2);
    fields->addWidget(Tasks, 2, 3);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(KO);
    buttons->addWidget(Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // One connection is enough: After also emits toggled when another button takes the choice from
    // it.
    connect(After, &QRadioButton::toggled, this, &FarmJob::After_CheckedChanged);
    connect(KO, &QPushButton::clicked, this, &FarmJob::KO_Click);
    connect(Cancel, &QPushButton::clicked, this, &FarmJob::Cancel_Click);
    // Nothing has been toggled yet, so the date and time fields are brought into line with the
    // initial choice by hand.
    After_CheckedChanged();
    EnablePasses(false);
    EnableTasks(false);
}

void FarmJob::showEvent(QShowEvent* event)
{
    if (!m_bLocalized) {
        m_bLocalized = true;
        // The caller's title is kept: only the controls take the language file's texts.
        const QString title = windowTitle();
        // Runs on the first showing only, although the dialog is shown for many jobs. It may
        // replace the window title, hence the copy put back afterwards.
        WinFormsLocalizer::LocalizeForm(this);
        setWindowTitle(title);
    }
    QDialog::showEvent(event);
}

void FarmJob::Preset(const QString& name, const QString& title)
{
    textBox1->setText(name);
    setWindowTitle(title);
}

void FarmJob::EnablePasses(bool on)
{
    label2->setEnabled(on);
    Passes->setEnabled(on);
}

void FarmJob::EnableTasks(bool on)
{
    label3->setEnabled(on);
    Tasks->setEnabled(on);
}

QString FarmJob::JobName() const { return textBox1->text(); }

int FarmJob::JobPasses() const { return static_cast<int>(Passes->valueDouble()); }

int FarmJob::JobTasks() const { return static_cast<int>(Tasks->valueDouble()); }

// Passes on hour and minute only, matching the HH:mm display. Example: a time held as 22:30:45 is
// handed over as 22 and 30. With Later chosen the writer is not called, and the job stays written
// but not started.
int FarmJob::StartJob(CKyFarm& farm) const
{
    if (Now->isChecked())
        return farm.StartJob();
    if (After->isChecked()) {
        const QDate d = Date->date();
        const QTime t = Time->time();
        return farm.StartJob(d.year(), d.month(), d.day(), t.hour(), t.minute());
    }
    return 1;
}

void FarmJob::After_CheckedChanged()
{
    Date->setEnabled(After->isChecked());
    Time->setEnabled(After->isChecked());
}

// accept() hides the dialog without destroying it, which lets the callers read the fields after
// exec() has returned.
void FarmJob::KO_Click() { accept(); }

void FarmJob::Cancel_Click() { reject(); }
