/*
 * Gives the slide panels their shared row layout and a single route for reporting edits.
 */
#include "SlidePanel.h"

#include "CSlideFormUpdater.h"

#include "shell/NumberBox.h"

#include <QLabel>

void SlidePanel::Changed() {
    // A panel without a notifier still edits its record, just without reporting.
    if (m_pSlideShow) m_pSlideShow->Changed();
}

QLabel* SlidePanel::AddLabel(const char* name, const QString& text, int y) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    // The offset of 3 roughly centres the 20-pixel label on the 24-pixel box of the same row.
    label->setGeometry(8, y + 3, 130, 20);
    return label;
}

zem::NumberBox* SlidePanel::AddNumber(const char* name, double minimum, double maximum, double step, int decimals,
                                      int x, int y, int width) {
    auto* box = new zem::NumberBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setDecimals(decimals);
    box->setGeometry(x, y, width, 24);
    return box;
}
