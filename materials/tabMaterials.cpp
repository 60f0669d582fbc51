#include "tabMaterials.h"

tabMaterials::tabMaterials(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tabMaterials"));
    resize(300, 160);
}

void tabMaterials::Reset() {}
void tabMaterials::ResetLayers() {}
int tabMaterials::AddItem(const ZChar*, const CKyMaterial*, int) { return 1; }
int tabMaterials::AddLayer(const ZChar*, const ZChar*) { return 1; }
