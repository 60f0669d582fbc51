/*
 * Shows the age of the caller's plants and writes each new slider value straight into them. The
 * caller fills m_pPlant and m_nPlants before showing the form; PlantForm_Shown then loads the
 * controls, and from there Age_Scroll handles changes. Both share m_bIgnore, which keeps loading
 * from counting as an edit.
 */
#include "PlantForm.h"

#include "shell/IgnoreGuard.h"

#include <kyobjects/CKyPlant.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>

PlantForm::PlantForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PlantForm"));
    setWindowTitle(QStringLiteral("Edit Plants"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(487, 285);

    auto* ageLabel = new QLabel(QStringLiteral("Age: "), this);
    ageLabel->setObjectName(QStringLiteral("label1"));
    ageLabel->setGeometry(12, 13, 140, 23);
    ageLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Age = new QSlider(Qt::Horizontal, this);
    Age->setObjectName(QStringLiteral("Age"));
    Age->setGeometry(149, 12, 201, 45);
    Age->setRange(1, 100);
    Age->setTickInterval(10);
    Age->setTickPosition(QSlider::TicksBelow);
    Age->setValue(1);
    AgeText = new QLineEdit(this);
    AgeText->setObjectName(QStringLiteral("AgeText"));
    AgeText->setGeometry(357, 13, 119, 20);
    AgeText->setReadOnly(true);

    Ok = new QPushButton(QStringLiteral("OK"), this);
    Ok->setObjectName(QStringLiteral("Ok"));
    Ok->setGeometry(36, 250, 75, 23);
    Ok->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setGeometry(117, 250, 75, 23);
    editDef = new QPushButton(QStringLiteral("Edit Definition..."), this);
    editDef->setObjectName(QStringLiteral("editDef"));
    editDef->setGeometry(319, 250, 156, 23);
    editDef->setAutoDefault(false);

    connect(Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Age, &QSlider::valueChanged, this, &PlantForm::Age_Scroll);
}

void PlantForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising, and
    // must not reload the controls.
    if (!event->spontaneous()) PlantForm_Shown();
}

void PlantForm::PlantForm_Shown() {
    // Without the guard, setting the slider would run Age_Scroll and give all the plants the first
    // one's age.
    zem::IgnoreGuard ignore(m_bIgnore);
    if (!m_pPlant || m_nPlants <= 0) return;
    int first = 0;
    for (int i = 0; i < m_nPlants; ++i) {
        if (!m_pPlant[i]) continue;
        const int age = m_pPlant[i]->Age();
        // The first plant sets the slider, and a differing later one changes only the text: ages
        // 30, 30 and 45 leave the slider at 30 beside "Varies". The plants keep their different
        // ages until the slider moves.
        if (i == 0) {
            first = age;
            Age->setValue(age);
            AgeText->setText(QString::number(age));
        } else if (age != first) {
            AgeText->setText(QStringLiteral("Varies"));
        }
    }
}

void PlantForm::Age_Scroll() {
    if (m_bIgnore) return;
    const int age = Age->value();
    AgeText->setText(QString::number(age));
    // Null entries in the array are skipped, and a null array ends the loop at once.
    for (int i = 0; m_pPlant && i < m_nPlants; ++i)
        if (m_pPlant[i]) m_pPlant[i]->SetAge(age);
}
