/*
 * Lays out a small fixed-size form and converts between its controls and a plant. ReadPlant
 * divides the diameter by the unit factor and WritePlant multiplies by it, so both need the same
 * m_ToMeters. The season is a list index in the plant but is matched by its text on the way back.
 */
#include "LegacyPlantForm.h"

#include "shell/NumberBox.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <kyobjects/CKyPlant.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ZEM_REGISTER_WINDOW(LegacyPlantForm);

LegacyPlantForm::LegacyPlantForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LegacyPlantForm"));
    setWindowTitle(tr("Edit Legacy Plant"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(396, 266);
    auto label = [this](const char* name, const QString& text, int y) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(12, y, 175, 23);
        return l;
    };
    label("label1", tr("Diameter:"), 26);
    label("label2", tr("Season:"), 54);
    label("label3", tr("Prune:"), 80);
    Diameter = new zem::NumberBox(this);
    Diameter->setObjectName(QStringLiteral("Diameter"));
    Diameter->setGeometry(193, 29, 81, 20);
    Diameter->setRange(0.000001, 100000000.0);
    Diameter->setDecimals(2);
    Season = new QComboBox(this);
    Season->setObjectName(QStringLiteral("Season"));
    Season->setGeometry(193, 56, 191, 21);
    Season->setEditable(true);
    // Typed text never becomes an entry, so indices keep matching the plant's season numbers.
    Season->setInsertPolicy(QComboBox::NoInsert);
    Season->addItems({tr("Early Spring"), tr("Spring"), tr("Late Spring"), tr("Summer"), tr("Late Summer"),
                      tr("Autumn"), tr("Winter")});
    Prune = new zem::NumberBox(this);
    Prune->setObjectName(QStringLiteral("Prune"));
    Prune->setGeometry(193, 83, 81, 20);
    Prune->setRange(0.0, 1.0);
    Prune->setSingleStep(0.01);
    Prune->setDecimals(2);
    okButton = new QPushButton(tr("OK"), this);
    okButton->setObjectName(QStringLiteral("button1"));
    okButton->setGeometry(162, 231, 75, 23);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    WinFormsLocalizer::LocalizeForm(this);
}

void LegacyPlantForm::ReadPlant(const CKyPlant& plant, float m_ToMeters) {
    const double meters = double(plant.Diameter());
    // With 0.3048 metres per unit, 1.5 m shows as 4.92. The factor must not be zero.
    Diameter->setValue(double(float(meters / double(m_ToMeters))));
    Prune->setValue(double(plant.Prune()));
    const int season = plant.Season();
    // A season outside the list shows as blank, which WritePlant matches to no entry.
    if (season >= 0 && season < Season->count()) {
        Season->setCurrentIndex(season);
    } else {
        Season->setCurrentIndex(-1);
        Season->setEditText(QString());
    }
}

void LegacyPlantForm::WritePlant(CKyPlant& plant, float m_ToMeters) const {
    plant.SetDiameter(float(Diameter->valueDouble() * double(m_ToMeters)));
    plant.SetPrune(float(Prune->valueDouble()));
    // Looks up the text because the user may have typed it. Case and outer spaces are ignored: "
    // summer " finds index 3 in the English list.
    const int season = Season->findText(Season->currentText().trimmed(), Qt::MatchFixedString);
    if (season >= 0) plant.SetSeason(season);
}
