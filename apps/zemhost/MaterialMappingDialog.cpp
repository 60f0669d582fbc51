/*
 * Builds a small form with a projection list and a tile size, and turns the widgets' state back
 * into typed values. The caller runs it modally and reads projection() and tileSize() after it is
 * accepted.
 */
#include "MaterialMappingDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

MaterialMappingDialog::MaterialMappingDialog(const QString& unitName, float tileSize, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MaterialMappingDialog"));
    setWindowTitle(tr("Material Mapping"));
    auto* layout = new QFormLayout(this);
    m_projection = new QComboBox(this);
    m_projection->setObjectName(QStringLiteral("projection"));
    // Each entry carries its enum value as item data, which projection() casts back, so the order
    // and translation of the labels can change freely.
    m_projection->addItem(tr("Planar"), int(uv_mapper::Projection::Planar));
    m_projection->addItem(tr("Box"), int(uv_mapper::Projection::Box));
    m_projection->addItem(tr("Cylindrical"), int(uv_mapper::Projection::Cylindrical));
    m_projection->addItem(tr("Spherical"), int(uv_mapper::Projection::Spherical));
    // Index 1 is Box, so this line depends on the order of the entries above.
    m_projection->setCurrentIndex(1);
    layout->addRow(tr("Projection:"), m_projection);
    m_size = new QDoubleSpinBox(this);
    m_size->setObjectName(QStringLiteral("tileSize"));
    m_size->setDecimals(3);
    // Must come before setValue(), which clamps to the range in force; the minimum keeps the tile
    // size above zero.
    m_size->setRange(0.001, 1e6);
    m_size->setValue(tileSize);
    m_size->setSuffix(QLatin1Char(' ') + unitName);
    layout->addRow(tr("Tile size:"), m_size);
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
