// The "Solid Color Material" editor: name, colour and live preview. UI thread only.
#pragma once

#include "materials/editors/SimpleMaterialEditor.h"

class _MESolidColor : public zem::SimpleMaterialEditor {
    Q_OBJECT
public:
    explicit _MESolidColor(QWidget* parent = nullptr);
};
