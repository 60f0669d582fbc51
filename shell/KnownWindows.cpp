// Registers, for the language template, the windows whose own files do not register themselves.
#include "ControlPanelForm.h"
#include "WindowRegistry.h"

ZEM_REGISTER_WINDOW(ControlPanelForm);
