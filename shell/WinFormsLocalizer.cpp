/*
 * Passes a window to the shared localizer, or leaves it untouched while none exists.
 */
#include "WinFormsLocalizer.h"

#include "ZemLocalizer.h"

ZemLocalizer* WinFormsLocalizer::m_pLocalizer = nullptr;
ZemStringTable* WinFormsLocalizer::m_pStringTable = nullptr;

void WinFormsLocalizer::LocalizeForm(QWidget* window) {
    if (m_pLocalizer) m_pLocalizer->LocalizeForm(window);
}
