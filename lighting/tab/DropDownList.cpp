/*
 * Turns Qt's popup calls into paired DropDown and DropDownClosed signals, with m_bOpen swallowing
 * repeated calls.
 */
#include "DropDownList.h"

namespace zem {

void DropDownList::showPopup() {
    if (!m_bOpen) {
        m_bOpen = true;
        emit DropDown();
    }
    QComboBox::showPopup();
}

void DropDownList::hidePopup() {
    QComboBox::hidePopup();
    if (m_bOpen) {
        m_bOpen = false;
        emit DropDownClosed();
    }
}

}  // namespace zem
