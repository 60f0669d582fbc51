// The slide-show dialog: what it loads and enables when shown, editing the slides, the panels,
// storing named shows, and the requests it closes with.
#include "ProductionFixture.h"

#include "navigation/slides/SlideExposure.h"
#include "navigation/slides/SlideOutput.h"
#include "navigation/slides/SlideQuality.h"
#include "navigation/slides/SlideShowForm.h"
#include "navigation/views/SelectViewForm.h"
#include "navigation/views/ViewName.h"
#include "shell/NumberBox.h"
#include "shell/WindowShadePanel.h"
#include "shell/WindowShadesControl.h"
#include "support/ModalDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using zem::test::ProductionScene;
using zem::test::toUtf16;

namespace {

// Drives the form against a recording host, whose scripted answers stand for stored data and whose
// log shows what the form asked for or wrote. The lists, answers and record values a test needs
// are set before show(), as showing the form is what loads them. The working show is loaded and
// stored under the name "_LAST_", apart from the named shows in SlideShowList. A change to the
// slides or settings sets that list to -1, so many tests first mark a show as stored and then
// check that the mark is gone. Modal dialogs are answered by handlers armed before the action that
// opens them.
QStringList items(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

QStringList items(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

// Marks the edited show as the stored show `index` without loading it, as saving does.
void markStored(SlideShowForm& form, int index) {
    // With the flag set, the change of index does not load the show, which would replace the
    // slides under test. It is cleared again so that later changes count as the user's.
    form.m_bIgnore = 1;
    form.SlideShowList->setCurrentIndex(index);
    form.m_bIgnore = 0;
}

// scene is declared before form because the form holds pointers into it. Members are destroyed in
// reverse order, so the form goes first.
struct Dialog {
    ProductionScene scene;
    SlideShowForm form{&scene.nav, &scene.host};

    explicit Dialog(std::vector<std::u16string> slides, std::vector<std::u16string> shows = {u"Evening", u"Morning"}) {
        // The form already exists here but has loaded nothing, so the lists and answers can still
        // be set up to the call of show().
        scene.nav.slides = std::move(slides);
        scene.nav.slideShows = std::move(shows);
        scene.nav.log.setAnswer("LoadSlideShow", 1);
        scene.nav.log.setAnswer("SaveSlideShow", 1);
        scene.nav.log.setAnswer("GetFramesPerSecond", 15);
        scene.nav.log.setAnswer("GetPassesPerFrame", 4);
        scene.nav.log.setAnswer("GetDelay", 1.5);
        scene.nav.log.setAnswer("GetTransition", 2.5);
        form.show();
    }
};

}  // namespace

// Removing all needs one slide, preview and render need two, and the farm needs two slides and a
// farm folder as well.
TEST(SlideShowForm, ShowingLoadsTheWorkingShowAndEnablesByTheSlides) {
    struct Case {
        std::vector<std::u16string> slides;
        std::u16string farmFolder;
        bool removeAll, run, farm;
    };
    // The second case has a farm folder but one slide, the third two slides but no folder. Each
    // condition for Farm is thus tested without the other.
    const Case cases[] = {
        {{}, u"/farm", false, false, false},
        {{u"Hall"}, u"/farm", true, false, false},
        {{u"Hall", u"Court"}, u"", true, true, false},
        {{u"Hall", u"Court"}, u"/farm", true, true, true},
    };
    for (const Case& c : cases) {
        ProductionScene scene;
        scene.host.farmFolder = c.farmFolder;
        scene.nav.slides = c.slides;
        scene.nav.slideShows = {u"Evening", u"Morning"};
        scene.nav.log.setAnswer("LoadSlideShow", 1);
        scene.nav.log.setAnswer("GetDelay", 1.5);
        scene.nav.log.setAnswer("GetTransition", 2.5);
        SlideShowForm form(&scene.nav, &scene.host);
        form.show();
        const auto loads = scene.nav.log.callsTo("LoadSlideShow");
        // Exactly one load, of the working show. Filling SlideShowList must not load a named show
        // as a side effect.
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads.front().args.at(0), "_LAST_");
        EXPECT_EQ(items(form.listBox1).size(), static_cast<qsizetype>(c.slides.size()));
        EXPECT_EQ(items(form.SlideShowList), (QStringList{QStringLiteral("Evening"), QStringLiteral("Morning")}));
        // A combo box selects its first entry when it is filled from empty, so -1 shows that the
        // form cleared the selection.
        EXPECT_EQ(form.SlideShowList->currentIndex(), -1);
        EXPECT_EQ(form.removeAll->isEnabled(), c.removeAll);
        EXPECT_EQ(form.Preview->isEnabled(), c.run);
        EXPECT_EQ(form.Raytrace->isEnabled(), c.run);
        EXPECT_EQ(form.Farm->isEnabled(), c.farm);
        // These three depend on a selected slide, and none is selected after loading, however many
        // slides there are.
        EXPECT_FALSE(form.RemoveSlide->isEnabled());
        EXPECT_FALSE(form.MoveUp->isEnabled());
        EXPECT_FALSE(form.MoveDown->isEnabled());
        EXPECT_EQ(form.Delay->displayText(), QStringLiteral("1.5"));
        EXPECT_EQ(form.Transition->displayText(), QStringLiteral("2.5"));
        EXPECT_FALSE(scene.nav.log.called("SetDelay")) << "filling the controls writes nothing back";
    }
}

// Starting from Hall, choosing Hall and Atrium gives Hall, Atrium, Hall: additions go to the end,
// and a view may appear twice.
TEST(SlideShowForm, AddSlidesAppendsTheChosenViewsInListOrder) {
    Dialog d({u"Hall"});
    d.scene.nav.views = {u"Hall", u"Court", u"Atrium"};
    // Gives the edit something to clear. The index is already -1 after showing, so the later check
    // would otherwise prove nothing.
    markStored(d.form, 1);
    d.scene.nav.log.clear();
    zem::test::acceptWhenModal(
        [](QDialog* dialog) {
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("listBox1"));
            // The dialog sorts the names, whatever order the host lists them in.
            ASSERT_EQ(items(list), (QStringList{QStringLiteral("Atrium"), QStringLiteral("Court"), QStringLiteral("Hall")}));
            // Hall is selected before Atrium on purpose, so that the result tells list order from
            // the order of selection.
            list->item(2)->setSelected(true);
            list->item(0)->setSelected(true);
        },
        QStringLiteral("SelectViewForm"));
    auto* addButton = qobject_cast<QToolButton*>(d.form.toolStrip1->widgetForAction(d.form.AddView));
    ASSERT_NE(addButton, nullptr);
    EXPECT_EQ(addButton->text(), QStringLiteral("Add Slides...")) << "the button that opens a dialog says so";
    d.form.AddView->trigger();
    EXPECT_EQ(items(d.form.listBox1), (QStringList{QStringLiteral("Hall"), QStringLiteral("Atrium"), QStringLiteral("Hall")}));
    EXPECT_EQ(d.scene.nav.log.count("ListViews"), 1);
    EXPECT_EQ(d.form.SlideShowList->currentIndex(), -1);
    // The show had one slide and could not run. With three it can.
    EXPECT_TRUE(d.form.Preview->isEnabled());
}

// The steps build on one another and follow slide A: down from row 0 to 2, back up to row 1, then
// removed. The selection moves with the slide, which is what lets the same button be pressed
// twice.
TEST(SlideShowForm, MovesAndRemovesTheSelectedSlide) {
    Dialog d({u"A", u"B", u"C"});
    struct Step {
        const char* what;
        std::function<void(SlideShowForm&)> act;
        QStringList slides;
        // -1 when no slide is selected.
        int selected;
        bool up, down, remove;
        // False just for the first step, since selecting a slide does not change the show.
        bool edits = true;
    };
    // Up is off in the first row and down is off in the last. After the removal all three buttons
    // are off, though two slides remain, because nothing is selected.
    const Step steps[] = {
        {"select the first", [](SlideShowForm& f) { f.listBox1->setCurrentRow(0); },
         {"A", "B", "C"}, 0, false, true, true, false},
        {"move it down", [](SlideShowForm& f) { f.MoveDown->trigger(); }, {"B", "A", "C"}, 1, true, true, true},
        {"move it down again", [](SlideShowForm& f) { f.MoveDown->trigger(); }, {"B", "C", "A"}, 2, true, false, true},
        {"move it up", [](SlideShowForm& f) { f.MoveUp->trigger(); }, {"B", "A", "C"}, 1, true, true, true},
        {"remove it", [](SlideShowForm& f) { f.RemoveSlide->trigger(); }, {"B", "C"}, -1, false, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Repeated for each step, as the edit before it has cleared the mark.
        markStored(d.form, 0);
        s.act(d.form);
        EXPECT_EQ(items(d.form.listBox1), s.slides);
        const auto selected = d.form.listBox1->selectedItems();
        EXPECT_EQ(selected.isEmpty() ? -1 : d.form.listBox1->row(selected.front()), s.selected);
        EXPECT_EQ(d.form.MoveUp->isEnabled(), s.up);
        EXPECT_EQ(d.form.MoveDown->isEnabled(), s.down);
        EXPECT_EQ(d.form.RemoveSlide->isEnabled(), s.remove);
        EXPECT_EQ(d.form.SlideShowList->currentIndex(), s.edits ? -1 : 0) << "an edited show is no longer a stored one";
    }
    d.form.removeAll->trigger();
    EXPECT_EQ(d.form.listBox1->count(), 0);
    EXPECT_FALSE(d.form.removeAll->isEnabled());
    EXPECT_FALSE(d.form.Preview->isEnabled());
}

// Delay, transition, frames per second and passes go to the host through calls, seen in the log as
// text. The other settings are written straight into the record.
TEST(SlideShowForm, SettingsGoToTheHostAndTheRecordAndClearTheStoredShow) {
    Dialog d({u"A", u"B"});
    // The same object as the navigation host, seen as the record whose fields the panels write.
    CNavInfo& info = d.scene.nav;
    struct Case {
        const char* what;
        std::function<void(SlideShowForm&)> act;
        std::function<bool()> written;
    };
    // The fractions, such as -0.25 and 2.25, are exact in a float, so the record can be compared
    // with ==.
    const Case cases[] = {
        {"delay", [](SlideShowForm& f) { f.Delay->setValue(3.5); },
         [&] { return d.scene.nav.log.callsTo("SetDelay").back().args.at(0) == "3.5"; }},
        {"transition", [](SlideShowForm& f) { f.Transition->setValue(0.5); },
         [&] { return d.scene.nav.log.callsTo("SetTransition").back().args.at(0) == "0.5"; }},
        {"start frame", [](SlideShowForm& f) { f.pOutput->StartFrame->setValue(12.0); },
         [&] { return info.m_SlideStartFrame == 12; }},
        {"max frame", [](SlideShowForm& f) { f.pOutput->MaxFrame->setValue(40.0); },
         [&] { return info.m_SlideMaxFrame == 40; }},
        {"alpha", [](SlideShowForm& f) { f.pOutput->Alpha->setChecked(true); }, [&] { return info.m_bSlideAlpha == 1; }},
        {"calibration", [](SlideShowForm& f) { f.pExposure->adjustExposure->setCurrentIndex(2); },
         [&] { return info.m_SlideExposure == 2; }},
        {"brightness", [](SlideShowForm& f) { f.pExposure->Brightness->setValue(-0.25); },
         [&] { return info.m_SlideBrightness == -0.25f; }},
        {"burn", [](SlideShowForm& f) { f.pExposure->Burn->setValue(0.5); }, [&] { return info.m_SlideBurn == 0.5f; }},
        {"saturation", [](SlideShowForm& f) { f.pExposure->Saturation->setValue(2.25); },
         [&] { return info.m_SlideSaturation == 2.25f; }},
        {"frames per second", [](SlideShowForm& f) { f.pQuality->framesPerSecond->setValue(24.0); },
         [&] { return d.scene.nav.log.callsTo("SetFramesPerSecond").back().args.at(0) == "24"; }},
        {"passes per frame", [](SlideShowForm& f) { f.pQuality->passesPerFrame->setValue(9.0); },
         [&] { return d.scene.nav.log.callsTo("SetPassesPerFrame").back().args.at(0) == "9"; }},
        {"width", [](SlideShowForm& f) { f.pQuality->ResX->setValue(800.0); }, [&] { return info.m_SlideSize[0] == 800; }},
        {"height", [](SlideShowForm& f) { f.pQuality->ResY->setValue(600.0); }, [&] { return info.m_SlideSize[1] == 600; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Marked again for each case, so every setting has to clear the stored show by itself.
        markStored(d.form, 1);
        c.act(d.form);
        EXPECT_TRUE(c.written());
        EXPECT_EQ(d.form.SlideShowList->currentIndex(), -1);
    }
}

// The mended size is written to the record itself, not just shown: -1 x -5 becomes 320 x 240.
TEST(SlideShowForm, QualityShowsTheHostsValuesAndMendsANegativeSize) {
    ProductionScene scene;
    scene.nav.m_SlideSize[0] = -1;
    scene.nav.m_SlideSize[1] = -5;
    scene.nav.log.setAnswer("GetFramesPerSecond", 15);
    scene.nav.log.setAnswer("GetPassesPerFrame", 4);
    SlideShowForm form(&scene.nav, &scene.host);
    form.show();
    EXPECT_EQ(form.pQuality->framesPerSecond->displayText(), QStringLiteral("15"));
    EXPECT_EQ(form.pQuality->passesPerFrame->displayText(), QStringLiteral("4"));
    EXPECT_EQ(scene.nav.m_SlideSize[0], 320);
    EXPECT_EQ(scene.nav.m_SlideSize[1], 240);
    EXPECT_EQ(form.pQuality->ResX->displayText(), QStringLiteral("320"));
    // Mending the size is the exception. Filling the panel does not send the host its own values
    // back.
    EXPECT_FALSE(scene.nav.log.called("SetFramesPerSecond"));
}

// Three rounds: an empty name, "Tour" refused by the host, and "Tour" accepted.
TEST(SlideShowForm, SavingAsksForANameAgainUntilTheHostTakesIt) {
    Dialog d({u"Hall", u"Court"}, {u"Evening", u"Tour"});
    // The queued answers are used one per call, so the first save is refused and the second
    // succeeds.
    d.scene.nav.log.queueAnswer("SaveSlideShow", 0);
    d.scene.nav.log.queueAnswer("SaveSlideShow", 1);
    int asked = 0;
    // A std::function and not a plain lambda, because the handler has to name itself to be armed
    // again.
    std::function<void(QDialog*)> typeTour = [&](QDialog* dialog) {
        ++asked;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Slide Show Name"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("editName"));
        // Each round starts with an empty field. The refused name is not carried over.
        EXPECT_TRUE(name->text().isEmpty());
        // Empty first, then a name the host refuses once, then the same name again.
        if (asked > 1) name->setText(QStringLiteral("Tour"));
        // Armed before OK is clicked, since the next dialog can open as a result of that click.
        // The third round arms nothing, as no further dialog is expected.
        if (asked < 3) zem::test::whenModal(typeTour, QStringLiteral("ViewName"));
        dialog->findChild<QPushButton*>(QStringLiteral("OK"))->click();
    };
    zem::test::whenModal(typeTour, QStringLiteral("ViewName"));
    d.scene.nav.log.clear();
    d.form.saveSlideShow->trigger();
    EXPECT_EQ(asked, 3);
    const auto saves = d.scene.nav.log.callsTo("SaveSlideShow");
    // Two saves for three dialogs: the empty name never reaches the host.
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0].args.at(0), "Tour");
    // The third argument is the number of slides.
    EXPECT_EQ(saves[1].args.at(2), "2");
    EXPECT_EQ(d.scene.nav.savedShows.back(), (std::vector<std::u16string>{u"Hall", u"Court"}));
    // The stored shows are listed again once, after the save that succeeded, and not after the
    // refusal.
    EXPECT_EQ(d.scene.nav.log.count("ListSlideShows"), 1);
    // The scene already lists "Tour" among its shows, so the refreshed list has an entry to
    // select.
    EXPECT_EQ(d.form.SlideShowList->currentText(), QStringLiteral("Tour"));
    EXPECT_FALSE(d.scene.nav.log.called("LoadSlideShow")) << "selecting the saved name does not load it";
}

TEST(SlideShowForm, CancellingTheNameDialogStoresNothing) {
    Dialog d({u"Hall", u"Court"});
    zem::test::whenModal([](QDialog* dialog) { dialog->reject(); }, QStringLiteral("ViewName"));
    d.form.saveSlideShow->trigger();
    // The log was not cleared after showing, so this also proves that opening the dialog saves
    // nothing.
    EXPECT_FALSE(d.scene.nav.log.called("SaveSlideShow"));
}

TEST(SlideShowForm, ChoosingAStoredShowLoadsIt) {
    Dialog d({u"Hall", u"Court"});
    // Changed after the form has loaded Hall and Court. The new slides can appear only if choosing
    // a show reads them from the host again.
    d.scene.nav.slides = {u"Pier", u"Beach", u"Dune"};
    d.scene.nav.log.clear();
    d.form.SlideShowList->setCurrentIndex(1);
    EXPECT_EQ(d.scene.nav.log.callsTo("LoadSlideShow").at(0).args.at(0), "Morning");
    EXPECT_EQ(items(d.form.listBox1), (QStringList{QStringLiteral("Pier"), QStringLiteral("Beach"), QStringLiteral("Dune")}));
}

// Each closing button stores the slides as the working show first, so the next opening finds them.
// A cancelled folder dialog leaves the form open and the host untouched.
TEST(SlideShowForm, ClosesWithItsRequestAfterStoringTheWorkingShow) {
    struct Case {
        const char* what;
        std::function<QPushButton*(SlideShowForm&)> button;
        QString folder;  // the folder dialog's answer for Render; empty = cancel
        int result;      // -1: stays open
    };
    const Case cases[] = {
        {"OK", [](SlideShowForm& f) { return f.OK; }, {}, SlideShowForm::kResultOK},
        {"Preview", [](SlideShowForm& f) { return f.Preview; }, {}, SlideShowForm::kResultPreview},
        {"Farm", [](SlideShowForm& f) { return f.Farm; }, {}, SlideShowForm::kResultFarm},
        {"Render", [](SlideShowForm& f) { return f.Raytrace; }, QStringLiteral("/frames/tour"), SlideShowForm::kResultRender},
        {"Render cancelled", [](SlideShowForm& f) { return f.Raytrace; }, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zem::test::ScriptedDialogs dialogs;
        // Queued for every case, though just the two Render cases ask for a folder.
        dialogs.paths.push_back(c.folder);
        ProductionScene scene;
        scene.host.farmFolder = u"/farm";
        scene.nav.slides = {u"Hall", u"Court"};
        scene.nav.slideFolder = u"/frames/old";
        scene.nav.log.setAnswer("SaveSlideShow", 1);
        SlideShowForm form(&scene.nav, &scene.host);
        // Stays -1 unless the form finishes, which is how the cancelled case is told from the
        // others.
        int result = -1;
        QObject::connect(&form, &QDialog::finished, [&](int r) { result = r; });
        form.show();
        // Drops the calls made while showing, so that the log holds just what the click caused.
        scene.nav.log.clear();
        c.button(form)->click();
        EXPECT_EQ(result, c.result);
        if (c.result < 0) {
            EXPECT_TRUE(form.isVisible());
            EXPECT_FALSE(scene.nav.log.called("SaveSlideShow"));
            EXPECT_FALSE(scene.nav.log.called("SetSlideFolder"));
            continue;
        }
        const auto saves = scene.nav.log.callsTo("SaveSlideShow");
        ASSERT_EQ(saves.size(), 1u);
        // The same name that showing the form loads, which carries the slides from one opening to
        // the next.
        EXPECT_EQ(saves[0].args.at(0), "_LAST_");
        EXPECT_EQ(scene.nav.savedShows.back(), (std::vector<std::u16string>{u"Hall", u"Court"}));
        if (c.result == SlideShowForm::kResultRender) {
            // The folder dialog is offered the folder of the last run, and the one chosen replaces
            // it at the host.
            EXPECT_EQ(dialogs.asked.at(0).text, QStringLiteral("/frames/old"));
            EXPECT_EQ(scene.nav.log.callsTo("SetSlideFolder").at(0).args.at(0), "/frames/tour");
        }
    }
}

// Writes pictures of the form with its panels as first shown and then with two expanded, and of
// the two dialogs it opens. The one check is at the end.
TEST(SlideShowForm, Screenshot) {
    Dialog d({u"Entrance", u"Hall", u"Court", u"Atrium"});
    d.form.listBox1->setCurrentRow(1);
    d.form.resize(640, 420);
    zem::test::saveScreenshot(&d.form, QStringLiteral("SlideShowForm"));
    d.form.panel1->Shades().back()->SetExpanded(true);
    d.form.panel1->Shades().front()->SetExpanded(true);
    zem::test::saveScreenshot(&d.form, QStringLiteral("SlideShowForm-panels"));
    SelectViewForm select;
    d.scene.nav.views = {u"Hall", u"Court", u"Atrium"};
    // Filled by hand, because here the dialog is not opened through the form's AddView action.
    select.FillFrom(&d.scene.nav);
    select.show();
    zem::test::saveScreenshot(&select, QStringLiteral("SelectViewForm"));
    ViewName name;
    name.setWindowTitle(QStringLiteral("Slide Show Name"));
    name.m_pName = QStringLiteral("Evening tour");
    name.show();
    zem::test::saveScreenshot(&name, QStringLiteral("ViewName"));
    // The name was given through m_pName and not typed, so this checks that the dialog passes it
    // to its edit field.
    EXPECT_EQ(name.editName->text(), QStringLiteral("Evening tour"));
}
