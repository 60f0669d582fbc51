// "Render Farm Job": asks for a farm job's name and when it may start (now, later by hand, or
// after a date and time), and for a single image its passes and task count. The WalkAbout window
// creates one on first use and reuses it for every kind of job, presetting name and title each
// time, so the start choice, passes and tasks of the last job are offered again. UI thread only.
#pragma once

#include <QDialog>
#include <QString>

class CKyFarm;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace zem {
class NumberBox;
}

class FarmJob : public QDialog {
    Q_OBJECT
public:
    explicit FarmJob(QWidget* parent = nullptr);

    // The job name offered and the window title, before each showing.
    void Preset(const QString& name, const QString& title);
    // Passes and Tasks are usable only for a single-image job (Tasks only on an engine that
    // splits passes across tasks); the caller enables them before and disables them after.
    void EnablePasses(bool on);
    void EnableTasks(bool on);

    QString JobName() const;
    int JobPasses() const;
    int JobTasks() const;

    // The end of every job: StartJob now, StartJob from the chosen date and time, or nothing
    // for "Later (Manually)". Returns the writer's result (1 when nothing had to be called).
    int StartJob(CKyFarm& farm) const;

    QLabel* label1 = nullptr;
    QLineEdit* textBox1 = nullptr;
    QGroupBox* groupBox1 = nullptr;
    QRadioButton* Now = nullptr;
    QRadioButton* Later = nullptr;
    QRadioButton* After = nullptr;
    QDateEdit* Date = nullptr;
    QTimeEdit* Time = nullptr;
    QLabel* label2 = nullptr;
    zem::NumberBox* Passes = nullptr;
    QLabel* label3 = nullptr;
    zem::NumberBox* Tasks = nullptr;
    QPushButton* KO = nullptr;
    QPushButton* Cancel = nullptr;

    void After_CheckedChanged();
    void KO_Click();
    void Cancel_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_bLocalized = false;
};
