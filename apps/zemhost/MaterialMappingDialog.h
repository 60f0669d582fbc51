// The host's material-mapping tool: chooses a projection and a tile size for the texture
// coordinates of the selected objects. UI thread only; shown modally.
#pragma once

#include "UvMapper.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;

class MaterialMappingDialog : public QDialog {
    Q_OBJECT
public:
    MaterialMappingDialog(const QString& unitName, float tileSize, QWidget* parent = nullptr);
    uv_mapper::Projection projection() const;
    float tileSize() const;

private:
    QComboBox* m_projection = nullptr;
    QDoubleSpinBox* m_size = nullptr;
};
