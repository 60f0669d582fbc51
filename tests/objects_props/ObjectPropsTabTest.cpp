/*
 * Drives the object properties tab against a recording host and checks both directions of traffic.
 * A test fills host.selection or host.decals, and Reset() makes the tab pull that data into its
 * widgets and its own decal copies. Clicks, typing or direct handler calls then push changes back,
 * and the test reads them from sentProps, sentDecals, addedDecals or the call log. File pickers
 * and modal forms run inside the handler that opens them, so their answers must be set up before
 * that handler is called.
 */
#include "ObjectsHost.h"

#include "objects/DecalPropForm.h"
#include "objects/tabObjectProps.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"
#include "support/QtPrint.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshot.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QApplication>
#include <gtest/gtest.h>

#include <cstring>

using zem::test::ObjectsHost;

namespace {

// The tab keeps a raw pointer to the host, so the host is declared first: members are destroyed in
// reverse order and the tab goes before what it points to.
struct Fixture {
    ObjectsHost host;
    tabObjectProps tab;

    // Wires the pointer and nothing more. The test can still set up the selection, and the widgets
    // follow it once Reset() is called.
    Fixture() { tab.m_pHost = &host; }

    void selectOne(const char16_t* name) {
        host.selection.m_nSelected = 1;
        // Clearing the whole array first leaves a zero after the copied text and nothing of a
        // longer earlier name. The new name must therefore be shorter than m_Name.
        std::memset(host.selection.m_Name, 0, sizeof host.selection.m_Name);
        std::u16string text(name);
        std::copy(text.begin(), text.end(), host.selection.m_Name);
    }
    // Finds the box by its Qt object name and gives null when no QCheckBox has it, so a renamed
    // control shows up at the caller.
    QCheckBox* box(const char* name) { return tab.findChild<QCheckBox*>(QString::fromLatin1(name)); }
    // Row -1 leaves nothing selected. Any other row must exist, because topLevelItem returns null
    // past the end.
    void selectRow(int row) {
        tab.listDecal->clearSelection();
        if (row >= 0) tab.listDecal->topLevelItem(row)->setSelected(true);
    }
    std::vector<QString> shown() const {
        std::vector<QString> names;
        for (int i = 0; i < tab.listDecal->topLevelItemCount(); ++i)
            names.push_back(tab.listDecal->topLevelItem(i)->text(0));
        return names;
    }
    // Puts real 4 x 4 picture files on disk and loads them into the host's list. The tab doesn't
    // see them until the next Reset().
    void addDecals(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            CKyDecal d;
            const QString path = zem::test::writePicture(QString::fromLatin1(n), 4, 4, Qt::red);
            // utf16() points into path's own buffer, so path has to be a named variable that
            // outlives the call.
            EXPECT_GT(d.Load(reinterpret_cast<const char16_t*>(path.utf16())), 0);
            host.decals.push_back(d);
        }
    }
};

// Pairs a check box's object name with the record field it must show and write, so one loop can
// test the whole mapping.
struct FlagCase {
    const char* control;
    std::int32_t CObjPropInfo::*field;
};

// Both the per-flag test and sameFlags walk this table, so a flag missing here is neither clicked
// nor compared.
const FlagCase kFlags[] = {
    {"DaylightPortal", &CObjPropInfo::m_DaylightPortal},
    {"checkThin", &CObjPropInfo::m_Thin},
    {"Caustics", &CObjPropInfo::m_Caustics},
    {"Alpha", &CObjPropInfo::m_Alpha},
    {"Faceted", &CObjPropInfo::m_Faceted},
    {"luminaireGlow", &CObjPropInfo::m_LuminaireGlow},
    {"luminaireNoShadows", &CObjPropInfo::m_LuminaireNoShadows},
    {"luminaireNoLighting", &CObjPropInfo::m_LuminaireNoLighting},
    {"ReverseNormals", &CObjPropInfo::m_ReverseNormals},
    {"monteCarlo", &CObjPropInfo::m_MonteCarlo},
    {"Gather", &CObjPropInfo::m_Gather},
    {"NoTransparentAlpha", &CObjPropInfo::m_NoTransparentAlpha},
};

// Compares the listed flags of two records and skips the one that was meant to change.
bool sameFlags(const CObjPropInfo& a, const CObjPropInfo& b, std::int32_t CObjPropInfo::*except) {
    for (const FlagCase& c : kFlags)
        if (c.field != except && a.*c.field != b.*c.field) return false;
    return true;
}

}  // namespace

TEST(ObjectPropsTab, EachFlagShowsItsStateAndTickingAMixedOneSendsOneWhileOtherMixedFlagsStayMixed) {
    for (const FlagCase& c : kFlags) {
        SCOPED_TRACE(c.control);
        Fixture f;
        f.host.selection.m_nSelected = 2;
        // Every flag differs across the selection except the one under test, which is mixed too;
        // a neighbour is on so a wrongly mapped field shows.
        for (const FlagCase& other : kFlags) f.host.selection.*other.field = 2;
        // Gather is on unless it is itself under test. With Alpha under test, Alpha is 2 and
        // Gather 1, so a box wrongly tied to Gather would show a tick instead of the mixed state.
        f.host.selection.m_Gather = c.field == &CObjPropInfo::m_Gather ? 2 : 1;
        f.tab.Reset();
        QCheckBox* box = f.box(c.control);
        ASSERT_NE(box, nullptr);
        // The record and Qt number their states differently: the record uses 1 for on and 2 for
        // mixed, while Qt::PartiallyChecked is 1 and Qt::Checked is 2. A plain cast between them
        // would swap the two.
        EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
        EXPECT_TRUE(f.host.sentProps.empty()) << "filling the page sends nothing";

        box->click();
        ASSERT_EQ(f.host.sentProps.size(), 1u);
        // This reference is good until the next click, which grows sentProps and may move its
        // elements. The later check calls back() again for that reason.
        const CObjPropInfo& sent = f.host.sentProps.back();
        EXPECT_EQ(sent.*c.field, 1);
        // The untouched flags must travel as they came, the mixed value 2 included. Turning them
        // into 0 or 1 would change objects the user never edited.
        EXPECT_TRUE(sameFlags(sent, f.host.selection, c.field));
        // The box cannot return to the mixed state.
        box->click();
        ASSERT_EQ(f.host.sentProps.size(), 2u);
        EXPECT_EQ(f.host.sentProps.back().*c.field, 0);
        EXPECT_FALSE(box->isTristate());
    }
}

TEST(ObjectPropsTab, PlainFlagsShowTickedOrClear) {
    Fixture f;
    f.selectOne(u"Chair");
    f.host.selection.m_Thin = 1;
    f.host.selection.m_Caustics = 0;
    f.host.selection.m_LuminaireGlow = 1;
    f.tab.Reset();
    EXPECT_EQ(f.box("checkThin")->checkState(), Qt::Checked);
    EXPECT_EQ(f.box("Caustics")->checkState(), Qt::Unchecked);
    EXPECT_EQ(f.box("luminaireGlow")->checkState(), Qt::Checked);
    // With a value of 0 or 1 the box must offer two states, or the user could click it into a
    // mixed state that means nothing for one object.
    EXPECT_FALSE(f.box("checkThin")->isTristate());
}

TEST(ObjectPropsTab, DifferingTessellationShowsItsMagnitudeInRedAndAnEditSendsThePositiveValueInBlack) {
    Fixture f;
    f.host.selection.m_nSelected = 2;
    // The sign carries the "differs across the selection" mark and the magnitude is the value to
    // show: -2.5 appears as 2.50 in red.
    f.host.selection.m_Tesselation = -2.5f;
    // A mixed flag is set as well, to prove that editing the number doesn't disturb it in the
    // record sent.
    f.host.selection.m_Thin = 2;
    f.tab.Reset();
    EXPECT_EQ(f.tab.Tesselation->displayText(), QStringLiteral("2.50"));
    EXPECT_EQ(f.tab.Tesselation->editor()->palette().color(QPalette::Text), QColor(255, 0, 0));

    // Selecting all makes the typed digits replace 2.50 instead of joining it, and Return then
    // commits the edit.
    f.tab.Tesselation->editor()->selectAll();
    QTest::keyClicks(f.tab.Tesselation->editor(), QStringLiteral("3.25"));
    QTest::keyClick(f.tab.Tesselation->editor(), Qt::Key_Return);
    ASSERT_FALSE(f.host.sentProps.empty());
    EXPECT_FLOAT_EQ(f.host.sentProps.back().m_Tesselation, 3.25f);
    EXPECT_EQ(f.host.sentProps.back().m_Thin, 2);
    EXPECT_EQ(f.tab.Tesselation->editor()->palette().color(QPalette::Text), QColor(0, 0, 0));

    // A positive value coming from the host must also show in black, not just one typed by the
    // user.
    f.host.selection.m_Tesselation = 0.75f;
    f.tab.Reset();
    EXPECT_EQ(f.tab.Tesselation->displayText(), QStringLiteral("0.75"));
    EXPECT_EQ(f.tab.Tesselation->editor()->palette().color(QPalette::Text), QColor(0, 0, 0));
    // The tooltip says where the value can act and where not.
    EXPECT_TRUE(f.tab.Tesselation->toolTip().contains(QStringLiteral("Imported meshes"))) << f.tab.Tesselation->toolTip().toStdString();
}

TEST(ObjectPropsTab, TheSelectionCountDecidesStatusAndWhatIsVisible) {
    struct Case {
        int selected;
        const char* status;
        bool decals;
        bool pages;
    };
    const Case cases[] = {
        {0, "No Objects Selected", false, false},
        {1, "Sofa Selected", true, true},
        {3, "Multiple Objects Selected", false, true},
    };
    Fixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        // selectOne sets the count to 1, so the case's own count has to be written after it. The
        // name stays Sofa in all three cases, which shows that the count, not the name, picks the
        // status text.
        f.selectOne(u"Sofa");
        f.host.selection.m_nSelected = c.selected;
        f.tab.Reset();
        EXPECT_EQ(f.tab.Status->text(), QString::fromLatin1(c.status));
        // isHidden() reports the widget's own hidden flag. isVisible() would also be false while
        // the tab itself has not been shown, as in the first pass.
        EXPECT_EQ(!f.tab.listDecal->isHidden(), c.decals);
        EXPECT_EQ(!f.tab.labelDecal->isHidden(), c.decals);
        EXPECT_EQ(!f.tab.tabControl1->isHidden(), c.pages);
        // The status stands at the top of the page whatever else is shown.
        f.tab.resize(318, 452);
        f.tab.show();
        // Layout runs from the event loop, so positions and heights are read after the pending
        // events are handled.
        QApplication::processEvents();
        EXPECT_LE(f.tab.Status->geometry().top(), 8);
        if (c.decals) {
            EXPECT_GT(f.tab.listDecal->height(), 120) << "the list takes the room left";
        }
    }
    zem::test::saveScreenshot(&f.tab, QStringLiteral("tabObjectProps-multiple"));
}

TEST(ObjectPropsTab, ResetCopiesTheObjectsDecalsHandsTheListBackAndKeepsOneNameColumn) {
    Fixture f;
    f.selectOne(u"Box");
    f.addDecals({"label-a.png", "label-b.png"});
    f.tab.Reset();
    // The second Reset() must replace the first one's rows and copies. Adding to them would give
    // four decals instead of two, and a list not handed back would stay in outstandingLists.
    f.tab.Reset();
    EXPECT_EQ(f.host.outstandingLists, 0);
    EXPECT_EQ(f.host.log.count("ReleaseDecals"), 2);
    EXPECT_EQ(f.tab.m_nDecals, 2);
    EXPECT_EQ(f.shown(), ObjectsHost::namesOf(f.host.decals));
    EXPECT_EQ(f.tab.listDecal->columnCount(), 1);
    EXPECT_EQ(f.tab.listDecal->headerItem()->text(0), QStringLiteral("Name"));
    // The copies are the tab's own: the host list is gone, the copies still hold the pictures.
    EXPECT_EQ(f.tab.m_ppDecalList[1]->Width(), 4);
    f.tab.show();
    f.selectRow(0);
    zem::test::saveScreenshot(&f.tab, QStringLiteral("tabObjectProps-decals"));
}

TEST(ObjectPropsTab, MenuItemsFollowTheSelectedDecal) {
    struct Case {
        int row;
        bool properties, up, down;
    };
    // With three decals, row 0 can't go up and row 2 can't go down. Row -1 stands for no selection
    // and turns everything off.
    const Case cases[] = {{-1, false, false, false}, {0, true, false, true}, {1, true, true, true}, {2, true, true, false}};
    Fixture f;
    f.selectOne(u"Box");
    f.addDecals({"m-a.png", "m-b.png", "m-c.png"});
    f.tab.Reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // There is no Reset() between the cases, so the selection change alone has to update the
        // menu items.
        f.selectRow(c.row);
        EXPECT_EQ(f.tab.decalProperties->isEnabled(), c.properties);
        EXPECT_EQ(f.tab.editDecalPosition->isEnabled(), c.properties);
        EXPECT_EQ(f.tab.removeDecal->isEnabled(), c.properties);
        EXPECT_EQ(f.tab.moveDecalUp->isEnabled(), c.up);
        EXPECT_EQ(f.tab.moveDecalDown->isEnabled(), c.down);
    }
}

TEST(ObjectPropsTab, MovingTheFirstDecalDownAndBackUpRestoresTheOrderSendingTheWholeListEachTime) {
    Fixture f;
    f.selectOne(u"Box");
    f.addDecals({"o-a.png", "o-b.png", "o-c.png"});
    f.tab.Reset();
    const std::vector<QString> original = f.shown();
    f.selectRow(0);
    f.tab.moveDecalDown_Click();
    ASSERT_EQ(f.host.sentDecals.size(), 1u);
    // For a, b, c the first move must send b, a, c: the full list in its new order, not just the
    // two that swapped.
    EXPECT_EQ(f.host.sentDecals[0], (std::vector<QString>{original[1], original[0], original[2]}));
    EXPECT_EQ(f.shown(), f.host.sentDecals[0]);
    // The moved decal stays selected, so the next move acts on it.
    f.tab.moveDecalUp_Click();
    ASSERT_EQ(f.host.sentDecals.size(), 2u);
    EXPECT_EQ(f.host.sentDecals[1], original);
    EXPECT_EQ(f.shown(), original);
}

TEST(ObjectPropsTab, RemovingTheOnlyDecalSendsAnEmptyList) {
    Fixture f;
    f.selectOne(u"Box");
    f.addDecals({"r-a.png"});
    f.tab.Reset();
    f.selectRow(0);
    f.tab.removeDecal_Click();
    // An empty list still has to be sent, since SetDecals replaces the host's list and skipping
    // the call would leave the removed decal there. The log keeps the count as text, hence "0".
    const auto sets = f.host.log.callsTo("SetDecals");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].args[0], "0");
    EXPECT_EQ(f.tab.m_nDecals, 0);
    EXPECT_TRUE(f.tab.m_ppDecalList.empty());
    EXPECT_EQ(f.tab.listDecal->topLevelItemCount(), 0);
    EXPECT_FALSE(f.tab.removeDecal->isEnabled());
}

TEST(ObjectPropsTab, NewDecalsTakeThePictureAndProjectionAndStartInTheLastFolder) {
    struct Case {
        void (tabObjectProps::*item)();
        int projection;
        int placed;
    };
    // The last case has the host place nothing, so the expected number of decals runs 1, 2, 2.
    const Case cases[] = {{&tabObjectProps::planarDecal_Click, CKyDecal::kPlanar, 1},
                          {&tabObjectProps::cylindricalDecal_Click, CKyDecal::kCylindrical, 1},
                          {&tabObjectProps::planarDecal_Click, CKyDecal::kPlanar, 0}};
    zem::test::ScriptedDialogs dialogs;
    Fixture f;
    f.selectOne(u"Can");
    f.tab.Reset();
    const QString picture = zem::test::writePicture(QStringLiteral("new-decal.png"), 8, 2, Qt::blue);
    QString lastFolder;
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.projection);
        // The picked file and the host's answer are queued before the handler runs, because it
        // uses both before it returns.
        dialogs.paths.push_back(picture);
        f.host.log.queueAnswer("AddDecal", c.placed);
        const int fetches = f.host.log.count("GetDecals");
        (f.tab.*c.item)();
        EXPECT_EQ(dialogs.asked.back().start, lastFolder);
        EXPECT_EQ(dialogs.asked.back().text, QStringLiteral("Image Files (*.jpg *.png *.tif *.bmp)"));
        ASSERT_FALSE(f.host.addedDecals.empty());
        const CKyDecal& added = f.host.addedDecals.back();
        EXPECT_EQ(added.Projection(), c.projection);
        EXPECT_EQ(added.Width(), 8);
        expected += c.placed;
        // placed doubles as the expected number of extra fetches: 1 when the host took the decal,
        // 0 when it did not.
        EXPECT_EQ(f.host.log.count("GetDecals"), fetches + c.placed) << "fetched again only when placed";
        EXPECT_EQ(f.tab.m_nDecals, expected);
        // Updated at the end of the pass, so the next file dialog is expected to open in this
        // folder.
        lastFolder = QFileInfo(picture).absolutePath();
        EXPECT_EQ(f.tab.decalPath, lastFolder);
    }
    // Cancelling the file dialog asks the host for nothing.
    const int added = f.host.log.count("AddDecal");
    // The three queued paths are used up by now, so the dialog comes back without a file.
    f.tab.planarDecal_Click();
    EXPECT_EQ(f.host.log.count("AddDecal"), added);
}

TEST(ObjectPropsTab, APictureThatDoesNotLoadStillGoesToTheHost) {
    zem::test::ScriptedDialogs dialogs;
    Fixture f;
    f.selectOne(u"Can");
    f.tab.Reset();
    // The path must name no existing file, so that loading fails and the decal handed over has
    // width 0.
    dialogs.paths.push_back(QDir::temp().filePath(QStringLiteral("missing.png")));
    f.tab.planarDecal_Click();
    ASSERT_EQ(f.host.addedDecals.size(), 1u);
    EXPECT_EQ(f.host.addedDecals[0].Width(), 0);
}

TEST(ObjectPropsTab, PropertiesEditACopyThatIsWrittenBackOnlyAfterOk) {
    Fixture f;
    f.selectOne(u"Box");
    f.addDecals({"p-a.png", "p-b.png"});
    f.tab.Reset();
    f.selectRow(1);
    // The callback is registered first because decalProperties_Click() doesn't return until the
    // form closes. This round changes the strength and then rejects, so neither the host nor the
    // tab's copy may change.
    zem::test::whenModal([](QDialog* d) {
        // static_cast does no check at run time, so the dialog that comes up here must really be a
        // DecalPropForm.
        auto* form = static_cast<DecalPropForm*>(d);
        form->colorSpinner->setValue(0.25);
        form->reject();
    }, QStringLiteral("DecalPropForm"));
    f.tab.decalProperties_Click();
    EXPECT_FALSE(f.host.log.called("SetDecals"));
    EXPECT_FLOAT_EQ(f.tab.m_ppDecalList[1]->Strength(), 1.0f);

    zem::test::whenModal([](QDialog* d) {
        auto* form = static_cast<DecalPropForm*>(d);
        form->colorSpinner->setValue(0.25);
        form->okButton->click();
    }, QStringLiteral("DecalPropForm"));
    f.tab.decalProperties_Click();
    ASSERT_EQ(f.host.log.count("SetDecals"), 1);
    ASSERT_EQ(f.host.decals.size(), 2u);
    // Only the selected decal, index 1, takes the new strength; its neighbour goes back in the
    // same list with its old one.
    EXPECT_FLOAT_EQ(f.host.decals[1].Strength(), 0.25f);
    EXPECT_FLOAT_EQ(f.host.decals[0].Strength(), 1.0f);
}

TEST(ObjectPropsTab, EditingThePositionFetchesAgainOnlyWhenTheHostChangedIt) {
    Fixture f;
    f.selectOne(u"Box");
    f.addDecals({"e-a.png", "e-b.png"});
    f.tab.Reset();
    // The answer is both the host's reply and the number of extra fetches expected: 0 keeps the
    // current list, 1 reads it again once.
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        f.selectRow(1);
        const int fetches = f.host.log.count("GetDecals");
        f.host.log.queueAnswer("EditDecalPosition", answer);
        f.tab.editDecalPosition_Click();
        const auto calls = f.host.log.callsTo("EditDecalPosition");
        // The host is told the row of the selected decal, which the log keeps as text.
        EXPECT_EQ(calls.back().args[0], "1");
        EXPECT_EQ(f.host.log.count("GetDecals"), fetches + answer);
    }
}
