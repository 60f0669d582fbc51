/*
 * Tests the plant dialogs through the exported functions that open them, plus one form built
 * directly. These functions block in a modal loop, so each test first registers a callback that
 * finds the dialog by name, works its widgets and normally closes it. Values seen inside are
 * copied to local variables and checked after the call, next to the return code and whatever was
 * written to the caller's plants or buffers. The dialogs differ in when they write: the age slider
 * changes plants immediately, the others only on OK.
 */
#include "materials/legacy/LegacyLib.h"
#include "objects/LegacyPlantForm.h"
#include "objects/PlantExports.h"
#include "objects/PlantForm.h"
#include "objects/RandomizePlant.h"
#include "host/WindowWrapper.h"
#include "shell/NumberBox.h"
#include "shell/WindowRegistry.h"
#include "support/ModalDriver.h"
#include "support/QtPrint.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyLegacyLib.h>
#include <kyobjects/CKyPlant.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::vector<CKyPlant> plantsAged(std::initializer_list<int> ages) {
    std::vector<CKyPlant> plants;
    for (int a : ages) {
        CKyPlant p;
        p.SetAge(a);
        plants.push_back(p);
    }
    return plants;
}

// The pointers refer to the elements of the given vector, so it must outlive the result and must
// not grow or shrink while they are in use.
std::vector<CKyPlant*> pointers(std::vector<CKyPlant>& plants) {
    std::vector<CKyPlant*> out;
    for (CKyPlant& p : plants) out.push_back(&p);
    return out;
}

// Reads up to the terminating zero, so it must not be used on a buffer that was filled with marker
// characters and not written since.
QString text16(const ZChar* buffer) { return QString::fromUtf16(buffer); }

}  // namespace

TEST(EditPlants, ShowsTheFirstAgeOrVariesAndTheSliderSetsEveryPlantAtOnce) {
    struct Case {
        std::vector<int> ages;
        int slider;
        const char* text;
    };
    // The slider takes the age of the first plant, not the lowest or the commonest: {25, 10, 10}
    // gives 25. The text shows a number only when all ages agree.
    const Case cases[] = {{{10, 10, 25}, 10, "Varies"}, {{7, 7}, 7, "7"}, {{25, 10, 10}, 25, "Varies"}, {{60}, 60, "60"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<CKyPlant> plants;
        // An initializer_list cannot be built from a vector, so the plants are made one at a time.
        // The pointers are taken only after the loop, since push_back may move the elements.
        for (int a : c.ages) plants.push_back(plantsAged({a})[0]);
        auto list = pointers(plants);
        int slider = 0;
        QString before, after;
        zem::test::whenModal([&](QDialog* d) {
            auto* form = static_cast<PlantForm*>(d);
            slider = form->Age->value();
            before = form->AgeText->text();
            zem::test::saveScreenshot(form, QStringLiteral("PlantForm"));
            // 40 differs from every starting age in the table, so the slider has to emit its
            // change signal in each round.
            form->Age->setValue(40);
            after = form->AgeText->text();
            form->Ok->click();
        }, QStringLiteral("PlantForm"));
        EXPECT_EQ(gEditPlants(list.data(), int(list.size())), 1);
        EXPECT_EQ(slider, c.slider);
        EXPECT_EQ(before, QString::fromLatin1(c.text));
        EXPECT_EQ(after, QStringLiteral("40"));
        for (const CKyPlant& p : plants) EXPECT_EQ(p.Age(), 40);
    }
}

TEST(EditPlants, CancelReturnsZeroButTheAgesSetByTheSliderStay) {
    auto plants = plantsAged({10, 20});
    auto list = pointers(plants);
    zem::test::whenModal([](QDialog* d) {
        auto* form = static_cast<PlantForm*>(d);
        // The slider writes into the plants at once and Cancel does not undo it. Only the return
        // value tells the caller that the dialog was cancelled.
        form->Age->setValue(33);
        form->Cancel->click();
    }, QStringLiteral("PlantForm"));
    EXPECT_EQ(gEditPlants(list.data(), 2), 0);
    EXPECT_EQ(plants[0].Age(), 33);
    EXPECT_EQ(plants[1].Age(), 33);
}

TEST(EditPlants, WithoutPlantsTheSliderOnlyChangesTheText) {
    int slider = 0;
    QString before, after;
    zem::test::whenModal([&](QDialog* d) {
        auto* form = static_cast<PlantForm*>(d);
        slider = form->Age->value();
        before = form->AgeText->text();
        form->Age->setValue(12);
        after = form->AgeText->text();
        form->editDef->click();  // has no action
        form->Ok->click();
    }, QStringLiteral("PlantForm"));
    // A null list with a count of 0 still opens the dialog. The slider rests at its minimum of 1,
    // the text stays empty, and OK still returns 1.
    EXPECT_EQ(gEditPlants(nullptr, 0), 1);
    EXPECT_EQ(slider, 1);
    EXPECT_EQ(before, QString());
    EXPECT_EQ(after, QStringLiteral("12"));
}

TEST(EditPlants, TheDialogStaysEnglishAndOutOfTheLanguageFiles) {
    // The form is built before the registry is searched, so an entry made by its constructor would
    // be found below.
    PlantForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Edit Plants"));
    EXPECT_EQ(form.size(), QSize(487, 285));
    EXPECT_EQ(form.Age->minimum(), 1);
    EXPECT_EQ(form.Age->maximum(), 100);
    EXPECT_EQ(form.Age->tickInterval(), 10);
    EXPECT_TRUE(form.AgeText->isReadOnly());
    for (const auto& w : zem::registeredWindows()) EXPECT_NE(w.name, QStringLiteral("PlantForm"));
}

TEST(RandomizePlantDialog, OkWritesTheChoicesAndCancelLeavesTheCallersVariables) {
    struct Case {
        bool ok;
        bool tickRotation;
        bool untickSeed;
        double scale;
        bool seed, rotation;
        float rScale;
    };
    // A scale of -1 means the box is left alone. In the third row 0.9 is typed and 0.5 comes back,
    // the upper end of the box's range.
    const Case cases[] = {
        {true, false, false, -1.0, true, false, 0.0f},   // defaults
        {true, true, true, 0.35, false, true, 0.35f},
        {true, false, false, 0.9, true, false, 0.5f},    // the box keeps to its range
        {false, true, true, 0.2, false, false, 7.0f},    // untouched sentinels below
    };
    QWidget owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ok);
        // These starting values differ from what OK would write: the dialog's own seed default is
        // true, and 7 lies outside the range of the scale box. If 7 is still there after Cancel,
        // nothing was written.
        bool seed = false, rotation = false;
        float scale = 7.0f;
        QWidget* parent = nullptr;
        zem::test::whenModal([&](QDialog* d) {
            auto* form = static_cast<RandomizePlant*>(d);
            // The parent is noted while the dialog is open. It must be the widget whose handle was
            // passed in.
            parent = form->parentWidget();
            zem::test::saveScreenshot(form, QStringLiteral("RandomizePlant"));
            if (c.tickRotation) form->Rotation->setChecked(true);
            if (c.untickSeed) form->Seed->setChecked(false);
            if (c.scale >= 0) form->numericUpDown1->setValue(c.scale);
            (c.ok ? form->okButton : form->cancelButton)->click();
        }, QStringLiteral("RandomizePlant"));
        EXPECT_EQ(gRandomizePlant(zem::WindowWrapper::handleOf(&owner), seed, rotation, scale), c.ok ? 1 : 0);
        EXPECT_EQ(parent, &owner);
        EXPECT_EQ(seed, c.seed);
        EXPECT_EQ(rotation, c.rotation);
        EXPECT_FLOAT_EQ(scale, c.rScale);
    }
}

TEST(LegacyPlantEditor, ShowsTheDiameterInDrawingUnitsAndWritesAllThreeBackOnOk) {
    struct Case {
        const char* name;
        int season;          // -1: leave the list as shown
        const char* typed;   // typed into the list instead, when not null
        int expectedSeason;
    };
    // Typed text is matched to a season without regard to case, so "early spring" gives 0. Text
    // that matches none leaves the plant at Autumn, the season it had.
    const Case cases[] = {{"no edits", -1, nullptr, CKyPlant::Autumn},
                          {"winter chosen", 6, nullptr, 6},
                          {"typed in another case", -1, "early spring", 0},
                          {"typed text naming no season", -1, "Monsoon", CKyPlant::Autumn}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKyPlant plant;
        plant.SetDiameter(3.0f);
        plant.SetPrune(0.25f);
        plant.SetSeason(CKyPlant::Autumn);
        QString shown;
        // A combo box reports -1 when nothing is selected, so -2 can only mean that the callback
        // did not run.
        int shownSeason = -2;
        zem::test::whenModal([&](QDialog* d) {
            auto* form = static_cast<LegacyPlantForm*>(d);
            shown = form->Diameter->displayText();
            shownSeason = form->Season->currentIndex();
            zem::test::saveScreenshot(form, QStringLiteral("LegacyPlantForm"));
            if (c.season >= 0) form->Season->setCurrentIndex(c.season);
            // setEditText changes the text but not the current index, so the form has to read the
            // text to notice this edit.
            if (c.typed) form->Season->setEditText(QString::fromLatin1(c.typed));
            form->okButton->click();
        }, QStringLiteral("LegacyPlantForm"));
        EXPECT_EQ(g_LaunchLegacyPlantEditor(&plant, 0.3048f), 1);
        // The second argument of the call is the size of a drawing unit: 3 / 0.3048 = 9.8425,
        // shown as 9.84.
        EXPECT_EQ(shown, QStringLiteral("9.84"));
        EXPECT_EQ(shownSeason, CKyPlant::Autumn);
        // Compared exactly on purpose. Converting the shown text back would give 9.84 * 0.3048 =
        // 2.9992, so an unedited diameter must not be rebuilt from the rounded display.
        EXPECT_EQ(plant.Diameter(), 3.0f);
        EXPECT_EQ(plant.Prune(), 0.25f);
        EXPECT_EQ(plant.Season(), c.expectedSeason);
    }
}

TEST(LegacyPlantEditor, ClosingTheWindowLeavesThePlantUnchanged) {
    CKyPlant plant;
    plant.SetDiameter(2.0f);
    const CKyPlant before = plant;
    zem::test::whenModal([](QDialog* d) {
        auto* form = static_cast<LegacyPlantForm*>(d);
        form->Diameter->setValue(50.0);
        form->Season->setCurrentIndex(6);
        form->close();
    }, QStringLiteral("LegacyPlantForm"));
    EXPECT_EQ(g_LaunchLegacyPlantEditor(&plant, 1.0f), 0);
    EXPECT_TRUE(plant == before);
    // No callback is registered for this call, so a null plant has to return 0 without waiting on
    // a dialog.
    EXPECT_EQ(g_LaunchLegacyPlantEditor(nullptr, 1.0f), 0);
}

TEST(LegacyPlantChoice, OkGivesTheFileBaseAndTheEntryKey) {
    std::vector<CKyLegacyLib::Node> nodes;
    const auto deciduous = CKyLegacyLib::AddFolder(nodes, 0, u"Deciduous");
    CKyLegacyLib::AddEntry(nodes, deciduous, u"Birch", {1});
    CKyLegacyLib::AddEntry(nodes, deciduous, u"Oak", {2});
    QDir dir(QDir::temp().filePath(QStringLiteral("Libs")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    const QString file = dir.filePath(QStringLiteral("Trees.plib"));
    // The browser reads its library from disk, so the tree is written to a real file first.
    // AddFolder returned the index under which both entries were placed.
    ASSERT_EQ(CKyLegacyLib::Write(reinterpret_cast<const KyChar*>(file.utf16()), CKyLegacyLib::kPlantLibrary, nodes),
              CKyLegacyLib::kOk);

    struct Case {
        int maxChars;
        bool ok;
        int result;
    };
    // "Deciduous\Oak" has 13 characters and needs 14 with its terminator.
    const Case cases[] = {{260, true, 1}, {14, true, 1}, {13, true, 0}, {260, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxChars);
        zem::test::ScriptedDialogs dialogs;
        dialogs.paths.push_back(file);
        zem::test::whenModal([&](QDialog* d) {
            auto* browser = static_cast<LegacyLib*>(d);
            // The path runs from the library's root item to the folder and then to its second
            // entry, Oak, which was added after Birch.
            QTreeWidgetItem* oak = browser->treeView1->topLevelItem(0)->child(0)->child(1);
            oak->setSelected(true);
            zem::test::saveScreenshot(browser, QStringLiteral("LegacyLib-plants"));
            if (c.ok) browser->button1->click();
        }, QStringLiteral("LegacyLib"));
        // Filled with markers and no terminator, so a single written character can be noticed. The
        // key array really holds 260 characters in every round; only the limit passed to the
        // function changes.
        ZChar base[zem::kPathChars];
        ZChar key[260];
        std::fill(std::begin(base), std::end(base), u'x');
        std::fill(std::begin(key), std::end(key), u'y');
        EXPECT_EQ(gLaunchLegacyPlantForm(base, key, c.maxChars), c.result);
        ASSERT_EQ(dialogs.count("openFile"), 1) << "a new browser asks for a library every time";
        EXPECT_EQ(dialogs.asked[0].text, QStringLiteral("Plant Libraries (*.plib)"));
        if (c.result) {
            EXPECT_EQ(text16(key), QStringLiteral("Deciduous\\Oak"));
            EXPECT_EQ(text16(base), dir.filePath(QStringLiteral("Trees")));
        } else {
            // When the key does not fit or nothing was chosen, neither buffer is touched, not even
            // with an empty string.
            EXPECT_EQ(key[0], u'y');
            EXPECT_EQ(base[0], u'x');
        }
    }
}
