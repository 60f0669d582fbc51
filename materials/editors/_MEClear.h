// The "Clear Finish Material" editor: name, colour and live preview. UI thread only.
#pragma once

#include "materials/editors/SimpleMaterialEditor.h"

class _MEClear : public zem::SimpleMaterialEditor {
    Q_OBJECT
public:
    explicit _MEClear(QWidget* parent = nullptr);
};
