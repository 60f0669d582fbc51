#include "LightingPage.h"

#include "DropDownList.h"

#include "host/CCPServices.h"
#include "shell/NumberBox.h"
#include "shell/ZemStringTable.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zem {

CKyDoc* LightingPageContext::doc() const {
    CCPServices* h = host();
    return h ? h->GetDoc() : nullptr;
}

void connectDropDown(DropDownList* list, const LightingPageContext& context, bool repaintOnClose) {
    QObject::connect(list, &DropDownList::DropDown, list, [&context] {
        if (CCPServices* h = context.host()) h->SetDropDownOpen(1);
    });
    QObject::connect(list, &DropDownList::DropDownClosed, list, [&context, repaintOnClose] {
        if (CCPServices* h = context.host()) h->SetDropDownOpen(0);
        if (repaintOnClose) context.repaintPanel();
    });
}

void emptyPanel(QWidget* panel) {
    const QList<QWidget*> children = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) delete child;
}

void placeForm(QWidget* panel, QWidget* form) {
    form->setParent(panel);
    auto* layout = qobject_cast<QVBoxLayout*>(panel->layout());
    if (layout) layout->insertWidget(0, form, 0, Qt::AlignLeft | Qt::AlignTop);
    form->show();
}

QString lightingString(const char16_t* english, int id) {
    return QString::fromUtf16(ZemStringTable::LocalizeString(english, id));
}

QSpinBox* lightingIntBox(QWidget* parent, const char* name, int minimum, int maximum) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    return box;
}

NumberBox* lightingNumberBox(QWidget* parent, const char* name, double maximum) {
    auto* box = new NumberBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(0.0, maximum);
    box->setSingleStep(0.01);
    box->setDecimals(3);
    return box;
}

QLabel* lightingLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QCheckBox* lightingCheckBox(QWidget* parent, const char* name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

}  // namespace zem
