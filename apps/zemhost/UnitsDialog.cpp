/*
 * Builds a small dialog with a prompt, a list of units and OK/Cancel; the caller reads unit()
 * after it is accepted.
 */
#include "UnitsDialog.h"

#include "shell/StringCatalog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Texts come from the string table like the library's, so one language file translates both.
QString str(const char16_t* english, int id) { return zem::localString(english, id); }
}  // namespace

UnitsDialog::UnitsDialog(const QString& fileName, DrawingUnit suggested, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UnitsDialog"));
    setWindowTitle(str(u"Drawing Units", 462));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(str(u"%1 does not say in which unit it was drawn.\nOne unit of the model is:", 463).arg(fileName), this);
    label->setObjectName(QStringLiteral("unitsPrompt"));
    layout->addWidget(label);
    m_units = new QComboBox(this);
    m_units->setObjectName(QStringLiteral("units"));
    // The enum value travels as item data, so unit() depends on neither the order of the list nor
    // the translated names.
    for (DrawingUnit u : drawing_units::kAll) m_units->addItem(drawing_units::displayName(u), int(u));
    // The suggested unit has to be in kAll: findData() gives -1 for another, which leaves the box
    // without a selection.
    m_units->setCurrentIndex(m_units->findData(int(suggested)));
    layout->addWidget(m_units);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

DrawingUnit UnitsDialog::unit() const { return DrawingUnit(m_units->currentData().toInt()); }
