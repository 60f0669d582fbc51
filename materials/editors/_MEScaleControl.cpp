/*
 * Builds the three-axis control, whose Z label and box are shown or hidden together.
 */
#include "_MEScaleControl.h"

#include <QLabel>

#include "shell/NumberBox.h"

_MEScaleControl::_MEScaleControl(QWidget* parent) : zem::ScaleControlCore(3, parent) {
    setObjectName(QStringLiteral("_MEScaleControl"));
}

// isVisible would be false while a parent is hidden.
bool _MEScaleControl::VisibleZ() const { return !zLabel->isHidden(); }

void _MEScaleControl::SetVisibleZ(bool visible) {
    zLabel->setVisible(visible);
    scaleZ->setVisible(visible);
}
