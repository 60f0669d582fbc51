/*
 * Deselects the dialog's saved show, doing nothing without form or list.
 */
#include "CSlideFormUpdater.h"

#include "SlideShowForm.h"

#include <QComboBox>

void CSlideFormUpdater::Changed() {
    if (m_pForm && m_pForm->SlideShowList) m_pForm->SlideShowList->setCurrentIndex(-1);
}
