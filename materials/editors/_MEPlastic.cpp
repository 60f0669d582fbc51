/*
 * Registers the plastic editor, which adds no controls to its base.
 */
#include "_MEPlastic.h"

#include "shell/WindowRegistry.h"

ZEM_REGISTER_WINDOW(_MEPlastic);

_MEPlastic::_MEPlastic(QWidget* parent) : zem::SimpleMaterialEditor("_MEPlastic", tr("Plastic Material"), parent) {}
