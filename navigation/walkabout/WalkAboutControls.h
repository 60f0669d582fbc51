// Small pieces the WalkAbout window and its pages share: how they make their labelled number
// boxes, round as the window always has, and pass texts to the host's fixed-size buffers.
#pragma once

#include "host/ZemTypes.h"

#include <QString>

class QLabel;
class QSpinBox;
class QWidget;

namespace zem {
class NumberBox;
}  // namespace zem

namespace zem::walkabout {

constexpr float kPi = 3.1415927f;

// round(x) of this window: x + 0.5 truncated toward zero.
inline int roundHalf(double x) { return static_cast<int>(x + 0.5); }

inline const ZChar* z(const QString& text) { return reinterpret_cast<const ZChar*>(text.utf16()); }
inline QString fromZ(const ZChar* text) { return text ? QString::fromUtf16(text) : QString(); }
// Copies text into a buffer of `size` characters, cut to fit, always terminated.
void copyText(const QString& text, ZChar* out, int size);

QLabel* label(QWidget* parent, const char* name, const QString& text);
NumberBox* numberBox(QWidget* parent, const char* name, double lo, double hi, double step, int decimals);
QSpinBox* spinBox(QWidget* parent, const char* name, int lo, int hi, int step);

}  // namespace zem::walkabout
