/*
 * Registers an editor that adds no controls to the shared frame.
 */
#include "_MEClear.h"

#include "shell/WindowRegistry.h"

ZEM_REGISTER_WINDOW(_MEClear);

_MEClear::_MEClear(QWidget* parent) : zem::SimpleMaterialEditor("_MEClear", tr("Clear Finish Material"), parent) {}
