/*
 * Helpers for the pages of the advanced editor: small factories that create a widget, name it and
 * place it at fixed pixel coordinates, plus rounding, clamping and string conversion. They keep no
 * state, and the parent passed in owns each widget through Qt. Signals are left for the caller to
 * connect.
 */
#include "AdvancedControls.h"

#include "shell/NumberBox.h"
#include "shell/ZemStringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QStringList>

namespace zem::advanced {

int nearest(double value) { return static_cast<int>(value + 0.5); }

double clamp(double value, double low, double high) { return value < low ? low : (value > high ? high : value); }

QLabel* label(QWidget* parent, const QString& name, const QString& text, int x, int y, int width) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    // Two pixels down and 20 high centres the label on a 24 pixel box placed at the same y.
    l->setGeometry(x, y + 2, width, 20);
    return l;
}

NumberBox* numberBox(QWidget* parent, const QString& name, double minimum, double maximum, double step,
                     int decimals, int x, int y, int width) {
    auto* box = new NumberBox(parent);
    box->setObjectName(name);
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setGeometry(x, y, width, 24);
    return box;
}

QSlider* slider(QWidget* parent, const QString& name, int minimum, int maximum, int x, int y, int width,
                int largeChange, int tickEvery) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setRange(minimum, maximum);
    s->setPageStep(largeChange);
    // Zero or less leaves the slider without tick marks.
    if (tickEvery > 0) {
        s->setTickInterval(tickEvery);
        s->setTickPosition(QSlider::TicksBelow);
    }
    s->setGeometry(x, y, width, 24);
    return s;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text, int x, int y, int width) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setGeometry(x, y, width, 22);
    return c;
}

QComboBox* comboBox(QWidget* parent, const QString& name, const QStringList& items, int x, int y, int width) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    c->setGeometry(x, y, width, 24);
    return c;
}

// itemNames follows the order in which the actions are added; value() yields an empty name if the
// list is short. The entries are checkable but not in an exclusive group, so the caller has to set
// all three ticks.
QMenu* storageMenu(QWidget* parent, const QString& name, const QStringList& itemNames, QAction*& linkedAndEmbedded,
                   QAction*& linked, QAction*& embedded) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(name);
    linkedAndEmbedded = menu->addAction(QMenu::tr("Linked and Embedded"));
    linked = menu->addAction(QMenu::tr("Linked"));
    embedded = menu->addAction(QMenu::tr("Embedded"));
    int i = 0;
    for (QAction* a : {linkedAndEmbedded, linked, embedded}) {
        a->setObjectName(itemNames.value(i++));
        a->setCheckable(true);
    }
    return menu;
}

// Copies the button's geometry once, so call it after the button is placed. The frame is a sibling
// one pixel larger on each side, lowered so that it stays behind the button.
void frameAround(QWidget* button) {
    auto* frame = new QFrame(button->parentWidget());
    frame->setObjectName(button->objectName() + QStringLiteral("Frame"));
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(button->geometry().adjusted(-1, -1, 1, 1));
    frame->lower();
}
QString text(const char16_t* english, int id) { return QString::fromUtf16(ZemStringTable::LocalizeString(english, id)); }

// The result points into the string's own buffer, so it is valid only while that QString lives
// unchanged.
const char16_t* utf16(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

}  // namespace zem::advanced
