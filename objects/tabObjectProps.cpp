#include "tabObjectProps.h"

tabObjectProps::tabObjectProps(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tabObjectProps"));
    resize(300, 160);
}

void tabObjectProps::Reset() {}
