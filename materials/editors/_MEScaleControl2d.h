// The two-axis scale control (X, Y) for tile, joint and map sizes. UI thread only.
#pragma once

#include "materials/editors/ScaleControlCore.h"

class _MEScaleControl2d : public zem::ScaleControlCore {
    Q_OBJECT
public:
    explicit _MEScaleControl2d(QWidget* parent = nullptr);

    // Two floats in metres; raises no ScaleChanged.
    void SetScale(const float* pScale) { showScale(pScale); }
    void GetScale(float* pScale) const { readScale(pScale); }
};
