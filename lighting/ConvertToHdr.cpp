/*
 * Builds the dialog in code and ties three scene choices to two luminance boxes. Choosing a preset
 * writes both boxes, and each toggle ends in EnableControls, which locks the boxes unless the
 * custom choice is on. The first show translates the texts and loads the starting values; later
 * shows leave the boxes as they were. OK goes through accept, the one place where the two values
 * are checked against each other.
 */
#include "ConvertToHdr.h"

#include "shell/Dialogs.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QDoubleSpinBox* luminanceBox(QWidget* parent, const char* name, double minimum, double maximum) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setDecimals(2);
    box->setRange(minimum, maximum);
    box->setAlignment(Qt::AlignRight);
    box->setMinimumWidth(110);
    return box;
}

}  // namespace

ZEM_REGISTER_WINDOW(ConvertToHdr);

ConvertToHdr::ConvertToHdr(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ConvertToHdr"));
    setWindowTitle(tr("Convert to HDRI"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                   ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));

    auto* sceneType = new QGroupBox(tr("Scene Type"), this);
    sceneType->setObjectName(QStringLiteral("sceneType"));
    Day = new QRadioButton(tr("Day"), sceneType);
    Day->setObjectName(QStringLiteral("Day"));
    Night = new QRadioButton(tr("Night"), sceneType);
    Night->setObjectName(QStringLiteral("Night"));
    Custom = new QRadioButton(tr("Custom"), sceneType);
    Custom->setObjectName(QStringLiteral("Custom"));
    // Checked before the toggled signals are connected and before the luminance boxes exist; with
    // the connection already made, Day_CheckedChanged would run here and use a null maxLum.
    Day->setChecked(true);
    auto* sceneLayout = new QHBoxLayout(sceneType);
    sceneLayout->addWidget(Day);
    sceneLayout->addWidget(Night);
    sceneLayout->addWidget(Custom);

    avgLum = luminanceBox(this, "avgLum", 0.01, 1000000);
    maxLum = luminanceBox(this, "maxLum", 0.1, 5000000);
    auto* avgLabel = new QLabel(tr("Average Luminance:"), this);
    avgLabel->setObjectName(QStringLiteral("avgLumLabel"));
    auto* maxLabel = new QLabel(tr("Maximum Luminance:"), this);
    maxLabel->setObjectName(QStringLiteral("maxLumLabel"));
    auto* values = new QFormLayout();
    values->addRow(avgLabel, avgLum);
    values->addRow(maxLabel, maxLum);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Cancel"));
    // accept is virtual, so this connection reaches the override below and its check, not
    // QDialog's version directly.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sceneType);
    layout->addLayout(values);
    layout->addWidget(buttons);
    // Keeps the window at its layout's size hint, so it resizes by itself when translated texts
    // are longer or shorter.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Day, &QRadioButton::toggled, this, &ConvertToHdr::Day_CheckedChanged);
    connect(Night, &QRadioButton::toggled, this, &ConvertToHdr::Night_CheckedChanged);
    connect(Custom, &QRadioButton::toggled, this, &ConvertToHdr::Custom_CheckedChanged);
}

void ConvertToHdr::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_bLoaded) return;
    m_bLoaded = true;
    ConvertToHdr_Load();
}

void ConvertToHdr::ConvertToHdr_Load() {
    WinFormsLocalizer::LocalizeForm(this);
    maxLum->setValue(20000);
    avgLum->setValue(5000);
    EnableControls();
}

void ConvertToHdr::EnableControls() {
    const bool custom = Custom->isChecked();
    avgLum->setEnabled(custom);
    maxLum->setEnabled(custom);
}

void ConvertToHdr::Day_CheckedChanged() {
    // toggled also fires for the button being switched off, so going from Day to Night runs this
    // handler too; the test keeps the deselected scene from writing its values.
    if (Day->isChecked()) {
        maxLum->setValue(20000);
        avgLum->setValue(5000);
    }
    EnableControls();
}

void ConvertToHdr::Night_CheckedChanged() {
    if (Night->isChecked()) {
        maxLum->setValue(500);
        avgLum->setValue(1);
    }
    EnableControls();
}

void ConvertToHdr::Custom_CheckedChanged() { EnableControls(); }

void ConvertToHdr::accept() {
    // The box ranges overlap, so an average of 600 with a maximum of 500 can be entered; equal
    // values pass. Returning without calling QDialog::accept leaves the dialog open for
    // correction.
    if (avgLum->value() > maxLum->value()) {
        zem::dialogs().warning(this, windowTitle(),
                               tr("The average luminance cannot be above the maximum luminance."));
        avgLum->setFocus();
        return;
    }
    QDialog::accept();
}
