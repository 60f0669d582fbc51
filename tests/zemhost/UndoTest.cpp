// Undo and redo of the changes the windows make to the drawing through the host services.
#include "WindowFixture.h"
#include "support/FindChild.h"

#include "NavHost.h"

#include "host/CObjPropInfo.h"
#include "lighting/tabLighting.h"
#include "render/tabRenderSettings.h"
#include "shell/ControlPanelForm.h"
#include "shell/NumberBox.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyLight.h>

#include <QAction>
#include <QFile>
#include <QMenuBar>
#include <QTreeWidget>

#include <functional>

using namespace zemhost_test;

using UndoTest = WindowTest;

namespace {

using zem::test::child;

// The string returned is a temporary. Its c_str() stays valid until the end of the full
// expression, which covers a host call that takes it as an argument but not a pointer kept for
// later.
std::u16string u(const QString& s) { return s.toStdU16String(); }

// Finds an action by its object name, not its visible text, which changes with the step. The
// result is null if there is none, so callers check it.
QAction* action(HostWindow& w, const char* name) { return w.findChild<QAction*>(QString::fromLatin1(name)); }

}  // namespace

// Each row of the table is made, undone and redone, so the next row starts from the redone state.
// The order of rows therefore matters: detaching needs the attached material, and deleting the
// light or the view needs the one changed or saved before it.
TEST_F(UndoTest, EveryKindOfChangeIsUndoneAndRedoneByName) {
    openBoxes();
    Drawing& d = window->drawing();
    const int a = objectNamed("CubeA");
    // The material is taken from CubeB so that attaching it to CubeA is a real change. The step
    // names below spell it Blue Paint, so the drawing must give CubeB that material.
    const QString blue = d.object(objectNamed("CubeB"))->material;
    const QString layer = d.object(a)->layer;
    const QString original = d.object(a)->material;
    const QString plantFile = folder + QStringLiteral("/Oak.plant");
    {
        // The file is left empty and is closed at the end of this block, before its path is used.
        // The name Oak in the step can thus come only from the path.
        QFile f(plantFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    CKyDoc* doc = host().GetDoc();
    // The material, property and decal calls below are given no object; they act on this
    // selection, and their probes read the same object.
    window->viewport()->setSelection({a});
    NavHost nav(window.get());

    struct Change {
        QString name;  // the step's name
        // The functions capture by reference and run only in the loop, so they see the drawing as
        // it is then, not as it was when the table was built.
        std::function<void()> make;
        // Text lets one comparison serve names, counts, flags and floats alike. A probe is called
        // before the change, after it, after the undo and after the redo, so it must not alter
        // anything.
        std::function<QString()> probe;  // the state the step changes, as text
    } changes[] = {
        {QStringLiteral("Attach material Blue Paint"), [&] { host().AttachMaterial(doc, u(blue).c_str()); },
         [&] { return d.object(a)->material; }},
        {QStringLiteral("Detach material"), [&] { host().AttachMaterial(doc, u"" ); }, [&] { return d.object(a)->material; }},
        {QStringLiteral("Assign material Blue Paint to layer %1").arg(layer),
         [&] { host().SetLayerMaterial(doc, u(layer).c_str(), u(blue).c_str()); },
         [&] { return d.layer(layer)->material; }},
        {QStringLiteral("Change object properties"),
         [&] {
             CObjPropInfo info;
             CObjPropInfo* p = &info;
             // The present properties are read first, so that writing them back changes m_Thin
             // alone.
             host().GetObjectProperties(doc, p);
             info.m_Thin = 1;
             host().SetObjectProperties(doc, p);
         },
         [&] { return QString::number(d.object(a)->props.m_Thin); }},
        {QStringLiteral("Change decals"),
         [&] {
             CKyDecal decal;
             const CKyDecal* list[1] = {&decal};
             host().SetDecals(1, list);
         },
         [&] { return QString::number(d.object(a)->decals.size()); }},
        {QStringLiteral("Add plant Oak"),
         [&] {
             const QPoint at = pixelOf(a);
             // The click is arranged before the call because AddPlant takes its place from a pick
             // in the viewport and returns only after it.
             during([&, at] { click(at); });
             host().AddPlant(u(plantFile).c_str());
         },
         [&] { return QString::number(d.plants().size()); }},
        {QStringLiteral("Change light Lamp"),
         [&] {
             CKyLight light;
             // No light exists while the table is built. One is added after it and before the
             // loop, so front() is valid by the time this runs.
             host().GetLight(doc, d.lights().front().id, light);
             light.SetName(u"Lamp");
             host().SetLight(doc, d.lights().front().id, light);
         },
         [&] { return d.lights().front().name; }},
        {QStringLiteral("Delete light"), [&] { host().DeleteLight(doc, d.lights().front().id); },
         [&] { return QString::number(d.lights().size()); }},
        {QStringLiteral("Turn ground plane on"), [&] { host().EnableGroundPlane(1); },
         [&] { return QString::number(d.groundPlane()); }},
        {QStringLiteral("Add clipping plane"),
         [&] {
             const QPoint at = pixelOf(a);
             during([&, at] { click(at); });
             host().AddClippingPlane();
         },
         [&] { return QString::number(d.clippingPlanes().size()); }},
        {QStringLiteral("Change sun"),
         [&] {
             doc->Sun()->SetLatitude(12.5f);
             // The same refresh call serves the sun, lighting and render rows. The step's name
             // follows from which of the settings was changed since the last step.
             host().RefreshDocument(doc);
         },
         [&] { return QString::number(doc->Sun()->Latitude()); }},
        {QStringLiteral("Change lighting settings"),
         [&] {
             doc->SetSkyIntensity(0.3f);
             host().RefreshDocument(doc);
         },
         [&] { return QString::number(doc->GetSkyIntensity()); }},
        {QStringLiteral("Change render settings"),
         [&] {
             doc->SetMaxPass(41);
             host().RefreshDocument(doc);
         },
         [&] { return QString::number(doc->GetMaxPass()); }},
        {QStringLiteral("Save view Entrance"), [&] { nav.SaveView(u"Entrance"); },
         [&] { return QString::number(d.navigation().views.size()); }},
        {QStringLiteral("Delete view Entrance"), [&] { nav.DeleteView(u"Entrance"); },
         [&] { return QString::number(d.navigation().views.size()); }},
    };
    // A light to change and delete.
    d.addLight({});
    // The light was added directly to the drawing, so the step has to be recorded by hand. It lies
    // beneath all the steps of the table and is the last to be undone.
    window->noteDrawingChanged(QStringLiteral("Add light"));

    QAction* undo = action(*window, "undoAction");
    QAction* redo = action(*window, "redoAction");
    ASSERT_TRUE(undo && redo);
    for (const Change& c : changes) {
        const QString before = c.probe();
        c.make();
        const QString after = c.probe();
        const std::string name = c.name.toStdString();
        // A change that left the probe as it was would make the undo check below pass without
        // proving anything, so the test stops here.
        ASSERT_NE(before, after) << name;
        EXPECT_EQ(window->undoStack().undoText().toStdString(), name);
        EXPECT_EQ(undo->text(), QStringLiteral("&Undo %1").arg(c.name)) << name;
        // Undo goes through the window's action instead of the stack, so the connection between
        // the two is tested as well.
        undo->trigger();
        EXPECT_EQ(c.probe().toStdString(), before.toStdString()) << name << " undone";
        EXPECT_EQ(redo->text(), QStringLiteral("&Redo %1").arg(c.name)) << name;
        redo->trigger();
        EXPECT_EQ(c.probe().toStdString(), after.toStdString()) << name << " redone";
    }
    // Everything back, step by step, to the drawing as opened.
    while (window->undoStack().canUndo()) undo->trigger();
    EXPECT_EQ(d.object(a)->material, original);
    EXPECT_TRUE(d.layer(layer)->material.isEmpty());
    EXPECT_TRUE(d.plants().empty());
    // The loop also takes back the Add light step recorded before the table, so no light is left.
    EXPECT_TRUE(d.lights().empty());
    EXPECT_TRUE(d.clippingPlanes().empty());
    EXPECT_EQ(doc->GetMaxPass(), 0);
    EXPECT_FALSE(window->isModified()) << "back at the drawing as opened";
}

TEST_F(UndoTest, TheKeysUndoAndTheWindowsShowTheStateGivenBack) {
    openBoxes();
    const QString path = folder + QStringLiteral("/boxes.zemdrawing");
    // The save sets the state that counts as unmodified and gives the test a file to open again at
    // its end.
    ASSERT_TRUE(window->saveAs(path));
    auto* panel = window->findChild<ControlPanelForm*>();
    ASSERT_TRUE(panel);
    tabRenderSettings* tab = panel->pTabRenderSettings;
    tab->Passes->setValue(9.0);
    ASSERT_EQ(host().GetDoc()->GetMaxPass(), 9);
    ASSERT_TRUE(window->isModified());

    window->activateWindow();
    // Shortcuts reach a window only while it is active, so the key presses below have to wait for
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(host().GetDoc()->GetMaxPass(), 0);
    // The document and the box are checked separately, since the value could go back in one while
    // the other still showed 9.
    EXPECT_EQ(tab->Passes->displayText(), QStringLiteral("0")) << "the section shows the value given back";
    EXPECT_FALSE(window->isModified()) << "undone to the saved state";
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(host().GetDoc()->GetMaxPass(), 9);
    EXPECT_EQ(tab->Passes->displayText(), QStringLiteral("9"));
    EXPECT_TRUE(window->isModified());

    // A change after an undo drops the steps that were undone.
    window->undoStack().undo();
    host().EnableGroundPlane(1);
    // The undone step had set the passes to 9. With the ground plane step recorded in its place,
    // that value can no longer be redone and the passes stay at 0.
    EXPECT_FALSE(window->undoStack().canRedo());
    EXPECT_EQ(host().GetDoc()->GetMaxPass(), 0);

    // A new drawing starts a new history.
    dialogs.buttons.push_back(QMessageBox::Discard);
    // The ground plane change is unsaved, so opening asks what to do with it; the Discard answer
    // had to be queued before this call.
    ASSERT_TRUE(window->openPath(path));
    EXPECT_FALSE(window->undoStack().canUndo());
    EXPECT_FALSE(window->isModified());
}

TEST_F(UndoTest, TheLightsPageListsALightAgainWhenItsDeletionIsUndone) {
    openBoxes();
    host().GetDoc()->SetLuminairesOn(1);
    DrawingLight lamp;
    lamp.name = QStringLiteral("Lamp");
    // The name is held both by the drawing's light and by its info, so both are set alike.
    lamp.info.SetName(u"Lamp");
    const int id = window->drawing().addLight(lamp);
    window->noteDrawingChanged(QStringLiteral("Add light"));
    // The light did not come through the host, so the page is brought up to date here before its
    // rows are first counted.
    window->controlPanel()->Update();
    auto* panel = window->findChild<ControlPanelForm*>();
    ASSERT_TRUE(panel);
    QTreeWidget* list = child<QTreeWidget>(*panel->pTabLighting, "LightList");
    ASSERT_EQ(list->topLevelItemCount(), 1);

    // From here on nothing calls Update: the list has to follow the deletion, the undo and the
    // redo by itself.
    ASSERT_EQ(host().DeleteLight(host().GetDoc(), id), 1);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    window->undoStack().undo();
    ASSERT_EQ(list->topLevelItemCount(), 1) << "the page lists the light given back";
    EXPECT_EQ(list->topLevelItem(0)->text(tabLighting::NameColumn), QStringLiteral("Lamp"));
    window->undoStack().redo();
    EXPECT_EQ(list->topLevelItemCount(), 0);
}
