/*
 * Registers the solid colour editor, which adds no controls to its base.
 */
#include "_MESolidColor.h"

#include "shell/WindowRegistry.h"

ZEM_REGISTER_WINDOW(_MESolidColor);

_MESolidColor::_MESolidColor(QWidget* parent) : zem::SimpleMaterialEditor("_MESolidColor", tr("Solid Color Material"), parent) {}
