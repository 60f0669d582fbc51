// "Edit Legacy Plant": the modal dialog that sets a legacy plant's diameter (shown in drawing
// units), season and pruning. It writes nothing while open; the caller writes the plant from its
// controls after OK (WritePlant). There is no Cancel button: closing the window cancels.
// UI thread only; the plant belongs to the caller.
#pragma once

#include <QDialog>

class CKyPlant;
class QComboBox;
class QPushButton;

namespace zem {
class NumberBox;
}

class LegacyPlantForm : public QDialog {
    Q_OBJECT
public:
    explicit LegacyPlantForm(QWidget* parent = nullptr);

    // Shows the plant's values; m_ToMeters is metres per drawing unit.
    void ReadPlant(const CKyPlant& plant, float m_ToMeters);
    // Writes diameter, pruning and season, in this order. A season text that names no entry
    // leaves the plant's season as it was.
    void WritePlant(CKyPlant& plant, float m_ToMeters) const;

    zem::NumberBox* Diameter = nullptr;
    QComboBox* Season = nullptr;
    zem::NumberBox* Prune = nullptr;
    QPushButton* okButton = nullptr;
};
