// Small builders for the controls of the advanced material editor's pages: labels, decimal number
// boxes, track bars, check boxes and combo boxes placed at fixed positions with their given object
// names, and the number rules the pages share. UI thread only; every control is owned by its parent.
#pragma once

#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QAction;
class QLabel;
class QMenu;
class QSlider;

class QWidget;

namespace zem {

class NumberBox;

namespace advanced {

// nearest(x): x + 0.5 truncated toward zero.
int nearest(double value);
double clamp(double value, double low, double high);

QLabel* label(QWidget* parent, const QString& name, const QString& text, int x, int y, int width = 86);
// A decimal box from `minimum` to `maximum` with the given step and decimals, 70 pixels wide.
NumberBox* numberBox(QWidget* parent, const QString& name, double minimum, double maximum, double step,
                     int decimals, int x, int y, int width = 70);
// A horizontal track bar; large change and tick spacing as given (0: no ticks).
QSlider* slider(QWidget* parent, const QString& name, int minimum, int maximum, int x, int y, int width = 130,
                int largeChange = 10, int tickEvery = 0);
QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text, int x, int y, int width = 200);
QComboBox* comboBox(QWidget* parent, const QString& name, const QStringList& items, int x, int y, int width);

// The menu of how a picture is kept (linked and embedded, linked, embedded), its three entries
// checkable and named by `itemNames` in that order; owned by `parent`.
QMenu* storageMenu(QWidget* parent, const QString& name, const QStringList& itemNames, QAction*& linkedAndEmbedded,
                   QAction*& linked, QAction*& embedded);

// A thin frame around a colour button, so that a white colour still shows where the button is.
void frameAround(QWidget* button);

// A text from the string table by number, English when untranslated.
QString text(const char16_t* english, int id);
const char16_t* utf16(const QString& text);

}  // namespace advanced
}  // namespace zem
