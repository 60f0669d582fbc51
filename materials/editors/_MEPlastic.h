// The "Plastic Material" editor: name, colour and live preview. UI thread only.
#pragma once

#include "materials/editors/SimpleMaterialEditor.h"

class _MEPlastic : public zem::SimpleMaterialEditor {
    Q_OBJECT
public:
    explicit _MEPlastic(QWidget* parent = nullptr);
};
