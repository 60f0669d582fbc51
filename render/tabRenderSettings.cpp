#include "tabRenderSettings.h"

tabRenderSettings::tabRenderSettings(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tabRenderSettings"));
    resize(300, 160);
}

void tabRenderSettings::Reset() {}
