// Asks for the unit of a model file that does not state one. UI thread only; shown modally.
#pragma once

#include "DrawingUnits.h"

#include <QDialog>

class QComboBox;

class UnitsDialog : public QDialog {
    Q_OBJECT
public:
    UnitsDialog(const QString& fileName, DrawingUnit suggested, QWidget* parent = nullptr);
    DrawingUnit unit() const;

private:
    QComboBox* m_units = nullptr;
};
