// The "Glass Material" editor: name, colour and live preview, plus the index of refraction. UI thread only.
#pragma once

#include "materials/editors/SimpleMaterialEditor.h"

class _MEGlass : public zem::SimpleMaterialEditor {
    Q_OBJECT
public:
    explicit _MEGlass(QWidget* parent = nullptr);

    zem::NumberBox* IOR = nullptr;

protected:
    void InitValues() override;
};
