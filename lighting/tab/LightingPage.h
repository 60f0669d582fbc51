// What the lighting tab's pages share: the tab's ignore flag (set while the tab fills itself, so
// every page's handlers stay quiet), the host of the document, the tab's preset rule and the
// repaint of the panel after a drop-down list closed, plus the small builders of their controls.
// UI thread only.
#pragma once

#include "shell/SettingBindings.h"

#include <QString>

#include <functional>

class CCPServices;
class CKyDoc;
class QCheckBox;
class QLabel;
class QSpinBox;
class QWidget;

namespace zem {

class DropDownList;

struct LightingPageContext {
    int& ignore;
    std::function<CCPServices*()> host;
    std::function<void(PresetRule)> presetRule;
    std::function<void()> repaintPanel;

    CKyDoc* doc() const;
};

// Tells the host while a list is open; with repaintOnClose the panel is repainted after it closed.
void connectDropDown(DropDownList* list, const LightingPageContext& context, bool repaintOnClose);

// Removes and deletes everything a page or panel holds (the embedded forms go with it).
void emptyPanel(QWidget* panel);
// Puts a form at the top left of a panel, sized to the form's own size.
void placeForm(QWidget* panel, QWidget* form);

QString lightingString(const char16_t* english, int id);
QSpinBox* lightingIntBox(QWidget* parent, const char* name, int minimum, int maximum);
NumberBox* lightingNumberBox(QWidget* parent, const char* name, double maximum);
QLabel* lightingLabel(QWidget* parent, const char* name, const QString& text);
QCheckBox* lightingCheckBox(QWidget* parent, const char* name, const QString& text);

}  // namespace zem
