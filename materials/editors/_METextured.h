// "Textured Material": a material made from one picture (its map 0), with the picture's tile
// size, mirroring, and the reflection intensity and shininess. UI thread only.
#pragma once

#include "materials/editors/SimpleMaterialEditor.h"

#include <QString>

class QCheckBox;
class QToolButton;
class _MEScaleControl2d;

class _METextured : public zem::SimpleMaterialEditor {
    Q_OBJECT
public:
    explicit _METextured(QWidget* parent = nullptr);

    QString m_pInitialDirectory;  // folder of the last picture chosen
    float m_TileX = 0.3048f;      // metres
    float m_TileY = 0.3048f;

    QToolButton* imageButton = nullptr;
    QCheckBox* mirrorTiles = nullptr;
    _MEScaleControl2d* texTileSize = nullptr;
    zem::NumberBox* specIntensity = nullptr;
    QSlider* specIntensitySlider = nullptr;
    zem::NumberBox* Sharpness = nullptr;
    QSlider* sharpnessSlider = nullptr;

protected:
    void InitValues() override;

private:
    void showPicture();
    void imageButton_Click();
    void mirrorTiles_CheckedChanged();
    void texTileSize_ScaleChanged();
};
