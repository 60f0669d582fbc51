/*
 * Builds a small form whose widgets hold the only copy of the choices. The two getters read those
 * widgets directly, so they return values after Cancel too, and the caller has to check the
 * dialog's result first.
 */
#include "MaterialMappingDialog.h"

#include "shell/StringCatalog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

namespace {
// Texts come from the string table like the library's, so one language file translates both.
QString str(const char16_t* english, int id) { return zem::localString(english, id); }
}  // namespace

MaterialMappingDialog::MaterialMappingDialog(const QString& unitName, float tileSize, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MaterialMappingDialog"));
    setWindowTitle(str(u"Material Mapping", 455));
    auto* layout = new QFormLayout(this);
    m_projection = new QComboBox(this);
    m_projection->setObjectName(QStringLiteral("projection"));
    // Each entry carries its enum value as item data, so projection() depends on neither the
    // translated text nor the order of entries.
    m_projection->addItem(str(u"Planar", 456), int(uv_mapper::Projection::Planar));
    m_projection->addItem(str(u"Box", 457), int(uv_mapper::Projection::Box));
    m_projection->addItem(str(u"Cylindrical", 458), int(uv_mapper::Projection::Cylindrical));
    m_projection->addItem(str(u"Spherical", 459), int(uv_mapper::Projection::Spherical));
    // Index 1 is Box by the order of insertion above; reordering the entries changes the default.
    m_projection->setCurrentIndex(1);
    layout->addRow(str(u"Projection:", 460), m_projection);
    m_size = new QDoubleSpinBox(this);
    m_size->setObjectName(QStringLiteral("tileSize"));
    // Decimals and range come before the value, because setValue rounds and clamps to those in
    // force: with Qt's defaults of two decimals and a maximum of 99.99, 250 would become 99.99.
    m_size->setDecimals(3);
    m_size->setRange(0.001, 1e6);
    m_size->setValue(tileSize);
    m_size->setSuffix(QLatin1Char(' ') + unitName);
    layout->addRow(str(u"Tile size:", 461), m_size);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

uv_mapper::Projection MaterialMappingDialog::projection() const {
    return uv_mapper::Projection(m_projection->currentData().toInt());
}

float MaterialMappingDialog::tileSize() const { return float(m_size->value()); }
