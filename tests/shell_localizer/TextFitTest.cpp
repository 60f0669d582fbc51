// Every window of the library, in English and in German at its default size: no label, button,
// check box, group title, column header or tab shows less than its whole text, and no control is
// pushed out of its window or into a tool bar's overflow.
#include "support/FindChild.h"
#include "support/Screenshot.h"
#include "support/RecordingHost.h"
#include "support/ScriptedDialogs.h"

#include "host/Exports.h"
#include "lighting/tabLighting.h"
#include "shell/ControlPanelForm.h"
#include "shell/SettingsKey.h"
#include "shell/StringCatalog.h"
#include "shell/WindowShadePanel.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"
#include "shell/ZemLocalizer.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

using zem::test::child;

// A text as drawn: mnemonic markers taken out; the widest of its lines.
int textWidth(const QFontMetrics& metrics, QString text) {
    // The escaped pair is parked as a control character first; removing single markers straight
    // away would delete both halves of it. "Save && &Exit" becomes "Save & Exit", the text that is
    // actually drawn.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // Stays 0 for an empty text, since split then yields one empty line.
    return widest;
}

// Builds the message that also serves as the key for dropping duplicates. A control without an
// object name is identified by its class name instead.
QString describe(QWidget* window, QWidget* control, const QString& what, int need, int have) {
    return QStringLiteral("%1 / %2 (%3): \"%4\" needs %5 px, has %6 px")
        .arg(window->objectName(), control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                                                    : control->objectName(),
             QString::fromLatin1(control->metaObject()->className()), what)
        .arg(need)
        .arg(have);
}

// Measures one window in the state it is in at that moment: current tab page, current size,
// current language. The faults add up and are never cleared, so callers create a new checker for
// each state.
class FitChecker {
public:
    explicit FitChecker(QWidget* window) : m_window(window) {}

    QStringList faults;

    // The window must already be shown and its events processed, because the checks read final
    // geometry and the tool bar check reads real visibility.
    void checkAll() {
        for (QWidget* w : m_window->findChildren<QWidget*>()) {
            // isVisibleTo drops controls on tab pages that are not current, which is why callers
            // step through the pages. The second condition drops child widgets that are windows of
            // their own, such as menus.
            if (!w->isVisibleTo(m_window) || w->window() != m_window) continue;
            // Qt's inner widgets are not checked, except a tab widget's bar.
            if (w->objectName().startsWith(QLatin1String("qt_")) && !qobject_cast<QTabBar*>(w)) continue;
            // The first matching type decides, so a control gets at most one text check. A check
            // box and a radio button differ only in the style rectangle that says where their text
            // may go.
            if (auto* label = qobject_cast<QLabel*>(w)) checkLabel(label);
            else if (auto* box = qobject_cast<QCheckBox*>(w)) checkButton(box, QStyle::SE_CheckBoxContents);
            else if (auto* radio = qobject_cast<QRadioButton*>(w)) checkButton(radio, QStyle::SE_RadioButtonContents);
            else if (auto* push = qobject_cast<QPushButton*>(w)) checkPushButton(push);
            else if (auto* group = qobject_cast<QGroupBox*>(w)) checkGroup(group);
            else if (auto* header = qobject_cast<QHeaderView*>(w)) checkHeader(header);
            else if (auto* tabs = qobject_cast<QTabBar*>(w)) checkTabs(tabs);
            else if (auto* bar = qobject_cast<QToolBar*>(w)) checkToolBar(bar);
            // Applies to every widget that got past the filters above, including plain containers
            // with no text check.
            checkInsideWindow(w);
        }
    }

private:
    void add(QWidget* control, const QString& text, int need, int have) {
        faults << describe(m_window, control, text, need, have);
    }

    // Wrapped or rich text is judged by height, plain text by the width of its widest line.
    void checkLabel(QLabel* label) {
        const QString text = label->text();
        // A label showing a picture has no text to cut off.
        if (text.isEmpty() || label->pixmap().isNull() == false) return;
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                           -label->margin());
        if (label->wordWrap() || Qt::mightBeRichText(text)) {
            // Asks the label how tall it must be at its present width. One pixel of excess is
            // tolerated, so 31 px in a 30 px label passes and 32 px is reported.
            const int need = label->heightForWidth(label->width());
            if (need > label->height() + 1) add(label, text, need, label->height());
            return;
        }
        // Without a buddy a label draws "&" literally, so it is doubled here to survive textWidth:
        // "R&D" becomes "R&&D" and is measured as "R&D". With a buddy the marker is a mnemonic and
        // takes no room.
        const QString shown = label->buddy() ? text : QString(text).replace(QLatin1String("&"), QLatin1String("&&"));
        const int need = textWidth(label->fontMetrics(), shown);
        if (need > room.width()) add(label, text, need, room.width());
    }

    // The style's contents rectangle already leaves out the indicator, so only the text is
    // compared with it.
    void checkButton(QAbstractButton* button, QStyle::SubElement contents) {
        if (button->text().isEmpty()) return;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect room = button->style()->subElementRect(contents, &option, button);
        const int need = textWidth(button->fontMetrics(), button->text());
        if (need > room.width()) add(button, button->text(), need, room.width());
    }

    // Unlike check boxes, a push button may share its contents rectangle with an icon and a menu
    // arrow, so their widths are added to what the text needs.
    void checkPushButton(QPushButton* button) {
        if (button->text().isEmpty()) return;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        int need = textWidth(button->fontMetrics(), button->text());
        // Counts the icon plus 4 px between it and the text: a 60 px text with a 16 px icon needs
        // 80 px.
        if (!button->icon().isNull()) need += button->iconSize().width() + 4;
        if (button->menu()) need += button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
        if (need > room.width()) add(button, button->text(), need, room.width());
    }

    void checkGroup(QGroupBox* group) {
        if (group->title().isEmpty()) return;
        // A checkable group also draws a check box in its title line, for which 20 px are allowed.
        const int need = textWidth(group->fontMetrics(), group->title()) + (group->isCheckable() ? 20 : 0);
        const int have = group->contentsRect().width();
        if (need > have) add(group, group->title(), need, have);
    }

    // Covers horizontal headers only; vertical ones return before any section is read.
    void checkHeader(QHeaderView* header) {
        QAbstractItemModel* model = header->model();
        if (!model || header->isHidden()) return;
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const Qt::Orientation orientation = header->orientation();
        if (orientation != Qt::Horizontal) return;
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i) || header->sectionSize(i) == 0) continue;
            const QString text = model->headerData(i, orientation, Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            // The margin counts on both sides of the text.
            const int need = textWidth(header->fontMetrics(), text) + 2 * margin;
            // The last column also ends at the view's edge.
            const int start = header->sectionViewportPosition(i);
            // A 120 px section starting at 100 in a 180 px viewport has only 80 px to show. When
            // the header is scrolled and the start is negative, the section's own size is the
            // smaller value and applies.
            const int have = std::min(header->sectionSize(i), header->viewport()->width() - start);
            if (need > have) add(header, text, need, have);
        }
    }

    // Two separate questions: whether each title fits its own tab, and whether all tabs together
    // fit the bar.
    void checkTabs(QTabBar* tabs) {
        const int pad = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
        for (int i = 0; i < tabs->count(); ++i) {
            const QString text = tabs->tabText(i);
            if (text.isEmpty()) continue;
            const QRect r = tabs->tabRect(i);
            const int need = textWidth(tabs->fontMetrics(), text);
            // The style's padding is taken off the tab, then 4 px of tolerance given back: an 80
            // px tab with 24 px padding has 60 px for its title.
            const int have = r.width() - pad + 4;
            if (need > have) add(tabs, text, need, have);
        }
        // Tabs beyond the bar's end are reached only through the scroll buttons.
        int total = 0;
        for (int i = 0; i < tabs->count(); ++i) total += tabs->tabRect(i).width();
        int width = tabs->width();
        // A bar inside a tab widget has no more room than that widget, whatever width the bar
        // itself reports.
        if (auto* owner = qobject_cast<QTabWidget*>(tabs->parentWidget())) width = std::min(width, owner->width());
        // The advanced material editor's eight pages scroll by design; every other bar shows all.
        const bool scrolls = tabs->parentWidget() && tabs->parentWidget()->objectName() == QLatin1String("tabControl1")
                             && m_window->objectName() == QLatin1String("_MEAdvanced");
        if (total > width && !scrolls) add(tabs, QStringLiteral("all tabs"), total, width);
    }

    // Uses isVisible, not isVisibleTo: the bar itself hides overflowing items, and on a window
    // never shown every item would look hidden. Actions without a widget and actions switched off
    // on purpose are skipped.
    void checkToolBar(QToolBar* bar) {
        for (QAction* action : bar->actions()) {
            QWidget* item = bar->widgetForAction(action);
            if (!item || !action->isVisible()) continue;
            // Items that do not fit are hidden behind the bar's overflow button.
            if (!item->isVisible() && !item->objectName().startsWith(QLatin1String("qt_")))
                add(bar, QStringLiteral("item %1 in the overflow").arg(item->objectName().isEmpty() ? action->objectName() : item->objectName()),
                    item->sizeHint().width(), 0);
        }
    }

    // Looks at the right edge only, against the direct parent rather than the window.
    void checkInsideWindow(QWidget* w) {
        if (w->size().isEmpty()) return;
        QWidget* parent = w->parentWidget();
        // Here the parent is a scroll area's viewport, whose contents may be larger than what is
        // visible. The next line covers the scroll area itself and viewports recognised by name.
        if (!parent || qobject_cast<QAbstractScrollArea*>(parent->parentWidget())) return;
        if (parent->inherits("QScrollArea") || parent->objectName() == QLatin1String("qt_scrollarea_viewport")) return;
        const QRect inParent = w->geometry();
        // right() is the last pixel inside the control, left + width - 1. In a 200 px parent, a
        // control at 100 that is 102 px wide ends at 201 and passes; at 103 px it ends at 202 and
        // is reported.
        if (inParent.right() > parent->width() + 1 && parent->isVisibleTo(m_window) && !parent->inherits("QToolBar")
            && !parent->inherits("QTabBar") && !parent->inherits("QAbstractScrollArea"))
            add(w, QStringLiteral("ends beyond its parent %1").arg(parent->objectName()), inParent.right(), parent->width());
    }

    // Not owned; it must outlive the checker.
    QWidget* m_window;
};

// Shows every window and each of its tab pages in turn and collects what does not fit.
QStringList faultsOfEveryWindow(int lcid, const QString& language) {
    // The language number has to be stored before InitKyWinForms runs; the check on m_Language
    // below confirms that the wanted language is the one in use. The setting is left in place
    // afterwards.
    zem::SettingsKey(zem::SettingsKey::productKeyPath()).writeInt32(QStringLiteral("LCID"), lcid);
    EXPECT_EQ(InitKyWinForms(), 1);
    EXPECT_EQ(WinFormsLocalizer::m_pLocalizer->m_Language, language);
    // Declared before the windows, so it is still there while each of them is created, shown and
    // destroyed.
    zem::test::ScriptedDialogs dialogs;
    QStringList faults;
    for (const zem::RegisteredWindow& entry : zem::registeredWindows()) {
        // The form built for the localizer tests is no window of the library.
        if (entry.name == QLatin1String("SampleForm")) continue;
        std::unique_ptr<QWidget> window(entry.create());
        window->show();
        QApplication::processEvents();
        // Collected per window, because the same control is checked again on every page and would
        // otherwise be reported each time. A control that lacks room at two different widths still
        // gives two entries, as the widths are part of the text.
        QStringList found;
        // Events are processed first so that a page or panel just switched has its final layout
        // before it is measured.
        auto check = [&] {
            QApplication::processEvents();
            FitChecker checker(window.get());
            checker.checkAll();
            for (const QString& f : checker.faults)
                if (!found.contains(f)) found << f;
        };
        // Checks the window as it stands, then each page of each tab widget. The stem keeps the
        // screenshot names of different panels apart.
        auto checkPages = [&](const QString& stem) {
            check();
            zem::test::saveScreenshot(window.get(), stem);
            for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
                // Tested when the widget's turn comes, so tab widgets nested in a page count only
                // while that page is current. Each one is left on its last page.
                if (!tabs->isVisibleTo(window.get())) continue;
                for (int i = 0; i < tabs->count(); ++i) {
                    tabs->setCurrentIndex(i);
                    check();
                    zem::test::saveScreenshot(window.get(), stem + QStringLiteral("_%1_%2").arg(tabs->objectName()).arg(i));
                }
            }
        };
        const QString stem = QStringLiteral("fit_%1_%2").arg(language, entry.name);
        checkPages(stem);
        // The panel's pages open one at a time, at the panel's width.
        const QList<WindowShadePanel*> shades = window->findChildren<WindowShadePanel*>();
        // Expanding one shade collapses all others in the same pass, and the tab pages inside the
        // open one are walked again under a stem ending in its name.
        for (WindowShadePanel* shade : shades) {
            for (WindowShadePanel* other : shades) other->SetExpanded(other == shade);
            checkPages(stem + QLatin1Char('_') + shade->objectName());
        }
        faults << found;
    }
    return faults;
}

TEST(TextFit, EveryWindowInEnglish) {
    const QStringList faults = faultsOfEveryWindow(1033, QStringLiteral("ENG"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(TextFit, EveryWindowInGerman) {
    const QStringList faults = faultsOfEveryWindow(1031, QStringLiteral("DEU"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The lighting pages as a drawing fills them, at the width the panel gives them: the HDRi and
// the colour background forms, a light list with rows.
TEST(TextFit, LightingPagesFilledFromADrawing) {
    for (const auto& [lcid, language] : {std::pair{1033, "ENG"}, std::pair{1031, "DEU"}}) {
        zem::SettingsKey(zem::SettingsKey::productKeyPath()).writeInt32(QStringLiteral("LCID"), lcid);
        ASSERT_EQ(InitKyWinForms(), 1);
        zem::test::ScriptedDialogs dialogs;
        // Taken from a real panel in the inner block; the panel is gone before the page is built
        // on its own at that width.
        int width = 0;
        {
            ControlPanelForm panel;
            panel.show();
            QApplication::processEvents();
            // Only the lighting shade is opened, and events are processed again so the width read
            // below is the laid out one.
            for (WindowShadePanel* shade : panel.findChildren<WindowShadePanel*>())
                shade->SetExpanded(shade->objectName() == QLatin1String("tabLightingShade"));
            QApplication::processEvents();
            auto* inPanel = panel.findChild<tabLighting*>();
            ASSERT_NE(inPanel, nullptr);
            width = inPanel->width();
        }
        // A page that was never laid out could have a tiny width and make every later fault
        // meaningless, so the test stops here instead.
        ASSERT_GT(width, 200);
        // Sky types HDRi, colour, image; the visible background its own colour or HDRi.
        for (const auto& [sky, background] : {std::pair{2, 0}, std::pair{3, 2}, std::pair{4, 0}}) {
            // Declared before the page, so it is destroyed after it; the page holds a plain
            // pointer to it.
            zem::test::RecordingHost host;
            // Every page: sun, sky, lights, the visible background's own colour or HDRi form.
            host.doc->SetLuminairesOn(1);
            host.doc->SetSkyOn(1);
            host.doc->SetSkyType(sky);
            host.doc->SetCustomVisibleSkyOn(1);
            host.doc->SetBackgroundType(background, 0);
            tabLighting tab;
            tab.m_pHost = &host;
            tab.resize(width, 760);
            tab.show();
            // Called only after the document is filled, the host is set and the page is shown at
            // its size. The light row is added afterwards, so Reset cannot disturb it.
            tab.Reset();
            auto* omni = new QTreeWidgetItem(QStringList{"X", "Light 1", zem::localString(202), "1200.0Lm", ""});
            tab.AddLightRow(omni);
            QStringList faults;
            for (int i = 0; i < child<QTabWidget>(tab, "lightsTabControl")->count(); ++i) {
                child<QTabWidget>(tab, "lightsTabControl")->setCurrentIndex(i);
                QApplication::processEvents();
                FitChecker checker(&tab);
                checker.checkAll();
                for (const QString& f : checker.faults)
                    if (!faults.contains(f)) faults << f;
                // Sky and background are packed into one number for the file name: 20, 32 and 40
                // for the three cases.
                zem::test::saveScreenshot(&tab, QStringLiteral("fit_%1_lighting_bg%2_%3").arg(QLatin1String(language)).arg(sky * 10 + background).arg(i));
            }
            EXPECT_TRUE(faults.isEmpty()) << language << " sky " << sky << " background " << background << ":\n"
                                          << faults.join(QLatin1Char('\n')).toStdString();
        }
    }
}

// Relative luminance of an sRGB colour. The three weights add up to 1, so black gives 0 and white
// gives 1.
double luminance(QRgb c) {
    auto linear = [](int v) {
        const double x = v / 255.0;
        // Undoes the sRGB curve, since contrast is defined on linear light: a channel value of 128
        // gives about 0.216, not 0.5. Near black the curve is a straight line.
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

// The contrast of a row's text against its band: the band is the row's commonest colour, the
// text the pixel that differs most from it.
double rowContrast(QTreeWidget* list, QTreeWidgetItem* row) {
    const QImage picture = list->viewport()->grab().toImage();
    // Clipped to the picture so that pixel() is never asked for a point outside it. A row scrolled
    // out of view leaves an empty rectangle, and the loops below do not run.
    const QRect rect = list->visualItemRect(row).intersected(picture.rect());
    std::map<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) ++counts[picture.pixel(x, y)];
    QRgb band = 0;
    int most = 0;
    // Needs the background to cover more pixels than any single text colour. On a tie the colour
    // that comes first in the map stays.
    for (const auto& [colour, n] : counts)
        if (n > most) most = n, band = colour;
    // 1.0 means no contrast at all and is what a blank or unseen row returns.
    double best = 1.0;
    const double lb = luminance(band);
    for (const auto& [colour, n] : counts) {
        const double lc = luminance(colour);
        // The lighter colour goes on top, so the ratio is at least 1; black on white gives 1.05 /
        // 0.05 = 21. Smoothed glyph edges lie between text and band, so taking the largest ratio
        // passes over them.
        best = std::max(best, (std::max(lb, lc) + 0.05) / (std::min(lb, lc) + 0.05));
    }
    return best;
}

// Selects a row in a focused list and measures it as drawn, since a style may paint selections
// differently with and without focus.
TEST(SelectedRows, ReadableWhileTheirListHasFocus) {
    zem::test::ScriptedDialogs dialogs;
    const std::pair<const char*, const char*> lists[] = {
        {"tabMaterials", "layerList"}, {"_METextureSet", "listView1"}, {"tabLighting", "LightList"}};
    for (const auto& [windowName, listName] : lists) {
        std::unique_ptr<QWidget> window;
        for (const zem::RegisteredWindow& entry : zem::registeredWindows())
            if (entry.name == QLatin1String(windowName)) window.reset(entry.create());
        // Still null when no registered window has that name.
        ASSERT_NE(window, nullptr) << windowName;
        window->show();
        auto* list = window->findChild<QTreeWidget*>(QLatin1String(listName));
        ASSERT_NE(list, nullptr) << listName;
        list->setVisible(true);
        // A list can sit inside containers that are hidden at first, and it is drawn and can take
        // focus only when all of its parents are visible.
        for (QWidget* p = list->parentWidget(); p && p != window.get(); p = p->parentWidget()) p->setVisible(true);
        // Only a window with this tab control is affected; elsewhere the search returns null and
        // the step is skipped.
        if (auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("lightsTabControl")))
            tabs->setCurrentWidget(window->findChild<QWidget*>(QStringLiteral("lightsTab")));
        list->clear();
        auto* row = new QTreeWidgetItem(QStringList{QStringLiteral("WWWWWWWW"), QStringLiteral("WWWWWWWW")});
        list->addTopLevelItem(row);
        list->setCurrentItem(row);
        row->setSelected(true);
        window->activateWindow();
        // Focus needs an active window, so activation comes first and events are processed before
        // the result is checked.
        list->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(list->hasFocus()) << listName;
        const double contrast = rowContrast(list, row);
        zem::test::saveScreenshot(list, QStringLiteral("selected_%1").arg(QLatin1String(listName)));
        // A row whose text cannot be told from its band scores 1.0 and fails here.
        EXPECT_GE(contrast, 3.0) << windowName << " / " << listName;
    }
}

}  // namespace
