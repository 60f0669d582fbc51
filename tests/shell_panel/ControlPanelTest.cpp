// The control panel: its sections, the bridge operations it carries out and the host call of
// every toolbar and menu command.
#include "support/FindChild.h"
#include "support/RecordingHost.h"
#include "support/ModalDriver.h"
#include "support/ScriptedDialogs.h"

#include "host/CControlPanelDlg.h"
#include "host/FormPtr.h"
#include "lighting/tabLighting.h"
#include "materials/legacy/LegacyLib.h"
#include "materials/tabMaterials.h"
#include "objects/tabObjectProps.h"
#include "render/tabRenderSettings.h"
#include "shell/ControlPanelForm.h"
#include "shell/StringCatalog.h"
#include "shell/OptionsForm.h"
#include "shell/WindowShadePanel.h"
#include "shell/WindowShadesControl.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>
#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyLegacyLib.h>
#include <kyobjects/CKyMaterial.h>
#include <kyobjects/CKyMaterialFile.h>
#include <kyobjects/CKyToolkit.h>

#include <QToolButton>
#include <gtest/gtest.h>

using zem::test::Call;
using zem::test::RecordingHost;
using zem::test::ScriptedDialogs;

namespace {

using zem::test::child;

// Drives a real control panel against a host that records its calls: a test builds the panel
// through the bridge, triggers an action or calls a bridge method, then reads the host's log or
// the widgets. Panel supplies that setup, and its members are destroyed in reverse order, so the
// bridge goes before the owner widget and the host it points to. ScriptedDialogs answers file
// dialogs while it is in scope, and callbacks answer modal windows. Both have to be in place
// before the trigger, which returns only after the windows have closed.
struct Panel {
    RecordingHost host;
    QWidget owner;
    CControlPanelDlg bridge;
    ControlPanelForm* form = nullptr;

    Panel() {
        owner.resize(320, 700);
        // The host is set before the panel is created, so it is already there for whatever
        // creation asks of it.
        bridge.m_pHost = &host;
        bridge.CreateControlPanel(&owner);
        // Uses the same 320 by 700 as the owner above; the toolbar test relies on this width when
        // it checks the right edge.
        bridge.OnSize(0, 320, 700);
        form = bridge.m_pPanel->form();
        // Drops any calls made during setup, so counts and call orders in the tests start from an
        // empty log.
        host.log.clear();
    }
    // findChild searches all descendants, so entries inside menus are found as well as toolbar
    // buttons. An unknown name gives null.
    QAction* action(const char* name) const {
        return form->findChild<QAction*>(QLatin1String(name));
    }
};

// Gives the arguments of the first call of that name; later calls have to be read through callsTo.
// A call that never happened gives the single entry "<not called>", which stays distinct from a
// call without arguments, whose list is empty, as AddClippingPlane expects.
std::vector<std::string> args(const RecordingHost& host, const std::string& name) {
    const std::vector<Call> calls = host.log.callsTo(name);
    return calls.empty() ? std::vector<std::string>{"<not called>"} : calls.front().args;
}

}  // namespace

TEST(ControlPanelForm, FourCollapsedSectionsInOrderWithTheirPages) {
    Panel p;
    const QList<WindowShadePanel*>& sections = p.form->shades->Shades();
    // Stops the test on a wrong count, because the checks below index sections 0 to 3.
    ASSERT_EQ(sections.size(), 4);
    const QStringList titles = {"Object Properties", "Render Settings", "Materials", "Lighting"};
    const QList<QWidget*> pages = {p.form->pTabObjectProps, p.form->pTabRenderSettings,
                                   p.form->pTabMaterials, p.form->pTabLighting};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(titles[i].toStdString());
        EXPECT_EQ(sections[i]->Text(), titles[i]);
        EXPECT_EQ(sections[i]->Page(), pages[i]);
        EXPECT_FALSE(sections[i]->Expanded());
        // A collapsed section keeps only a 24 pixel strip, and its page starts right below it at y
        // 24. The expanded size is therefore the page height plus 24: a page 300 high needs 324.
        EXPECT_EQ(sections[i]->height(), 24);
        EXPECT_EQ(sections[i]->expandedSize, pages[i]->height() + 24);
        EXPECT_EQ(pages[i]->pos(), QPoint(0, 24));
        EXPECT_EQ(sections[i]->ImageList.size(), 2);
    }
    // "Lighting" stands at the top, "Object Properties" at the bottom.
    EXPECT_LT(sections[3]->y(), sections[2]->y());
    EXPECT_LT(sections[1]->y(), sections[0]->y());
    // The lookup by type and object name has to return the very pointer the form holds, which
    // fixes both the page's name and its place below the form.
    EXPECT_EQ(p.form->findChild<tabObjectProps*>("tabObjectProps"), p.form->pTabObjectProps);
    EXPECT_EQ(p.form->findChild<tabRenderSettings*>("tabRenderSettings"),
              p.form->pTabRenderSettings);
    EXPECT_EQ(p.form->findChild<tabMaterials*>("tabMaterials"), p.form->pTabMaterials);
    EXPECT_EQ(p.form->findChild<tabLighting*>("tabLighting"), p.form->pTabLighting);
    EXPECT_EQ(p.form->m_bIgnore, 0);
    EXPECT_TRUE(p.form->pPlantPath.isEmpty());
    EXPECT_TRUE(p.form->pConvertHdrPath.isEmpty());
}

TEST(ControlPanelForm, ToolbarItemsInOrder) {
    Panel p;
    QStringList names;
    for (QAction* a : p.form->toolStrip1->actions()) names << a->objectName();
    // The empty string is an action without an object name, standing between the Widgets menu and
    // Options. An item added, moved or renamed shows up as a mismatch in this list.
    const QStringList expected = {
        "raytraceButton", "raytraceWindow",           "toolStripSeparator5",
        "walkAbout",      "toolStripDropDownButton2", "",
        "Options",        "toolStripDropDownButton1"};
    EXPECT_EQ(names, expected);
    // The host is whichever application loaded the library: its display name, not another program's.
    EXPECT_EQ(p.action("raytraceButton")->toolTip(), "Render " + zem::hostName() + " Viewport");
    EXPECT_EQ(p.action("raytraceWindow")->toolTip(), "Show Current Rendering");
    EXPECT_EQ(p.action("walkAbout")->text(), "WalkAbout...");
    // The toolbar makes its own button for an action, so the caption the user sees is checked on
    // that button as well as on the action.
    auto* walkButton = qobject_cast<QToolButton*>(p.form->toolStrip1->widgetForAction(p.action("walkAbout")));
    ASSERT_NE(walkButton, nullptr);
    EXPECT_EQ(walkButton->text(), "WalkAbout...") << "a command that opens a window keeps its \"...\"";
    EXPECT_EQ(p.action("toolStripDropDownButton2")->toolTip(), "Widgets");
    EXPECT_EQ(p.action("toolStripDropDownButton1")->toolTip(), "Help and Information");
    // The right-aligned items stand to the right of the left-aligned ones.
    QWidget* widgets = p.form->toolStrip1->widgetForAction(p.action("toolStripDropDownButton2"));
    QWidget* options = p.form->toolStrip1->widgetForAction(p.action("Options"));
    QWidget* help = p.form->toolStrip1->widgetForAction(p.action("toolStripDropDownButton1"));
    // Qt settles layouts when a widget is shown, so the x positions are read only after this.
    p.owner.show();
    EXPECT_LT(widgets->x(), options->x());
    EXPECT_LT(options->x(), help->x());
    // Help has to end beyond x 296, within the last 24 pixels of the panel. This shows it is
    // pushed to the right edge and not merely placed after Options.
    EXPECT_GT(help->x() + help->width(), 320 - 24);
}

TEST(ControlPanelForm, WidgetsMenuItemsAndSeparatorsInOrder) {
    Panel p;
    // Turns separators into "-", so one list comparison covers captions, order and grouping.
    auto texts = [](QMenu* menu) {
        QStringList list;
        for (QAction* a : menu->actions()) list << (a->isSeparator() ? "-" : a->text());
        return list;
    };
    QMenu* widgets = p.action("toolStripDropDownButton2")->menu();
    ASSERT_NE(widgets, nullptr);
    EXPECT_EQ(texts(widgets),
              QStringList({"Plants", "-", "Groundplane", "-", "Add Clipping Plane <", "-",
                           "Textured Mesh Objects", "-", "Convert Legacy KY Material Library...",
                           "Update Legacy Drawing", "-", "Convert to HDRI..."}));
    // Submenus are reached through the object name of the action that opens them, so this lookup
    // does not depend on the caption.
    QMenu* plants = p.action("toolStripMenuItem1")->menu();
    ASSERT_NE(plants, nullptr);
    EXPECT_EQ(texts(plants), QStringList({"Add...", "-", "Add Groundcover <",
                                          "Remove Groundcover <", "-", "Add Legacy Plant...",
                                          "Edit Legacy Plant <", "-", "Id <", "Randomize <"}));
    QMenu* meshes = p.action("toolStripMenuItem4")->menu();
    ASSERT_NE(meshes, nullptr);
    // The caption contains the host's display name, so the expected text is put together at run
    // time.
    EXPECT_EQ(texts(meshes), QStringList({"Add...", "Convert to " + zem::hostName() + " Mesh <"}));
    QMenu* help = p.action("toolStripDropDownButton1")->menu();
    EXPECT_EQ(texts(help), QStringList({"Online Help...", "-", "About Solvane Zem..."}));
}

// One row: the object name of the action, the host call it has to cause, and that call's
// arguments. The log holds arguments as text, with pointers written as "ptr" or "null", so
// removing the groundcover is expected as SetGroundcover with "null".
struct CommandCase {
    const char* action;
    const char* call;
    std::vector<std::string> args;
};

TEST(ControlPanelForm, EachCommandMakesItsHostCall) {
    // Show Current Rendering passes -1 as the second LaunchRender argument, where the render
    // button in the next test passes the document's pass count.
    const CommandCase cases[] = {
        {"raytraceWindow", "LaunchRender", {"ptr", "-1", "1", "1"}},
        {"addClippingPlane", "AddClippingPlane", {}},
        {"addToolStripMenuItem", "AddTexturedMesh", {}},
        {"convertToAutoCADMeshToolStripMenuItem", "ConvertToAutoCADMesh", {}},
        {"updateLegacy", "UpdateLegacyDrawing", {"ptr"}},
        {"removeGroundcoverToolStripMenuItem", "SetGroundcover", {"null"}},
        {"editLegacyPlantToolStripMenuItem", "EditLegacyPlant", {}},
        {"toolStripMenuItem2", "EditPlant", {}},
        {"randomizePlant", "RandomizePlants", {}},
        {"GroundPlane", "EnableGroundPlane", {"1"}},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.action);
        // A fresh panel for each row keeps the count of one free of earlier commands and lets the
        // checkable GroundPlane start unchecked, so its first trigger sends "1".
        Panel p;
        QAction* action = p.action(c.action);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        EXPECT_EQ(p.host.log.count(c.call), 1);
        EXPECT_EQ(args(p.host, c.call), c.args);
    }
}

TEST(ControlPanelForm, RenderButtonRendersTheDocumentsPassCount) {
    Panel p;
    // Set after the panel was built, so the button has to read the count when it is pressed: 250
    // must arrive as the second argument.
    p.host.doc->SetMaxPass(250);
    p.action("raytraceButton")->trigger();
    EXPECT_EQ(args(p.host, "LaunchRender"), (std::vector<std::string>{"ptr", "250", "1", "1"}));
    EXPECT_EQ(p.host.log.count("LaunchRender"), 1);
}

TEST(ControlPanelForm, OptionsOpensTheOptionsWindowWithTheHost) {
    Panel p;
    ScriptedDialogs dialogs;
    CCPServices* given = nullptr;
    bool modal = false;
    // Registered before the trigger, which does not return while the window is open. The callback
    // copies what it needs into locals, since the form may be gone afterwards.
    zem::test::whenModal(
        [&](QDialog* dialog) {
            modal = dialog->isModal();
            // The static_cast does no check of its own; it rests on the dialog being the one with
            // the object name "OptionsForm" given below.
            given = static_cast<OptionsForm*>(dialog)->m_pHost;
            dialog->reject();
        },
        "OptionsForm");
    p.action("Options")->trigger();
    EXPECT_TRUE(modal);
    EXPECT_EQ(given, &p.host);
}

TEST(ControlPanelForm, AboutOpensTheAboutWindow) {
    Panel p;
    QString shown;
    // If no dialog opens, the string stays empty and the comparison below fails.
    zem::test::whenModal([&](QDialog* dialog) { shown = dialog->objectName(); });
    p.action("About")->trigger();
    EXPECT_EQ(shown, "AboutForm");
}

TEST(ControlPanelForm, GroundplaneTogglesItsCheckMark) {
    Panel p;
    QAction* item = p.action("GroundPlane");
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    // Each trigger has to tell the host the new state, so the log must hold "1" from checking and
    // then "0" from unchecking.
    const std::vector<Call> calls = p.host.log.callsTo("EnableGroundPlane");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, std::vector<std::string>{"1"});
    EXPECT_EQ(calls[1].args, std::vector<std::string>{"0"});
}

TEST(ControlPanelForm, WalkAboutAsksTheHostToStart) {
    Panel p;
    ASSERT_TRUE(p.action("walkAbout")->isEnabled());
    p.action("walkAbout")->trigger();
    // Compares the whole log and not just one call: any other host call made by this command, even
    // GetDoc, fails the test.
    EXPECT_EQ(p.host.log.names(), std::vector<std::string>{"StartWalkAbout"});
}

TEST(ControlPanelForm, LegacyPlantsComeFromTheKeptBrowserAndMaterialLibrariesAreConverted) {
    Panel p;
    ScriptedDialogs dialogs;
    CKyToolkit toolkit;
    p.host.toolkit = &toolkit;
    const QDir folder(QDir::tempPath());
    std::vector<CKyLegacyLib::Node> plants;
    // Parent 0 puts the folder at the top level. The value returned is the parent for Oak, which
    // gives the path Trees\Oak expected below.
    const auto trees = CKyLegacyLib::AddFolder(plants, 0, u"Trees");
    CKyLegacyLib::AddEntry(plants, trees, u"Oak", {1});
    const QString plib = folder.filePath(QStringLiteral("Old.plib"));
    // utf16() points into the QString's own buffer, so the path is kept in a named variable for
    // the length of the call.
    ASSERT_EQ(CKyLegacyLib::Write(reinterpret_cast<const KyChar*>(plib.utf16()), CKyLegacyLib::kPlantLibrary, plants),
              CKyLegacyLib::kOk);
    // Queued before the trigger, as the script hands this path to the next file request.
    dialogs.paths.push_back(plib);
    zem::test::acceptWhenModal([](QDialog* d) {
        auto* browser = static_cast<LegacyLib*>(d);
        // The top-level item stands above the nodes stored in the file: its first child is Trees,
        // and the first child of that is Oak.
        browser->treeView1->topLevelItem(0)->child(0)->child(0)->setSelected(true);
    }, QStringLiteral("LegacyLib"));
    p.action("addLegacyPlantToolStripMenuItem")->trigger();
    // The host gets the library path without its extension and the entry's path joined with a
    // backslash, so Old.plib and Oak arrive as "Old", with its folder in front, and "Trees\Oak".
    const std::vector<std::string> expected{folder.filePath(QStringLiteral("Old")).toStdString(), "Trees\\Oak"};
    EXPECT_EQ(args(p.host, "AddLegacyPlant"), expected);
    // The panel's browser shows the same library and entry again without asking for a file.
    zem::test::acceptWhenModal({}, QStringLiteral("LegacyLib"));
    p.action("addLegacyPlantToolStripMenuItem")->trigger();
    // Still one after two triggers, so the second call used the library that was already loaded.
    EXPECT_EQ(dialogs.count("openFile"), 1);
    ASSERT_EQ(p.host.log.count("AddLegacyPlant"), 2);
    // The second time no callback selects an entry, so these arguments can match only if the
    // browser still has Oak selected.
    EXPECT_EQ(p.host.log.callsTo("AddLegacyPlant")[1].args, expected);

    std::vector<CKyLegacyLib::Node> materials;
    // Three different values show a swapped channel, and each is a power of two that a float holds
    // exactly. The middle one, 0.25, is read back at index 1.
    const std::string record = "color=0.5 0.25 0.125\n";
    CKyLegacyLib::AddEntry(materials, 0, u"Brick", std::vector<std::uint8_t>(record.begin(), record.end()));
    const QString mlib = folder.filePath(QStringLiteral("Walls.mlib"));
    ASSERT_EQ(CKyLegacyLib::Write(reinterpret_cast<const KyChar*>(mlib.utf16()), CKyLegacyLib::kMaterialLibrary,
                                  materials),
              CKyLegacyLib::kOk);
    dialogs.paths.push_back(mlib);
    p.action("convertKYMaterialLibrary")->trigger();  // the window closes when the conversion ends
    // For an open dialog the recorded text is the filter it was given.
    EXPECT_EQ(dialogs.asked.back().text, QStringLiteral("KY Material Library (*.mlib)"));
    CKyMaterial brick;
    // The entry becomes a file of its own in a folder named after the library and placed next to
    // it: Brick in Walls.mlib gives Walls/Brick.KyMaterial.
    const QString converted = folder.filePath(QStringLiteral("Walls/Brick.KyMaterial"));
    ASSERT_EQ(CKyMaterialFile::Read(reinterpret_cast<const char16_t*>(converted.utf16()), brick), CKyMaterialFile::kOk);
    float rgb[3];
    brick.Color(rgb);
    EXPECT_FLOAT_EQ(rgb[1], 0.25f);
    // Cancelling the file dialog converts nothing.
    p.action("convertKYMaterialLibrary")->trigger();
    // One request was for the plant library and two for material libraries. The last found no path
    // left in the queue, which counts as a cancel.
    EXPECT_EQ(dialogs.count("openFile"), 3);
}

// One row: the action to trigger, the host call it leads to, and the exact filter the open dialog
// has to receive.
struct PlantCase {
    const char* action;
    const char* call;
    const char* filter;
};

TEST(ControlPanelForm, PlantFilesRememberTheirFolderOnlyWhenChosen) {
    const PlantCase cases[] = {
        {"toolStripMenuItem3", "AddPlant", "Plant Files (*.KyPlant)"},
        {"addGroundcoverToolStripMenuItem", "SetGroundcover",
         "Groundcover Files (*.KyGroundcover)"},
    };
    for (const PlantCase& c : cases) {
        SCOPED_TRACE(c.action);
        Panel p;
        ScriptedDialogs dialogs;
        // A recognisable starting value, so a cancel that cleared or replaced the folder would be
        // noticed.
        p.form->pPlantPath = "/plants/before";
        dialogs.paths = {QString()};  // cancelled
        p.action(c.action)->trigger();
        EXPECT_EQ(p.form->pPlantPath, "/plants/before");
        EXPECT_FALSE(p.host.log.called(c.call));

        // The host refuses the plant: the folder is remembered all the same.
        p.host.log.setAnswer(c.call, 0);
        dialogs.paths = {"/data/trees/oak.KyPlant"};
        p.action(c.action)->trigger();
        // Only the folder is kept, so /data/trees/oak.KyPlant leaves /data/trees, while the host
        // gets the full path unchanged.
        EXPECT_EQ(p.form->pPlantPath, "/data/trees");
        EXPECT_EQ(args(p.host, c.call), std::vector<std::string>{"/data/trees/oak.KyPlant"});
        // One request was cancelled and one answered. The assert also guards the access to
        // asked[0] below.
        ASSERT_EQ(dialogs.count("openFile"), 2);
        EXPECT_EQ(dialogs.asked[0].text, c.filter);
    }
}

TEST(ControlPanelForm, ResetRefreshesLightingMaterialsRenderSettingsGroundPlaneObjects) {
    Panel p;
    // Answers are set before Update, because the refresh asks the host for these states.
    p.host.log.setAnswer("IsGroundPlaneEnabled", 1);
    p.host.log.setAnswer("IsFogEnabled", 1);
    p.host.doc->SetLuminairesOn(1);
    p.bridge.Update();
    std::vector<std::string> hostCalls;
    // GetDoc is left out, so the test does not depend on how often the document is fetched. The
    // order of the other calls is compared exactly, and a new host call in the refresh has to be
    // added to the list.
    for (const std::string& name : p.host.log.names())
        if (name != "GetDoc") hostCalls.push_back(name);
    // The lighting tab lists the stored schemes and the lights; the fog state the host reports
    // reaches the tab's fog switch, whose change is written to the document and the host.
    EXPECT_EQ(hostCalls,
              (std::vector<std::string>{"ListLightingSchemes", "ListLights", "ListMaterials", "ListLayers",
                                        "HasLayerSchemes", "GetRenderView", "IsGroundPlaneEnabled",
                                        "IsFogEnabled", "EnableFog", "GetObjectProperties", "GetDecals"}));
    // After the refresh all four pages hold the bridge's host, and the materials page also shares
    // the form's own input object.
    EXPECT_EQ(p.form->pTabLighting->m_pHost, &p.host);
    EXPECT_EQ(p.form->pTabMaterials->m_pHost, &p.host);
    EXPECT_EQ(p.form->pTabMaterials->m_pInput, p.form->m_pInput);
    EXPECT_EQ(p.form->pTabRenderSettings->m_pHost, &p.host);
    EXPECT_EQ(p.form->pTabObjectProps->m_pHost, &p.host);
    EXPECT_TRUE(p.action("GroundPlane")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(*p.form->pTabLighting, "Fog")->isChecked());

    p.host.log.setAnswer("IsGroundPlaneEnabled", 0);
    p.host.log.setAnswer("IsFogEnabled", 0);
    // This narrower refresh has to cover fog as well: both answers are now 0, and both marks must
    // clear without a full Update.
    p.bridge.UpdateGroundPlane();
    EXPECT_FALSE(p.action("GroundPlane")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(*p.form->pTabLighting, "Fog")->isChecked());
}

TEST(ControlPanelForm, LightingSchemesAreAppendedToThePresetList) {
    Panel p;
    EXPECT_EQ(p.bridge.AddLightingScheme(u"Evening"), 1);
    EXPECT_EQ(p.bridge.AddLightingScheme(u"Gallery"), 1);
    QComboBox* presets = child<QComboBox>(*p.form->pTabLighting, "lightingPreset");
    // Exactly two entries after two calls shows that the list started empty and that each name was
    // added once.
    ASSERT_EQ(presets->count(), 2);
    EXPECT_EQ(presets->itemText(0), "Evening");
    EXPECT_EQ(presets->itemText(1), "Gallery");
}

TEST(ControlPanelForm, NavFormsAreEnabledAndDisabledTogether) {
    Panel p;
    EXPECT_EQ(p.bridge.EnableNavForms(false), 1);  // none open: nothing to do
    QWidget first, second;
    // Put straight into the form's list, which EnableNavForms goes through. Two entries show that
    // it does not stop after the first.
    p.form->pOpenNavForms->append(&first);
    p.form->pOpenNavForms->append(&second);
    EXPECT_EQ(p.bridge.EnableNavForms(false), 1);
    EXPECT_FALSE(first.isEnabled());
    EXPECT_FALSE(second.isEnabled());
    EXPECT_EQ(p.bridge.EnableNavForms(true), 1);
    EXPECT_TRUE(first.isEnabled());
    EXPECT_TRUE(second.isEnabled());
}

TEST(ControlPanelForm, CloseAndShowFormReachTheHeldWindow) {
    Panel p;
    auto* window = new QWidget();
    // Without deletion on close, closing only hides the window, so isVisible can still be read
    // after CloseForm and the test deletes the window itself.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    CGenericFormPtr holder(window);
    window->showMinimized();
    // Qt counts a minimised window as visible, so it is the window state check below that shows
    // ShowForm has restored it.
    p.bridge.ShowForm(&holder);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
    p.bridge.CloseForm(&holder);
    EXPECT_FALSE(window->isVisible());
    delete window;
}

TEST(ControlPanelForm, TheToolbarShadesFromLightToDarkGrey) {
    Panel p;
    p.owner.show();
    QToolBar* bar = p.form->toolStrip1;
    // The shading is sampled in the middle of the spacer, where no button paints over the
    // toolbar's background.
    QWidget* spacer = bar->findChild<QWidget*>("toolStripSpacer");
    ASSERT_NE(spacer, nullptr);
    const QImage image = bar->grab().toImage();
    // The grabbed image is in device pixels while widget positions are logical, so x has to be
    // scaled: a spacer centre at 200 with a ratio of 2 is column 400. The rows come from the
    // image's own height and need no scaling.
    const qreal r = image.devicePixelRatio();
    const int x = qRound((spacer->x() + spacer->width() / 2) * r);
    const QColor top(image.pixel(x, 0));
    const QColor bottom(image.pixel(x, image.height() - 1));
    // Red is enough to judge a grey, whose channels are equal. The tolerance accepts 216 to 224 at
    // the top and 156 to 164 at the bottom.
    EXPECT_NEAR(top.red(), 220, 4);
    EXPECT_NEAR(bottom.red(), 160, 4);
    // The middle has to be darker than the top already, so a light bar with just a dark last row
    // does not pass.
    EXPECT_GT(top.red(), QColor(image.pixel(x, image.height() / 2)).red());
}
