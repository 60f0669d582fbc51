/*
 * Sets up the shared scale core with two axes.
 */
#include "_MEScaleControl2d.h"

_MEScaleControl2d::_MEScaleControl2d(QWidget* parent) : zem::ScaleControlCore(2, parent) {
    setObjectName(QStringLiteral("_MEScaleControl2d"));
}
