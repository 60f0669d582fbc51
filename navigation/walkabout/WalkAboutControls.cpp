/*
 * Builds the named, ranged controls that the window's pages lay out, and copies Qt text into
 * fixed-size character buffers. A control belongs to the parent it is given, which deletes it.
 */
#include "WalkAboutControls.h"

#include "shell/NumberBox.h"

#include <QLabel>
#include <QSpinBox>
#include <QStringList>

#include <algorithm>

namespace zem::walkabout {

void copyText(const QString& text, ZChar* out, int size) {
    // One place is kept for the terminator: with size 4, "abcde" gives n = 3, so "abc" is copied
    // and out[3] is 0. size must be at least 1, or out[n] would fall before the buffer.
    const int n = std::min<int>(int(text.size()), size - 1);
    for (int i = 0; i < n; ++i) out[i] = text.at(i).unicode();
    out[n] = 0;
}
QLabel* label(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

NumberBox* numberBox(QWidget* parent, const char* name, double lo, double hi, double step, int decimals) {
    auto* box = new NumberBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(lo, hi);
    box->setSingleStep(step);
    box->setDecimals(decimals);
    return box;
}

QSpinBox* spinBox(QWidget* parent, const char* name, int lo, int hi, int step) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(lo, hi);
    box->setSingleStep(step);
    return box;
}

}  // namespace zem::walkabout
