// The windows follow the desktop palette: under a dark one dark pages with light, readable text,
// under a light one the reverse.
#include "WindowFixture.h"

#include "lighting/sun/AzDisplay.h"
#include "lighting/sun/SunForm2.h"
#include "lighting/tabLighting.h"
#include "render/RaytraceForm.h"
#include "render/StopMessage.h"
#include "render/tabRenderSettings.h"
#include "shell/ControlPanelForm.h"
#include "shell/WindowShadePanel.h"
#include "support/FindChild.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyDoc.h>

#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QToolBar>
#include <QTabWidget>

#include <cmath>
#include <map>

using namespace zemhost_test;

namespace {

using zem::test::child;

// Relative luminance as used for contrast ratios: each 8-bit channel is turned from sRGB into
// linear light, then weighted. The weights add up to 1, so black gives 0 and white gives 1. A
// channel value of 45 becomes about 0.026, which is why the dark window colour lies far below the
// limit of 0.2 checked later.
double luminance(QRgb c) {
    const auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

// The contrast runs from 1, for a single flat colour, to 21, for black on white: (1 + 0.05) / (0 +
// 0.05).
struct Look {
    double background;  // relative luminance of the commonest colour
    double contrast;    // contrast ratio of the pixel farthest from it
};

// How a part of a widget looks as drawn: its background and how well its text stands out.
Look lookOf(QWidget* container, const QRect& area) {
    // The rectangle is grabbed from the container, so what lies behind the part is drawn along
    // with it.
    const QImage image = container->grab(area).toImage();
    std::map<QRgb, int> counts;
    // The alpha byte is forced to opaque, so pixels that differ just in alpha are counted as one
    // colour.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb common = 0;
    int most = -1;
    // The commonest colour is taken as the background, so the area must show more background than
    // text. On a tie the lowest colour value wins, because the map is sorted and the comparison is
    // strict.
    for (const auto& [c, n] : counts)
        if (n > most) most = n, common = c;
    const double bg = luminance(common);
    double best = 1.0;
    // One pixel of a colour is enough to count, so thin text is judged by its strongest pixel and
    // not by its blurred edges. Text of 232 on the dark window colour gives about (0.807 + 0.05) /
    // (0.026 + 0.05), roughly 11.
    for (const auto& [c, n] : counts) {
        const double l = luminance(c);
        best = std::max(best, (std::max(l, bg) + 0.05) / (std::min(l, bg) + 0.05));
    }
    return {bg, best};
}

// geometry() is in the parent's coordinates, which is what grabbing from the parent needs. The
// widget must therefore have a parent.
Look lookOf(QWidget* child) { return lookOf(child->parentWidget(), child->geometry()); }

QPalette darkPalette() {
    QPalette p;
    const QColor text(232, 232, 232);
    p.setColor(QPalette::Window, QColor(45, 45, 48));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(30, 30, 32));
    p.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(58, 58, 62));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, QColor(60, 58, 40));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Mid, QColor(90, 90, 95));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // Setting a role without a group sets it for all groups, so the greyed colours for disabled
    // widgets have to come after the general ones or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    return p;
}

// A host window under a dark palette, or under the light one the tests start with.
class ThemedWindow : public WindowTest {
protected:
    void SetUp() override {
        // The palette is saved first, then replaced, and the base class set-up runs last, so
        // whatever that creates starts out under the palette being tested.
        m_light = QApplication::palette();
        if (dark()) QApplication::setPalette(darkPalette());
        WindowTest::SetUp();
    }
    void TearDown() override {
        // The reverse order of SetUp. The palette belongs to the whole application, so without the
        // restore the dark one would leak into later tests in the same process.
        WindowTest::TearDown();
        QApplication::setPalette(m_light);
    }
    virtual bool dark() const = 0;
    // The panel, the render window and the stop note, each dark or light as the palette is, with
    // text that stands out.
    void checkTheWindowsFollowThePalette();
    // Holds whatever palette was in force before the test. The light test runs under it unchanged
    // and so relies on it being a light one.
    QPalette m_light;
};

class DarkPalette : public ThemedWindow {
    bool dark() const override { return true; }
};

class LightPalette : public ThemedWindow {
    bool dark() const override { return false; }
};

}  // namespace

TEST_F(DarkPalette, ThePanelTheRenderWindowAndTheStopNoteAreDarkAndReadable) { checkTheWindowsFollowThePalette(); }

TEST_F(LightPalette, ThePanelTheRenderWindowAndTheStopNoteAreLightAndReadable) { checkTheWindowsFollowThePalette(); }

// The shared body of both tests: it brings the pages and windows on screen, measures one part of
// each, then compares them with the limits. It returns void, which is what lets a failure be
// reported and the function left in one statement.
void ThemedWindow::checkTheWindowsFollowThePalette() {
    openBoxes();
    auto* panel = window->findChild<ControlPanelForm*>();
    if (!panel) return ADD_FAILURE() << "no panel";
    panel->findChild<WindowShadePanel*>(QStringLiteral("tabRenderSettingsShade"))->SetExpanded(true);
    host().GetDoc()->SetSunOn(1);
    panel->findChild<WindowShadePanel*>(QStringLiteral("tabLightingShade"))->SetExpanded(true);
    window->controlPanel()->Update();
    tabLighting* lighting = panel->pTabLighting;
    // The tab is chosen after the panel's update, so that the sun page is in front when its dial
    // is grabbed.
    child<QTabWidget>(*lighting, "lightsTabControl")->setCurrentWidget(child<QWidget>(*lighting, "sunTab"));
    QTest::qWait(50);

    host().LaunchRender(host().GetDoc(), 1, 1, 1);
    QCoreApplication::processEvents();
    RaytraceForm* render = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = w->findChild<RaytraceForm*>(); f && !render) render = f;
    // findChild() does not return the object it is called on, so a render form that is itself a
    // top-level window needs this second search.
    if (!render)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<RaytraceForm*>(w)) render = f;
    if (!render) return ADD_FAILURE() << "no render window";
    StopMessage note;
    note.show();
    QTest::qWait(50);

    tabRenderSettings* settings = panel->pTabRenderSettings;
    QWidget* walkAbout = nullptr;
    for (QToolBar* bar : panel->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->text().startsWith(QStringLiteral("WalkAbout"))) walkAbout = bar->widgetForAction(a);
    if (!walkAbout) return ADD_FAILURE() << "no WalkAbout button";
    QTabBar* tabs = child<QTabWidget>(*lighting, "lightsTabControl")->tabBar();
    auto* passLabel = render->infoBox->findChild<QLabel*>(QStringLiteral("passCaption"));
    if (!passLabel) return ADD_FAILURE() << "no statistics";
    // Each part is grabbed while this table is built, so the widgets must have been found, shown
    // and laid out by now. 4.5 and 3 are the usual WCAG minimum ratios for text and for graphics.
    const struct {
        const char* what;
        Look look;
        double contrast;  // at least: 4.5 for text, 3 for a drawing
    } parts[] = {
        {"render settings page", lookOf(settings->labelPasses), 4.5},
        {"lighting page tabs", lookOf(tabs, tabs->tabRect(tabs->currentIndex())), 4.5},
        {"sun page dial", lookOf(lighting->findChild<SunForm2*>()->m_pAzimuthDisplay), 3.0},
        {"render window statistics", lookOf(passLabel), 4.5},
        {"stop note", lookOf(&note, note.label1->geometry()), 4.5},
        {"panel tool bar", lookOf(walkAbout), 4.5},
    };
    // Contrast alone would not do: a light page with dark text under the dark palette is readable
    // but has not followed the palette. The gap between 0.2 and 0.35 makes a middle grey, say
    // 0.25, fail under either palette.
    for (const auto& p : parts) {
        if (dark()) EXPECT_LT(p.look.background, 0.2) << p.what << ": follows the dark palette";
        else EXPECT_GT(p.look.background, 0.35) << p.what << ": follows the light palette";
        EXPECT_GE(p.look.contrast, p.contrast) << p.what << ": it stands out";
    }
    // The checks above are not fatal, so the screenshots are saved after a failed comparison too.
    const QString theme = dark() ? QStringLiteral("dark") : QStringLiteral("light");
    zem::test::saveScreenshot(window.get(), QStringLiteral("zemhost-%1").arg(theme));
    zem::test::saveScreenshot(render->window(), QStringLiteral("zemhost-%1-render").arg(theme));
    render->window()->close();
}
