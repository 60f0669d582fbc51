/*
 * Builds a small fixed-size dialog with two check boxes and a scale box, and centres it when it is
 * shown. OK and Cancel only end exec() with accept or reject; the choices stay in the controls, so
 * they must be read before the form is destroyed.
 */
#include "RandomizePlant.h"

#include "shell/NumberBox.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

ZEM_REGISTER_WINDOW(RandomizePlant);

RandomizePlant::RandomizePlant(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("RandomizePlant"));
    setWindowTitle(tr("Randomize Plant"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(379, 151);
    Seed = new QCheckBox(tr("Change Seed Value"), this);
    Seed->setObjectName(QStringLiteral("Seed"));
    Seed->setGeometry(12, 12, 200, 17);
    Seed->setChecked(true);
    Rotation = new QCheckBox(tr("Random Rotation"), this);
    Rotation->setObjectName(QStringLiteral("Rotation"));
    Rotation->setGeometry(12, 35, 200, 17);
    numericUpDown1 = new zem::NumberBox(this);
    numericUpDown1->setObjectName(QStringLiteral("numericUpDown1"));
    numericUpDown1->setGeometry(12, 58, 55, 20);
    // The scale is a fraction, adjustable in steps of 0.01 from 0 to 0.5.
    numericUpDown1->setRange(0.0, 0.5);
    numericUpDown1->setSingleStep(0.01);
    numericUpDown1->setDecimals(2);
    numericUpDown1->setValue(0.0);
    auto* scaleLabel = new QLabel(tr("+/- Scale"), this);
    scaleLabel->setObjectName(QStringLiteral("label1"));
    scaleLabel->setGeometry(73, 60, 120, 17);
    okButton = new QPushButton(tr("OK"), this);
    okButton->setObjectName(QStringLiteral("button1"));
    okButton->setGeometry(117, 120, 75, 23);
    okButton->setDefault(true);
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("button2"));
    cancelButton->setGeometry(198, 120, 75, 23);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Runs last, when all the controls have their texts and object names.
    WinFormsLocalizer::LocalizeForm(this);
}

void RandomizePlant::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A restore by the window system must not pull a dialog the user has moved back to the centre.
    if (event->spontaneous()) return;
    // Centred on the screen, whatever the owner.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // screenAt returns null when the cursor's point lies on no screen.
    if (!screen) screen = QGuiApplication::primaryScreen();
    // Subtracting the dialog's own centre gives its top left corner: a 1920 by 1080 area at the
    // origin has its centre at (959, 539), the dialog at (189, 75), so it moves to (770, 464).
    if (screen) move(screen->availableGeometry().center() - rect().center());
}
