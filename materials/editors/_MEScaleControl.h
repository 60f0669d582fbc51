// The three-axis scale control (X, Y, Z) the advanced editor uses for procedure and bump scales.
// Shows lengths in drawing units, passes metres. UI thread only.
#pragma once

#include "materials/editors/ScaleControlCore.h"

class _MEScaleControl : public zem::ScaleControlCore {
    Q_OBJECT
public:
    explicit _MEScaleControl(QWidget* parent = nullptr);

    // Three floats in metres; raises no ScaleChanged.
    void SetScale(const float* pScale) { showScale(pScale); }
    void GetScale(float* pScale) const { readScale(pScale); }

    bool VisibleZ() const;
    void SetVisibleZ(bool visible);
};
