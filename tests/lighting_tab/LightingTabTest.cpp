// The lighting tab: presets and stored schemes, the sub-page set, the Advanced and Backgrounds
// pages, the lights list and its commands, and lighting-scheme files, against a recording host
// and a real document.
#include "lighting/fog/FogForm.h"
#include "lighting/lightprops/LightPropsForm.h"
#include "lighting/sky/ColorSkyForm.h"
#include "lighting/sky/HdrBgForm.h"
#include "lighting/sky/HdrSkyForm.h"
#include "lighting/tab/DeleteLightForm.h"
#include "lighting/tab/NameForm.h"
#include "lighting/sun/SunForm2.h"
#include "lighting/tab/DropDownList.h"
#include "lighting/tab/LightsPage.h"
#include "lighting/tabLighting.h"
#include "shell/NumberBox.h"
#include "support/FindChild.h"
#include "support/ModalDriver.h"
#include "support/RecordingHost.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyLight.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zem::test::child;

// Leaves a list as the user's focus does.
void leave(QComboBox* list) {
    // The event goes to the line edit inside the combo box, since that is the widget holding the
    // focus while a name is typed. The list must be editable, because lineEdit() is null for any
    // other combo box.
    QFocusEvent out(QEvent::FocusOut);
    // sendEvent delivers before it returns, so a test can check the result on its next line
    // without running the event loop.
    QApplication::sendEvent(list->lineEdit(), &out);
}

using zem::test::toUtf8;

// The recording host, pushing its stored schemes back through AddPreset as the real host does.
struct SchemeHost : zem::test::RecordingHost {
    // Null until Fixture's constructor sets it; up to then a listing is recorded but adds no
    // entries.
    tabLighting* tab = nullptr;
    // Names in the order the host lists them. They follow the five fixed entries of the preset
    // list, so schemes[0] is found at index 5 and schemes[1] at index 6.
    QStringList schemes;
    int ListLightingSchemes() override {
        // The base class runs first so that the call is logged and its configured answer is
        // returned; the names are then added while the tab is still waiting inside its own call.
        const int result = RecordingHost::ListLightingSchemes();
        if (tab)
            for (const QString& name : schemes) tab->AddPreset(name);
        return result;
    }
};

// The order of the members matters: host must exist before doc can be bound to the document it
// holds, and tab comes last so that it is destroyed first, while the host it points to is still
// alive.
struct Fixture {
    SchemeHost host;
    // An alias of the host's own document and not a copy, so a value set here is what the tab
    // reads and a change made by the tab shows up here.
    CKyDoc& doc = *host.doc;
    zem::test::ScriptedDialogs dialogs;
    tabLighting tab;

    // Links host and tab in both directions but does not fill the tab. A test first puts the
    // document into its starting state and then calls Reset, which reads it.
    Fixture() {
        host.tab = &tab;
        tab.m_pHost = &host;
    }
    // Fills the tab from the document and then drops the calls this caused, so later counts cover
    // only the test's own actions. Tests that check what the filling itself calls use tab.Reset()
    // instead. Configured answers are given separately through setAnswer.
    void reset() {
        tab.Reset();
        host.log.clear();
    }
    // Object names in tab order, so a comparison checks the sequence of the pages as well as which
    // ones are present.
    QStringList pages() const {
        QStringList names;
        for (int i = 0; i < child<QTabWidget>(tab, "lightsTabControl")->count(); ++i) names << child<QTabWidget>(tab, "lightsTabControl")->widget(i)->objectName();
        return names;
    }
    QString presetName() const {
        const std::u16string_view name = doc.LightingPresetName();
        // The size is passed along because a string view need not end in a zero; fromUtf16 copies
        // the characters, so the result does not depend on the document's storage.
        return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
    }
    // Adds a plain spot light. The texts are in column order, ending with output and strength; the
    // empty strength matters to the test that expects the strength column to stay hidden.
    void addRow(int Id, const char16_t* name) {
        auto* row = new QTreeWidgetItem(QStringList{"X", QString::fromUtf16(name), "Spot", "1.0Lm", ""});
        // The id is what later comes back in host calls such as DeleteLight and AimLight, so a
        // test picks distinct ids to tell which rows were acted on.
        tabLighting::SetRowId(row, Id);
        tab.AddLightRow(row);
    }
};

std::string firstArg(const zem::test::RecordingHost& host, const std::string& call) {
    const auto calls = host.log.callsTo(call);
    // A missing call, or one without arguments, yields a marker text, so a failed expectation
    // prints a readable mismatch and does not index into an empty list.
    return calls.empty() || calls.front().args.empty() ? "<not called>" : calls.front().args.front();
}

// The list is checked twice: first with lights that have no strength, where the visible columns
// must fit the view, then with a luminaire added, where the extra column may push the total past
// the edge.
TEST(LightingTab, LightListShowsPatternOutputAndStrengthWholeAtTheDockWidth) {
    Fixture f;
    f.tab.resize(290, 760);
    f.tab.show();
    child<QTabWidget>(f.tab, "lightsTabControl")->setCurrentWidget(child<QWidget>(f.tab, "lightsTab"));
    f.tab.UpdateLightingLights();
    QTreeWidget* list = child<QTreeWidget>(f.tab, "LightList");
    // Measures the list as it stands at the time of the call, so it is run again after each change
    // to the rows. The flag tells whether the sum of the column widths must also stay within the
    // viewport.
    auto check = [list](bool fitsInView) {
        // Lets pending resize and layout events run first; the widths read below could otherwise
        // be those from before the last row was added.
        QApplication::processEvents();
        const QFontMetrics metrics = list->fontMetrics();
        int total = 0;
        for (int column = 0; column < list->columnCount(); ++column) {
            // A hidden column takes no room and has no text to show, so it counts neither towards
            // the total nor towards the width check.
            if (list->isColumnHidden(column)) continue;
            total += list->columnWidth(column);
            // The name is the one text that may be cut short. Its width still counts in the total,
            // it must keep at least 60 pixels, and the tool tip carries the full name.
            if (column == tabLighting::NameColumn) continue;
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                const QString text = list->topLevelItem(i)->text(column);
                // Six pixels are asked for beyond the bare text: a text 40 pixels wide needs a
                // column of at least 46.
                EXPECT_GE(list->columnWidth(column), metrics.horizontalAdvance(text) + 6) << text.toStdString();
            }
        }
        if (fitsInView) {
            EXPECT_LE(total, list->viewport()->width()) << "no column beyond the list's right edge";
        }
        EXPECT_GE(list->columnWidth(tabLighting::NameColumn), 60);
    };
    f.addRow(1, u"A light with a rather long name");
    // The long pattern name and the four-digit output make the fitted columns wide, which leaves
    // the name column the least room.
    auto* omni = new QTreeWidgetItem(QStringList{"X", "Omni", "Omnidirectional", "1200.0Lm", ""});
    tabLighting::SetRowId(omni, 3);
    f.tab.AddLightRow(omni);
    EXPECT_TRUE(list->isColumnHidden(tabLighting::StrengthColumn)) << "no luminaire, no strength";
    check(true);
    EXPECT_EQ(list->topLevelItem(0)->toolTip(tabLighting::NameColumn), QStringLiteral("A light with a rather long name"));

    // The first row with a strength and no output. Adding it must bring the strength column into
    // view.
    auto* luminaire = new QTreeWidgetItem(QStringList{"", "Lamp", "Luminaire", "", "1.50"});
    tabLighting::SetRowId(luminaire, 2);
    f.tab.AddLightRow(luminaire);
    EXPECT_FALSE(list->isColumnHidden(tabLighting::StrengthColumn));
    check(false);
}

}  // namespace

// Filling the list from the document must find the right entry without acting as if the user had
// chosen it. With two schemes the list has 5 + 2 = 7 entries, so "Gallery", the second scheme, is
// entry 6.
TEST(LightingTab, ThePresetListSelectsTheDocumentsPreset) {
    struct Case {
        int code;
        const char16_t* name;
        int index;
        const char* shown;
        const char16_t* nameAfter;
    } cases[] = {
        {CKyDoc::kPresetStudio, u"", 0, "Studio", u""},
        {CKyDoc::kPresetExterior, u"", 1, "Exterior", u""},
        {CKyDoc::kPresetInteriorDaylight, u"", 2, "Interior Daylight", u""},
        {CKyDoc::kPresetInteriorLighting, u"", 3, "Interior Lighting", u""},
        {CKyDoc::kPresetCustom, u"Gallery", 6, "Gallery", u"Gallery"},
        // A scheme the host no longer lists: custom, and the stale name goes.
        {CKyDoc::kPresetCustom, u"Gone", 4, "<Custom>", u""},
        {5, u"", 4, "<Custom>", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Fixture f;
        // Set before Reset, because Reset asks the host for its schemes and adds them to the list.
        f.host.schemes = {"Evening", "Gallery"};
        f.doc.m_LightingPreset = c.code;
        f.doc.SetLightingPresetName(c.name);
        f.tab.Reset();
        ASSERT_EQ(child<QComboBox>(f.tab, "lightingPreset")->count(), 7);
        EXPECT_EQ(child<QComboBox>(f.tab, "lightingPreset")->itemText(5), "Evening");
        EXPECT_EQ(child<QComboBox>(f.tab, "lightingPreset")->currentIndex(), c.index);
        EXPECT_EQ(child<QComboBox>(f.tab, "lightingPreset")->currentText(), c.shown);
        // A stored name survives only if the list has an entry for it: "Gallery" stays, "Gone" is
        // cleared from the document.
        EXPECT_EQ(f.presetName(), QString::fromUtf16(c.nameAfter));
        // Entries 0 to 4 are fixed, so only an index above 4 stands for a scheme that can be
        // removed.
        EXPECT_EQ(child<QAction>(f.tab, "removePreset")->isEnabled(), c.index > 4);
        // Selecting the entry during the fill must not load the scheme or refresh the document;
        // either would overwrite or redraw lighting that is already current.
        EXPECT_FALSE(f.host.log.called("LoadLightingScheme"));
        EXPECT_FALSE(f.host.log.called("RefreshDocument"));
    }
}

// A built-in entry writes its settings into the document, while the custom entry changes only the
// preset code and name and leaves the lighting values alone.
TEST(LightingTab, ChoosingABuiltInPresetAppliesItAndCustomAppliesNothing) {
    Fixture f;
    f.doc.m_LightingPreset = CKyDoc::kPresetStudio;
    f.doc.SetLightingFromPreset(CKyDoc::kPresetStudio);
    f.reset();
    // Changed after the fill, so the document differs from a pure Studio preset when Exterior is
    // applied over it.
    f.doc.SetAmbientMultiplier(7.0f);

    child<QComboBox>(f.tab, "lightingPreset")->setCurrentIndex(tabLighting::ExteriorEntry);
    // The expected settings come from running the same steps on a fresh document. Values that a
    // preset leaves untouched therefore match too, without being listed here.
    CKyDoc expected;
    expected.SetLightingFromPreset(CKyDoc::kPresetStudio);
    expected.SetAmbientMultiplier(7.0f);
    expected.SetLightingFromPreset(CKyDoc::kPresetExterior);
    EXPECT_EQ(f.doc.m_LightingPreset, CKyDoc::kPresetExterior);
    EXPECT_TRUE(f.doc.LightingSettings() == expected.LightingSettings());
    // One choice gives exactly one refresh; more would mean that refilling the pages was taken for
    // further edits.
    EXPECT_EQ(f.host.log.count("RefreshDocument"), 1);
    // The pages are refilled from the applied preset.
    EXPECT_EQ(child<QComboBox>(f.tab, "SunLight")->currentIndex(), f.doc.GetSunOn());
    EXPECT_EQ(child<QComboBox>(f.tab, "lightingPreset")->currentIndex(), tabLighting::ExteriorEntry);

    f.host.log.clear();
    // A value that belongs to no preset. It must still be 3.0 after the custom entry is chosen,
    // which shows that nothing was applied.
    f.doc.SetAmbientMultiplier(3.0f);
    child<QComboBox>(f.tab, "lightingPreset")->setCurrentIndex(tabLighting::CustomEntry);
    EXPECT_EQ(f.doc.m_LightingPreset, CKyDoc::kPresetCustom);
    EXPECT_EQ(f.presetName(), "");
    EXPECT_EQ(f.doc.GetAmbientMultiplier(), 3.0f);
    EXPECT_FALSE(f.host.log.called("RefreshDocument"));
}

// Run once with a host that loads the scheme and once with one that does not. The document becomes
// custom and is refreshed once in both cases, but only a successful load keeps the name; after a
// failure the list falls back to the custom entry.
TEST(LightingTab, AStoredSchemeIsLoadedByTheHostAndNamedOnlyWhenLoaded) {
    for (int loads : {1, 0}) {
        SCOPED_TRACE(loads);
        Fixture f;
        f.host.schemes = {"Evening"};
        f.doc.m_LightingPreset = CKyDoc::kPresetExterior;
        f.reset();
        f.host.log.setAnswer("LoadLightingScheme", loads);
        // Entry 5 is the first one after the five fixed entries, here "Evening".
        child<QComboBox>(f.tab, "lightingPreset")->setCurrentIndex(5);
        EXPECT_EQ(firstArg(f.host, "LoadLightingScheme"), "Evening");
        EXPECT_EQ(f.doc.m_LightingPreset, CKyDoc::kPresetCustom);
        EXPECT_EQ(f.host.log.count("RefreshDocument"), 1);
        EXPECT_EQ(f.presetName(), loads ? "Evening" : "");
        EXPECT_EQ(child<QComboBox>(f.tab, "lightingPreset")->currentIndex(), loads ? 5 : tabLighting::CustomEntry);
    }
}

// The rows show three kinds of change. Switching the sky, the studio box or the background type
// leaves both a built-in preset and a scheme; tuning values such as multipliers and reflective
// bounces leave only a scheme; engine and lights per pass leave neither. Entry 4 is the custom
// one.
TEST(LightingTab, ChangesLeaveAPresetAsTheirRuleSays) {
    struct Case {
        const char* what;
        bool storedScheme;
        // A plain function pointer is enough because the lambdas capture nothing; everything they
        // touch is reached through the tab passed in.
        void (*change)(tabLighting&);
        int indexAfter;  // -1: stays where it was
    } cases[] = {
        {"ambient multiplier, built-in", false, [](tabLighting& t) { child<zem::NumberBox>(t, "AmbientMultiplier")->setValue(2.5); }, -1},
        {"ambient multiplier, scheme", true, [](tabLighting& t) { child<zem::NumberBox>(t, "AmbientMultiplier")->setValue(2.5); }, 4},
        {"sky, built-in", false, [](tabLighting& t) { child<QComboBox>(t, "SkyLight")->setCurrentIndex(0); }, 4},
        {"sky, scheme", true, [](tabLighting& t) { child<QComboBox>(t, "SkyLight")->setCurrentIndex(0); }, 4},
        {"studio brightness, built-in", false, [](tabLighting& t) { child<QCheckBox>(t, "Studio")->toggle(); }, 4},
        {"reflective bounces, built-in", false, [](tabLighting& t) { child<QSpinBox>(t, "ReflectiveBounces")->setValue(3); }, -1},
        {"reflective bounces, scheme", true, [](tabLighting& t) { child<QSpinBox>(t, "ReflectiveBounces")->setValue(3); }, 4},
        {"engine, scheme", true, [](tabLighting& t) { child<QComboBox>(t, "Engine")->setCurrentIndex(1); }, -1},
        {"lights per pass, scheme", true, [](tabLighting& t) { child<QSpinBox>(t, "LightsPerPass")->setValue(9); }, -1},
        {"background type, built-in", false, [](tabLighting& t) { child<QComboBox>(t, "bgType")->setCurrentIndex(0); }, 4},
        {"background intensity, built-in", false, [](tabLighting& t) { child<zem::NumberBox>(t, "bgIntensity")->setValue(4.0); }, -1},
        {"background intensity, scheme", true, [](tabLighting& t) { child<zem::NumberBox>(t, "bgIntensity")->setValue(4.0); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.host.schemes = {"Evening"};
        f.host.log.setAnswer("LoadLightingScheme", 1);
        // A scheme is stored as the custom code plus a name. The name alone tells it apart from
        // unnamed custom lighting.
        f.doc.m_LightingPreset = c.storedScheme ? CKyDoc::kPresetCustom : CKyDoc::kPresetExterior;
        f.doc.SetLightingPresetName(c.storedScheme ? u"Evening" : u"");
        f.reset();
        const int before = child<QComboBox>(f.tab, "lightingPreset")->currentIndex();
        // Makes sure the intended preset is really selected first; without it a row expecting
        // "stays" could pass from the wrong start.
        ASSERT_EQ(before, c.storedScheme ? 5 : 1);
        c.change(f.tab);
        // For the ambient multiplier, a scheme goes from entry 5 to 4, while Exterior has -1 and
        // so stays at entry 1.
        const int expected = c.indexAfter < 0 ? before : c.indexAfter;
        EXPECT_EQ(child<QComboBox>(f.tab, "lightingPreset")->currentIndex(), expected);
        // The code is custom in two cases: the list moved to entry 4, or the row began with a
        // scheme, whose code is custom even while its entry stays selected.
        EXPECT_EQ(f.doc.m_LightingPreset,
                  expected == 4 || c.storedScheme ? CKyDoc::kPresetCustom : CKyDoc::kPresetExterior);
        EXPECT_EQ(f.presetName(), expected == 5 ? "Evening" : "");
        // Moving the list to the custom entry from code must not run the handling of a user's
        // choice.
        EXPECT_FALSE(f.host.log.called("LoadLightingScheme"));
    }
}

// The sun page appears when the sun is on, and also for a sky of type 1, which has no page of its
// own. Other sky types bring the sky page, but only while the sky is on: with sun 0, sky 0 and
// type 3, just the two permanent pages remain.
TEST(LightingTab, SubPagesFollowTheLightSources) {
    struct Case {
        int sun, sky, skyType, lights;
        QStringList pages;
    } cases[] = {
        {1, 0, 1, 1, {"sunTab", "lightsTab", "backgroundTab", "advancedTab"}},
        {1, 0, 2, 0, {"sunTab", "backgroundTab", "advancedTab"}},
        {0, 1, 1, 0, {"sunTab", "backgroundTab", "advancedTab"}},
        {0, 1, 2, 1, {"skyTab", "lightsTab", "backgroundTab", "advancedTab"}},
        {1, 1, 3, 1, {"sunTab", "skyTab", "lightsTab", "backgroundTab", "advancedTab"}},
        {0, 0, 3, 0, {"backgroundTab", "advancedTab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages.join(' ').toStdString());
        Fixture f;
        f.doc.SetSunOn(c.sun);
        f.doc.SetSkyOn(c.sky);
        f.doc.SetSkyType(c.skyType);
        f.doc.SetLuminairesOn(c.lights);
        // Reset is called directly because the log has to keep the calls made during the fill for
        // the ListLights check below.
        f.tab.Reset();
        EXPECT_EQ(f.pages(), c.pages);
        // The host is asked for its lights only when there is a page to show them.
        EXPECT_EQ(f.host.log.called("ListLights"), c.lights == 1);
    }
}

// Switching sources edits the page set in place: existing pages keep their order and new ones go
// to the end, unlike Reset, which builds the fixed order. The same set can therefore appear in two
// orders.
TEST(LightingTab, SwitchingSourcesAppendsNewPagesAndRefillsThem) {
    Fixture f;
    f.doc.SetSunOn(1);
    f.doc.SetSkyOn(1);
    f.doc.SetSkyType(1);
    f.doc.SetLuminairesOn(0);
    f.reset();
    ASSERT_EQ(f.pages(), (QStringList{"sunTab", "backgroundTab", "advancedTab"}));

    child<QComboBox>(f.tab, "ArtificialLights")->setCurrentIndex(1);
    EXPECT_EQ(f.doc.GetLuminairesOn(), 1);
    EXPECT_EQ(f.pages(), (QStringList{"sunTab", "backgroundTab", "advancedTab", "lightsTab"}));
    // A page that has just been added is filled at once, which for the lights means one listing by
    // the host.
    EXPECT_EQ(f.host.log.count("ListLights"), 1);
    // Adding a page must not carry the user away from the page being viewed.
    EXPECT_EQ(child<QTabWidget>(f.tab, "lightsTabControl")->currentIndex(), 0);

    child<QComboBox>(f.tab, "SkyLight")->setCurrentIndex(3);  // "Color and Image"
    EXPECT_EQ(f.doc.GetSkyOn(), 1);
    EXPECT_EQ(f.doc.GetSkyType(), 3);
    EXPECT_EQ(f.pages(), (QStringList{"sunTab", "backgroundTab", "advancedTab", "lightsTab", "skyTab"}));
    auto* sky = child<QWidget>(f.tab, "skyTab")->findChild<ColorSkyForm*>();
    ASSERT_NE(sky, nullptr);
    // Slots 0 to 2 belong to the three background channels, and the sky uses slot 3 of the same
    // settings.
    EXPECT_EQ(sky->m_Which, 3);
    // The sky form shows its own intensity. On the Backgrounds page the same form is made without
    // it, since that page has an intensity box beside the list.
    EXPECT_EQ(sky->m_HasIntensity, 1);

    // The sky is of type 3 by now, so nothing else needs the sun page and it goes. With a type 1
    // sky it would be kept.
    child<QComboBox>(f.tab, "SunLight")->setCurrentIndex(0);
    EXPECT_EQ(f.pages(), (QStringList{"backgroundTab", "advancedTab", "lightsTab", "skyTab"}));
    child<QComboBox>(f.tab, "SkyLight")->setCurrentIndex(0);
    EXPECT_EQ(f.doc.GetSkyOn(), 0);
    EXPECT_EQ(f.pages(), (QStringList{"backgroundTab", "advancedTab", "lightsTab"}));
}

// Sky type 4 is converted while the tab is filled: the document itself is rewritten to type 3 with
// the image switch of slot 3 turned on.
TEST(LightingTab, AnOlderImageSkyBecomesAColourSkyWithItsImage) {
    Fixture f;
    f.doc.SetSkyOn(1);
    f.doc.SetSkyType(4);
    // The value comes first and the slot second. The switch starts off, so finding it on
    // afterwards proves that the conversion set it.
    f.doc.SetUseBackgroundImage(0, 3);
    f.tab.Reset();
    EXPECT_EQ(child<QComboBox>(f.tab, "SkyLight")->currentText(), "Color and Image");
    EXPECT_EQ(f.doc.GetSkyType(), 3);
    EXPECT_EQ(f.doc.GetUseBackgroundImage(3), 1);
    auto* sky = child<QWidget>(f.tab, "skyTab")->findChild<ColorSkyForm*>();
    ASSERT_NE(sky, nullptr);
    EXPECT_TRUE(sky->useImage->isChecked());

    f.doc.SetSkyType(2);
    f.tab.Reset();
    // Changing the sky type must swap the form inside the page, not add a second one next to it.
    EXPECT_EQ(child<QWidget>(f.tab, "skyTab")->findChild<ColorSkyForm*>(), nullptr);
    ASSERT_NE(f.tab.findChild<HdrSkyForm*>(), nullptr);
    EXPECT_EQ(f.tab.findChild<HdrSkyForm*>()->parentWidget(), child<QWidget>(f.tab, "skyTab"));
    EXPECT_EQ(f.tab.findChild<HdrSkyForm*>()->m_Which, 3);
}

// The same entry is stored under different codes per channel. A background of its own is 1 for all
// three, but "Sky" is 0 for channels 0 and 1 and 2 for channel 2, while "Visible" is 2 for channel
// 1 and 0 for channel 2.
TEST(LightingTab, BackgroundTypesAreStoredPerChannel) {
    struct Case {
        int channel;
        int entry;  // 0 colour and image, 1 Hdri, 2 Sky, 3 Visible
        int custom;
        int bgType;  // -1: unchanged
    } cases[] = {
        {0, 0, 1, 0}, {0, 1, 1, 2}, {0, 2, 0, -1},
        {1, 0, 1, 0}, {1, 1, 1, 2}, {1, 2, 0, -1}, {1, 3, 2, -1},
        {2, 0, 1, 0}, {2, 1, 1, 2}, {2, 2, 2, -1}, {2, 3, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channel) + " " + std::to_string(c.entry));
        Fixture f;
        // Each case starts from another entry than the one it chooses: its own HDR background
        // for "Sky" and "Visible", the sky for the others.
        f.doc.SetCustomVisibleSkyOn(c.entry >= 2 ? 1 : 0);
        f.doc.SetCustomReflectedSkyOn(c.entry >= 2 ? 1 : 0);
        // The refracted channel starts from 2 where the others start from 0, because 2 is its code
        // for the sky.
        f.doc.SetCustomRefractedSkyOn(c.entry >= 2 ? 1 : 2);
        // Type 3 serves as a marker. It counts as an HDR background, yet choosing "Hdri" writes 2,
        // so a 3 left at the end shows that the type was not written.
        f.doc.SetBackgroundType(3, c.channel);
        f.reset();
        // The channel has to be chosen before the type, because it decides which entries the type
        // list holds: channel 0 has three, without "Visible", and the others have four.
        child<QComboBox>(f.tab, "bgChannel")->setCurrentIndex(c.channel);
        EXPECT_EQ(child<QComboBox>(f.tab, "bgChannel")->currentIndex(), c.channel);
        EXPECT_EQ(child<QComboBox>(f.tab, "bgType")->count(), c.channel == 0 ? 3 : 4);
        child<QComboBox>(f.tab, "bgType")->setCurrentIndex(c.entry);
        // Only the getter of the channel under test is read, matching the setting that the choice
        // should have changed.
        const int custom = c.channel == 0   ? f.doc.GetCustomVisibleSkyOn()
                           : c.channel == 1 ? f.doc.GetCustomReflectedSkyOn()
                                            : f.doc.GetCustomRefractedSkyOn();
        EXPECT_EQ(custom, c.custom);
        EXPECT_EQ(f.doc.GetBackgroundType(c.channel), c.bgType < 0 ? 3 : c.bgType);
        // The page was refilled: the entry stays and the panel holds the matching form.
        EXPECT_EQ(child<QComboBox>(f.tab, "bgType")->currentIndex(), c.entry);
        // The panel holds a colour form for entry 0 and an HDR form for entry 1; for "Sky" and
        // "Visible" it must hold neither.
        EXPECT_EQ(child<QWidget>(f.tab, "panel1")->findChild<ColorSkyForm*>() != nullptr, c.entry == 0);
        EXPECT_EQ(child<QWidget>(f.tab, "panel1")->findChild<HdrBgForm*>() != nullptr, c.entry == 1);
        // The document starts with the Exterior preset, so the custom code here is the result of
        // choosing a background type.
        EXPECT_EQ(f.doc.m_LightingPreset, CKyDoc::kPresetCustom);
    }
}

// Showing a channel can also tidy the document: type 1 becomes type 0 with the image switch on,
// while types 2 and 3 both show as "Hdri" and are kept. A code outside the known ones, such as 7
// for channel 2, is shown as a background of its own.
TEST(LightingTab, TheBackgroundsPageShowsEachChannelsSetting) {
    struct Case {
        int channel, custom, type;
        const char* shown;
        int typeAfter, useImageAfter;
    } cases[] = {
        {0, 0, 0, "Sky", 0, 0},
        {0, 1, 1, "Color and Image", 0, 1},
        {0, 1, 3, "Hdri", 3, 0},
        {1, 0, 0, "Sky", 0, 0},
        {1, 2, 0, "Visible", 0, 0},
        {1, 1, 2, "Hdri", 2, 0},
        {2, 0, 0, "Visible", 0, 0},
        {2, 2, 0, "Sky", 0, 0},
        {2, 7, 0, "Color and Image", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channel) + " " + c.shown);
        Fixture f;
        if (c.channel == 0) f.doc.SetCustomVisibleSkyOn(c.custom);
        if (c.channel == 1) f.doc.SetCustomReflectedSkyOn(c.custom);
        if (c.channel == 2) f.doc.SetCustomRefractedSkyOn(c.custom);
        f.doc.SetBackgroundType(c.type, c.channel);
        f.doc.SetBgMultiplier(2.5f, c.channel);
        // Chosen before Reset, which must refill the page for the channel already selected and not
        // jump back to the first one.
        child<QComboBox>(f.tab, "bgChannel")->setCurrentIndex(c.channel);
        f.tab.Reset();
        EXPECT_EQ(child<QComboBox>(f.tab, "bgType")->currentText(), c.shown);
        // The page shows the multiplier of the selected channel, formatted with three decimals.
        EXPECT_EQ(child<zem::NumberBox>(f.tab, "bgIntensity")->displayText(), "2.500");
        EXPECT_EQ(f.doc.GetBackgroundType(c.channel), c.typeAfter);
        EXPECT_EQ(f.doc.GetUseBackgroundImage(c.channel), c.useImageAfter);
        auto* colour = child<QWidget>(f.tab, "panel1")->findChild<ColorSkyForm*>();
        auto* hdr = child<QWidget>(f.tab, "panel1")->findChild<HdrBgForm*>();
        EXPECT_EQ(colour != nullptr, QString(c.shown) == "Color and Image");
        EXPECT_EQ(hdr != nullptr, QString(c.shown) == "Hdri");
        if (colour) {
            EXPECT_EQ(colour->m_Which, c.channel);
            // The intensity box of the page serves this form, so the form must not offer a second
            // one.
            EXPECT_EQ(colour->m_HasIntensity, 0);
        }
        if (hdr) {
            EXPECT_EQ(hdr->m_Which, c.channel);
        }
    }
}

// The first half checks that document values reach the controls, the second that each control
// writes its own value back and refreshes the document only where the row says so.
TEST(LightingTab, AdvancedPageShowsAndWritesTheDocument) {
    Fixture f;
    f.doc.SetEngine(CKyDoc::kEngineHybrid);
    f.doc.SetSkyOn(1);
    // An older type 4 sky again, which has to appear as entry 3 of the sky list.
    f.doc.SetSkyType(4);
    // Ambient types are not list positions: type 3 shows as "Low", and choosing entry 0 below
    // stores type 1.
    f.doc.SetAmbientType(3);
    f.doc.SetIndirectLightingOn(1);
    f.doc.SetNumIndirectBounces(3);
    f.doc.SetReflectiveBounces(12);
    f.doc.SetLightsPerPass(40);
    f.doc.SetColorBleed(0.25f);
    f.reset();
    EXPECT_EQ(child<QComboBox>(f.tab, "Engine")->currentText(), "Hybrid");
    EXPECT_EQ(child<QComboBox>(f.tab, "SkyLight")->currentIndex(), 3);
    EXPECT_EQ(child<QComboBox>(f.tab, "Ambient")->currentText(), "Low");
    EXPECT_EQ(child<QComboBox>(f.tab, "Indirect")->currentText(), "Interior");
    EXPECT_EQ(child<QSpinBox>(f.tab, "indirectBounces")->value(), 3);
    EXPECT_EQ(child<QSpinBox>(f.tab, "ReflectiveBounces")->value(), 12);
    EXPECT_EQ(child<QSpinBox>(f.tab, "LightsPerPass")->value(), 40);
    EXPECT_EQ(child<zem::NumberBox>(f.tab, "ColorBleed")->displayText(), "0.250");

    // The rows share one fixture and run in order, so each starts from what the earlier ones left.
    // After the first row the path tracer is active and some controls are disabled, but setting a
    // disabled widget from code still emits its signals.
    struct Write {
        const char* what;
        void (*change)(tabLighting&);
        bool (*check)(const CKyDoc&);
        bool refresh;
    } writes[] = {
        {"engine", [](tabLighting& t) { child<QComboBox>(t, "Engine")->setCurrentIndex(1); },
         [](const CKyDoc& d) { return d.Engine() == CKyDoc::kEnginePathTracer; }, true},
        {"ambient", [](tabLighting& t) { child<QComboBox>(t, "Ambient")->setCurrentIndex(0); },
         [](const CKyDoc& d) { return d.GetAmbientType() == 1; }, false},
        {"caustics", [](tabLighting& t) { child<QCheckBox>(t, "DisableCaustics")->setChecked(true); },
         [](const CKyDoc& d) { return d.GetCausticsDisabled() == 1; }, true},
        {"alpha", [](tabLighting& t) { child<QCheckBox>(t, "NoTransAlpha")->setChecked(true); },
         [](const CKyDoc& d) { return d.NoTransparentAlpha() == 1; }, false},
        {"portals", [](tabLighting& t) { child<QCheckBox>(t, "AutoDaylight")->setChecked(true); },
         [](const CKyDoc& d) { return d.GetAutoDaylightPortalsOn() == 1; }, true},
        {"refractive", [](tabLighting& t) { child<QSpinBox>(t, "RefractiveBounces")->setValue(0); },
         [](const CKyDoc& d) { return d.GetRefractiveBounces() == 0; }, false},
        {"bleed", [](tabLighting& t) { child<zem::NumberBox>(t, "ColorBleed")->setValue(0.75); },
         [](const CKyDoc& d) { return d.GetColorBleed() == 0.75f; }, false},
        {"indirect", [](tabLighting& t) { child<QComboBox>(t, "Indirect")->setCurrentIndex(2); },
         [](const CKyDoc& d) { return d.GetIndirectLightingOn() == 2; }, false},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        // Cleared for each row, so a refresh caused by an earlier row cannot satisfy a later one.
        f.host.log.clear();
        w.change(f.tab);
        EXPECT_TRUE(w.check(f.doc));
        EXPECT_EQ(f.host.log.called("RefreshDocument"), w.refresh);
    }
}

// The standard controls need the standard engine, and the fog box needs one of the other two.
// Bounces are always enabled for the path tracer, and for the other engines only when indirect
// light is on. The fog values need both an enabled fog box and fog switched on.
TEST(LightingTab, TheEngineDecidesWhichControlsAreEnabled) {
    struct Case {
        int engine, indirect, fog;
        bool standardControls, bounces, fogBox, fogScatter;
    } cases[] = {
        {CKyDoc::kEngineStandard, 0, 1, true, false, false, false},
        {CKyDoc::kEngineStandard, 2, 0, true, true, false, false},
        {CKyDoc::kEnginePathTracer, 0, 0, false, true, true, false},
        {CKyDoc::kEnginePathTracer, 0, 1, false, true, true, true},
        {CKyDoc::kEngineHybrid, 0, 1, false, false, true, true},
        {CKyDoc::kEngineHybrid, 1, 0, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.engine) + " " + std::to_string(c.indirect) + " " + std::to_string(c.fog));
        Fixture f;
        f.doc.SetEngine(c.engine);
        f.doc.SetIndirectLightingOn(c.indirect);
        f.doc.EnableFog(c.fog);
        f.tab.Reset();
        // The casts give the list one element type; the controls have different classes, and a
        // braced list in a for loop cannot deduce a common base.
        for (QWidget* w : {static_cast<QWidget*>(child<QCheckBox>(f.tab, "AutoDaylight")), static_cast<QWidget*>(child<QComboBox>(f.tab, "Indirect")),
                           static_cast<QWidget*>(child<QComboBox>(f.tab, "Ambient")), static_cast<QWidget*>(child<zem::NumberBox>(f.tab, "AmbientMultiplier")),
                           static_cast<QWidget*>(child<QCheckBox>(f.tab, "MonteCarlo")), static_cast<QWidget*>(child<QSpinBox>(f.tab, "LightsPerPass"))})
            EXPECT_EQ(w->isEnabled(), c.standardControls) << w->objectName().toStdString();
        EXPECT_EQ(child<QSpinBox>(f.tab, "indirectBounces")->isEnabled(), c.bounces);
        EXPECT_EQ(child<QCheckBox>(f.tab, "Fog")->isEnabled(), c.fogBox);
        EXPECT_EQ(child<zem::NumberBox>(f.tab, "fogScatter")->isEnabled(), c.fogScatter);
        EXPECT_EQ(child<QPushButton>(f.tab, "MoreFog")->isEnabled(), c.fogScatter);
        // The box shows the stored fog state even when the engine disables it: in the first row it
        // is checked but greyed out.
        EXPECT_EQ(child<QCheckBox>(f.tab, "Fog")->isChecked(), c.fog == 1);
    }
}

// The switch itself goes to the host through EnableFog as well as into the document. Switch and
// density together cause one refresh, and neither makes the lighting leave its built-in preset.
TEST(LightingTab, FogSwitchReachesTheDocumentAndTheHost) {
    Fixture f;
    // The fog controls need an engine other than the standard one, so it is chosen before the tab
    // is filled.
    f.doc.SetEngine(CKyDoc::kEnginePathTracer);
    f.reset();
    ASSERT_FALSE(child<zem::NumberBox>(f.tab, "fogScatter")->isEnabled());
    child<QCheckBox>(f.tab, "Fog")->setChecked(true);
    EXPECT_EQ(f.doc.IsFogEnabled(), 1);
    EXPECT_EQ(firstArg(f.host, "EnableFog"), "1");
    EXPECT_TRUE(child<zem::NumberBox>(f.tab, "fogScatter")->isEnabled());
    child<zem::NumberBox>(f.tab, "fogScatter")->setValue(0.4);
    EXPECT_FLOAT_EQ(f.doc.FogDensity(), 0.4f);
    EXPECT_EQ(f.host.log.count("RefreshDocument"), 1);
    EXPECT_EQ(f.doc.m_LightingPreset, CKyDoc::kPresetExterior);
}

// The list of glow channels is rebuilt when the number of channels changes, but the stored channel
// changes only when the user picks one. A typed name is written when the focus leaves the list.
TEST(LightingTab, GlowChannelListFollowsTheChannelsAndRenames) {
    Fixture f;
    f.doc.SetNumLightingChannels(6);
    f.doc.SetGlowChannel(5);
    f.reset();
    ASSERT_EQ(child<QComboBox>(f.tab, "MaterialGlowChannel")->count(), 6);
    EXPECT_TRUE(child<QComboBox>(f.tab, "MaterialGlowChannel")->isEnabled());
    // The stored channel counts from 0 and the default names from 1, so channel 5 reads "Channel
    // 6".
    EXPECT_EQ(child<QComboBox>(f.tab, "MaterialGlowChannel")->currentText(), "Channel 6");

    child<QSpinBox>(f.tab, "Channels")->setValue(3);
    EXPECT_EQ(f.doc.NumLightingChannels(), 3);
    ASSERT_EQ(child<QComboBox>(f.tab, "MaterialGlowChannel")->count(), 3);
    // Channel 5 no longer exists among three, so the list shows the last one, index 2, while the
    // document keeps its 5.
    EXPECT_EQ(child<QComboBox>(f.tab, "MaterialGlowChannel")->currentText(), "Channel 3");
    EXPECT_EQ(f.doc.GlowChannel(), 5);  // a fill writes nothing

    child<QComboBox>(f.tab, "MaterialGlowChannel")->setCurrentIndex(1);
    EXPECT_EQ(f.doc.GlowChannel(), 1);
    child<QComboBox>(f.tab, "MaterialGlowChannel")->lineEdit()->setText("Lamps");
    // setText does not emit textEdited, which Qt reserves for typing by the user, so the signal is
    // sent by hand to mark the text as edited.
    emit child<QComboBox>(f.tab, "MaterialGlowChannel")->lineEdit()->textEdited("Lamps");
    leave(child<QComboBox>(f.tab, "MaterialGlowChannel"));
    EXPECT_EQ(f.doc.ChannelName(1), u"Lamps");
    EXPECT_EQ(f.host.log.count("ChannelNamesChanged"), 1);
    leave(child<QComboBox>(f.tab, "MaterialGlowChannel"));  // nothing typed since
    EXPECT_EQ(f.host.log.count("ChannelNamesChanged"), 1);

    // With a single channel there is nothing to choose between, so the list is disabled.
    child<QSpinBox>(f.tab, "Channels")->setValue(1);
    EXPECT_FALSE(child<QComboBox>(f.tab, "MaterialGlowChannel")->isEnabled());
}

// A selection made through SelectLight or SelectAllLights comes from the host and must not be sent
// back to it, or the two could keep answering each other. A selection made in the list itself is
// reported.
TEST(LightingTab, LightSelectionEnablesCommandsAndReachesTheHostOnlyFromTheUser) {
    Fixture f;
    f.doc.SetLuminairesOn(1);
    f.reset();
    f.addRow(11, u"A");
    f.addRow(12, u"B");
    f.addRow(13, u"C");
    EXPECT_FALSE(child<QAction>(f.tab, "deleteLight")->isEnabled());
    EXPECT_FALSE(child<QAction>(f.tab, "aimLight")->isEnabled());

    f.tab.SelectLight(12, 1);  // the host selects: no echo
    EXPECT_TRUE(child<QAction>(f.tab, "aimLight")->isEnabled());
    EXPECT_FALSE(f.host.log.called("SelectLights"));

    // Adds row 0 to the row the host selected, giving two selected lights. Deleting works on
    // several, but aiming needs exactly one and is disabled again.
    child<QTreeWidget>(f.tab, "LightList")->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(child<QAction>(f.tab, "deleteLight")->isEnabled());
    EXPECT_FALSE(child<QAction>(f.tab, "aimLight")->isEnabled());
    ASSERT_EQ(f.host.log.count("SelectLights"), 1);
    // The second argument is the number of selected lights, so the row selected earlier by the
    // host is counted too.
    EXPECT_EQ(f.host.log.callsTo("SelectLights").front().args[1], "2");

    f.host.log.clear();
    f.tab.SelectAllLights(0);
    EXPECT_FALSE(child<QAction>(f.tab, "deleteLight")->isEnabled());
    EXPECT_FALSE(f.host.log.called("SelectLights"));
}

// "Delete" asks the host to delete each light but leaves the rows in the list, while "Remove"
// calls RemoveLightInfo and takes the rows out itself: 3 rows less 2 leaves 1. "Cancel" does
// neither.
TEST(LightingTab, RemoveLightDialogRemovesDeletesOrCancels) {
    struct Case {
        const char* button;
        int deletes, removes, rowsLeft;
    } cases[] = {{"Delete", 2, 0, 3}, {"Remove", 0, 2, 1}, {"Cancel", 0, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Fixture f;
        f.doc.SetLuminairesOn(1);
        f.reset();
        f.addRow(21, u"A");
        f.addRow(22, u"B");
        f.addRow(23, u"C");
        child<QTreeWidget>(f.tab, "LightList")->topLevelItem(0)->setSelected(true);
        child<QTreeWidget>(f.tab, "LightList")->topLevelItem(2)->setSelected(true);
        f.host.log.clear();
        QString title;
        // The handler has to be in place before the action is triggered, because the trigger does
        // not return until the dialog has been closed.
        zem::test::whenModal(
            [&](QDialog* dialog) {
                title = dialog->windowTitle();
                zem::test::saveScreenshot(dialog, "DeleteLightForm");
                // The buttons are looked up by object name, so the first field of each case must
                // match the names used in the form.
                dialog->findChild<QPushButton*>(c.button)->click();
            },
            "DeleteLightForm");
        child<QAction>(f.tab, "deleteLight")->trigger();
        EXPECT_EQ(title, "Remove Light");
        EXPECT_EQ(f.host.log.count("DeleteLight"), c.deletes);
        EXPECT_EQ(f.host.log.count("RemoveLightInfo"), c.removes);
        if (c.deletes) {
            // The second deletion must be for id 23, the third row; row 22 between the two was not
            // selected and has to be skipped.
            EXPECT_EQ(f.host.log.callsTo("DeleteLight")[1].args[1], "23");
        }
        EXPECT_EQ(child<QTreeWidget>(f.tab, "LightList")->topLevelItemCount(), c.rowsLeft);
    }
}

TEST(LightingTab, AimTakesTheFirstSelectedLight) {
    Fixture f;
    f.doc.SetLuminairesOn(1);
    f.reset();
    f.addRow(31, u"A");
    f.addRow(32, u"B");
    child<QTreeWidget>(f.tab, "LightList")->topLevelItem(1)->setSelected(true);
    f.host.log.clear();
    // The context menu has an action of its own, and it must lead to the same aiming as the tool
    // button.
    child<QAction>(f.tab, "aimLightMenuItem")->trigger();
    // The light is fetched before it is aimed, and both calls must carry the id of the selected
    // row, not its position in the list.
    EXPECT_EQ(f.host.log.callsTo("GetLight").at(0).args[1], "32");
    EXPECT_EQ(f.host.log.callsTo("AimLight").at(0).args[1], "32");
}

// The three simple lights go straight to the host. A photometric light first needs a file that can
// be read: cancelling or a failed load adds nothing, though a failed load still remembers the
// folder that was tried.
TEST(LightingTab, NewLightsAreHandedToTheHost) {
    QTemporaryDir folder;
    const QString good = folder.filePath("lamp.ies");
    // Its folder is never created, so opening this path must fail.
    const QString bad = folder.filePath("missing/broken.ies");
    {
        // The inner block closes the file before the tab reads it; while it is open, written data
        // may still sit in the buffer.
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("IESNA:LM-63-2002\n[TEST] iso\nTILT=NONE\n1 1000 1 3 1 1 2 0.5 0.6 0.1\n1.0 1.0 42\n"
                   "0 90 180\n0\n79.6 79.6 79.6\n");
    }
    Fixture f;
    f.doc.SetLuminairesOn(1);
    f.reset();
    child<QAction>(f.tab, "omniLight")->trigger();
    child<QAction>(f.tab, "spotLight")->trigger();
    child<QAction>(f.tab, "areaLight")->trigger();
    EXPECT_EQ(f.host.log.count("AddLight"), 3);

    f.host.log.clear();
    // The scripted dialog hands these out one per request, and the empty path stands for a
    // cancelled dialog.
    f.dialogs.paths = {QString(), bad, good};
    child<QAction>(f.tab, "photometricLight")->trigger();  // cancelled
    EXPECT_TRUE(child<LightsPage>(f.tab, "lightsTab")->iesPath.isEmpty());
    child<QAction>(f.tab, "photometricLight")->trigger();  // not loadable
    EXPECT_FALSE(f.host.log.called("AddLight"));
    // Only the folder is kept, not the file name, and it is kept even though the file could not be
    // loaded.
    EXPECT_EQ(child<LightsPage>(f.tab, "lightsTab")->iesPath, folder.filePath("missing"));
    child<QAction>(f.tab, "photometricLight")->trigger();
    EXPECT_EQ(f.host.log.count("AddLight"), 1);
    EXPECT_EQ(child<LightsPage>(f.tab, "lightsTab")->iesPath, folder.path());
    ASSERT_EQ(f.dialogs.count("openFile"), 3);
    EXPECT_EQ(f.dialogs.asked[0].text, QStringLiteral("IES File (*.ies *.IES)"));
}

// The luminaire flag wins over the rest: the second light still has its photometric distribution
// and its 850 flux, yet its row says "Luminaire", leaves the output empty and shows the strength
// with two decimals.
TEST(LightingTab, RowsRefreshedByTheTabNamePhotometryFiles) {
    CKyLight light;
    light.SetName(u"Downlight");
    light.SetDistribution(CKyLight::kPhotometric);
    light.SetFlux(850.0f);
    EXPECT_EQ(tabLighting::LightRowTexts(light), (QStringList{"X", "Downlight", "Photometry File", "850.0Lm", ""}));
    // A plain assignment replaces the whole set of flags, so any set before are gone.
    light.m_Flags = CKyLight::kLuminaire;
    light.m_Strength = 1.5f;
    EXPECT_EQ(tabLighting::LightRowTexts(light), (QStringList{"", "Downlight", "Luminaire", "", "1.50"}));
}

// Four dialogs are answered in turn: two names that belong to fixed entries, an empty one, and at
// last a free one. The saved scheme is then listed again, selected and loaded, and finally
// removed.
TEST(LightingTab, StorePresetAsksUntilANameIsGivenThenAppliesIt) {
    Fixture f;
    f.host.schemes = {"Evening"};
    f.reset();
    f.host.log.setAnswer("SaveLightingScheme", 1);
    f.host.log.setAnswer("LoadLightingScheme", 1);
    int shown = 0;
    QStringList offered;
    // A std::function is used so that the handler can name itself and wait for the next dialog,
    // which a lambda held in auto cannot do.
    std::function<void(QDialog*)> answer = [&](QDialog* dialog) {
        auto* form = qobject_cast<NameForm*>(dialog);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), "Preset Name");
        ++shown;
        if (shown == 1) {
            for (int i = 0; i < form->comboBox1->count(); ++i) offered << form->comboBox1->itemText(i);
            EXPECT_EQ(form->Name(), QString()) << "the box starts empty, not with an entry's name";
            form->comboBox1->setEditText("<Custom>");
            // Armed again before OK is clicked below, since the next dialog opens only after this
            // one has closed.
            zem::test::whenModal(answer, "NameForm");
        } else if (shown == 2) {
            // The leading space and the small letter must not get past the check against "Studio".
            form->comboBox1->setEditText(" studio");
            zem::test::whenModal(answer, "NameForm");
        } else if (shown == 3) {
            // An empty name is asked for again without a message, which is why three refusals give
            // only two messages below.
            form->comboBox1->setEditText(QString());
            zem::test::whenModal(answer, "NameForm");
        } else {
            form->comboBox1->setEditText("Night");
            zem::test::saveScreenshot(form, "NameForm");
        }
        form->OK->click();
    };
    zem::test::whenModal(answer, "NameForm");
    // The recording host does not store anything, so the new name is added here for the listing
    // that follows the save.
    f.host.schemes << "Night";
    child<QAction>(f.tab, "storePreset")->trigger();
    EXPECT_EQ(shown, 4);
    // The box offers the custom entry and the stored schemes, but not the four built-in presets.
    EXPECT_EQ(offered, (QStringList{"<Custom>", "Evening"}));
    // The names of the list's own entries are refused with a word, and the dialog asks again.
    EXPECT_EQ(f.dialogs.count("message"), 2);
    EXPECT_EQ(f.host.log.count("SaveLightingScheme"), 1);
    EXPECT_EQ(firstArg(f.host, "SaveLightingScheme"), "Night");
    EXPECT_EQ(f.host.log.count("ListLightingSchemes"), 1);
    EXPECT_EQ(child<QComboBox>(f.tab, "lightingPreset")->currentText(), "Night");
    EXPECT_EQ(firstArg(f.host, "LoadLightingScheme"), "Night");
    EXPECT_EQ(f.presetName(), "Night");
    EXPECT_TRUE(child<QAction>(f.tab, "removePreset")->isEnabled());

    // Removing it: the host forgets it and the lighting becomes custom.
    f.host.log.clear();
    child<QAction>(f.tab, "removePreset")->trigger();
    EXPECT_EQ(firstArg(f.host, "DeleteLightingScheme"), "Night");
    // The five fixed entries and "Evening" make 6. The host's list still holds "Night", so the tab
    // must have taken the entry out itself and not listed the schemes anew.
    EXPECT_EQ(child<QComboBox>(f.tab, "lightingPreset")->count(), 6);
    EXPECT_EQ(child<QComboBox>(f.tab, "lightingPreset")->currentIndex(), tabLighting::CustomEntry);
    EXPECT_EQ(f.presetName(), "");
    EXPECT_FALSE(child<QAction>(f.tab, "removePreset")->isEnabled());
}

// Cancelling never reaches the host. Confirming asks it once, but its answer 0 must stop the tab
// before it lists the schemes again or selects the name.
TEST(LightingTab, StorePresetCancelledOrRefusedChangesNothing) {
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        Fixture f;
        f.reset();
        f.host.log.setAnswer("SaveLightingScheme", 0);  // the host cannot store it
        zem::test::whenModal(
            [&](QDialog* dialog) {
                auto* form = qobject_cast<NameForm*>(dialog);
                form->comboBox1->setEditText("Night");
                if (confirm) form->OK->click();
                else form->reject();
            },
            "NameForm");
        child<QAction>(f.tab, "storePreset")->trigger();
        EXPECT_EQ(f.host.log.count("SaveLightingScheme"), confirm ? 1 : 0);
        EXPECT_FALSE(f.host.log.called("ListLightingSchemes"));
        EXPECT_EQ(f.presetName(), "");
        // A new document starts with the Exterior preset, and that must still be in force.
        EXPECT_EQ(f.doc.m_LightingPreset, CKyDoc::kPresetExterior);
        EXPECT_EQ(child<QComboBox>(f.tab, "lightingPreset")->currentIndex(), tabLighting::ExteriorEntry);
    }
}

// Saves a scheme, changes the document and loads the file again, then tries a file that cannot be
// parsed and a folder that cannot be written. The two failures must each give one message and
// leave the document or the old file as it was.
TEST(LightingTab, SchemeFilesRoundTripAndABrokenFileChangesNothing) {
    QTemporaryDir folder;
    const QString path = folder.filePath("evening.ZemLighting");
    Fixture f;
    f.doc.SetAmbientMultiplier(4.5f);
    f.doc.SetNumLightingChannels(3);
    f.reset();
    f.dialogs.paths = {path};
    child<QAction>(f.tab, "saveLightingScheme")->trigger();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(f.tab.saveLightingSchemePath, folder.path());
    EXPECT_EQ(f.dialogs.asked.back().kind, "saveFile");

    const KyLightingSettings saved = f.doc.LightingSettings();
    // Both values are moved away from the saved ones, so equality after loading can only come from
    // the file.
    f.doc.SetAmbientMultiplier(1.0f);
    f.doc.SetNumLightingChannels(1);
    f.dialogs.paths = {path};
    child<QAction>(f.tab, "openLightingScheme")->trigger();
    EXPECT_TRUE(f.doc.LightingSettings() == saved);
    EXPECT_EQ(child<QSpinBox>(f.tab, "Channels")->value(), 3);
    EXPECT_EQ(f.tab.openLightingSchemePath, folder.path());

    const QString broken = folder.filePath("broken.ZemLighting");
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The text breaks off inside an element, so it is not well-formed XML and has to be
        // refused as a whole.
        file.write("<ZemLighting version=\"1\"><Sources sunOn=\"7\"");
    }
    f.host.log.clear();
    f.dialogs.paths = {broken};
    child<QAction>(f.tab, "openLightingScheme")->trigger();
    EXPECT_TRUE(f.doc.LightingSettings() == saved);
    // A refused file must not cause a redraw, since nothing in the document has changed.
    EXPECT_FALSE(f.host.log.called("RefreshDocument"));
    ASSERT_EQ(f.dialogs.count("message"), 1);
    EXPECT_EQ(f.dialogs.asked.back().title, "Lighting Scheme Not Opened");

    // A folder that cannot be written: refused with a message, the old file kept.
    const QByteArray before = [&] {
        // Reads the file's bytes through a local QFile, which is closed again when the lambda
        // returns, before the next save is tried.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // Makes the document differ from the saved file, so a write to the old path by mistake would
    // change its bytes.
    f.doc.SetAmbientMultiplier(9.0f);
    f.dialogs.paths = {folder.filePath("missing/other.ZemLighting")};
    child<QAction>(f.tab, "saveLightingScheme")->trigger();
    // The count runs on from the failed opening above: one message then and one now.
    ASSERT_EQ(f.dialogs.count("message"), 2);
    EXPECT_EQ(f.dialogs.asked.back().title, "Lighting Scheme Not Saved");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// A name typed without an extension gets ".ZemLighting" added, and no file may appear under the
// bare name.
TEST(LightingTab, ASchemeNamedWithoutExtensionIsSavedAsASchemeFile) {
    QTemporaryDir folder;
    Fixture f;
    f.reset();
    f.dialogs.paths = {folder.filePath("night")};
    child<QAction>(f.tab, "saveLightingScheme")->trigger();
    EXPECT_FALSE(QFile::exists(folder.filePath("night")));
    EXPECT_TRUE(QFile::exists(folder.filePath("night.ZemLighting")));
    // The filter text must hold a single bracketed pattern, not one bracket directly after
    // another.
    EXPECT_FALSE(f.dialogs.asked.back().filterText.contains(QStringLiteral(") (")));
}

TEST(LightingTab, ScreenshotOfEveryPage) {
    Fixture f;
    f.doc.SetSunOn(1);
    f.doc.SetSkyOn(1);
    f.doc.SetSkyType(3);
    f.doc.SetLuminairesOn(1);
    f.doc.SetCustomVisibleSkyOn(1);
    f.doc.SetBackgroundColorType(2, 0);
    f.host.schemes = {"Evening"};
    f.tab.resize(300, 760);
    f.tab.show();
    f.tab.Reset();
    f.addRow(1, u"Pendant");
    f.addRow(2, u"Spot 1");
    // Sun, a sky of type 3 and the lights each bring a page, which with the two permanent ones
    // makes five.
    EXPECT_EQ(f.pages().size(), 5);
    for (int i = 0; i < child<QTabWidget>(f.tab, "lightsTabControl")->count(); ++i) {
        child<QTabWidget>(f.tab, "lightsTabControl")->setCurrentIndex(i);
        // The page's object name becomes part of the picture's name, so each page gets its own
        // picture.
        zem::test::saveScreenshot(&f.tab, "tabLighting-" + child<QTabWidget>(f.tab, "lightsTabControl")->widget(i)->objectName());
    }
}

// Filling the tab twice must reuse the same sun form. A second one would leave two forms editing
// the same document.
TEST(LightingTab, TheSunFormIsMadeOnceAndRefilledWithThePage) {
    Fixture f;
    f.host.schemes = {"Evening"};
    f.host.log.setAnswer("LoadLightingScheme", 1);
    f.doc.SetSunOn(1);
    f.doc.m_LightingPreset = CKyDoc::kPresetCustom;
    f.doc.SetLightingPresetName(u"Evening");
    f.tab.Reset();
    auto* sun = child<QWidget>(f.tab, "sunTab")->findChild<SunForm2*>();
    ASSERT_NE(sun, nullptr);
    // Searching the whole tab finds the same form, so it sits in the sun page and nowhere else.
    EXPECT_EQ(sun, f.tab.findChild<SunForm2*>());
    EXPECT_EQ(sun->m_pHost, &f.host);
    f.tab.Reset();
    EXPECT_EQ(child<QWidget>(f.tab, "sunTab")->findChildren<SunForm2*>().size(), 1);
    EXPECT_EQ(f.tab.findChild<SunForm2*>(), sun);
    // The scheme must still be selected after two fills, so that the later move to the custom
    // entry is due to the sun change alone.
    EXPECT_EQ(child<QComboBox>(f.tab, "lightingPreset")->currentIndex(), 5);
    // A change in the sun form: the stored scheme no longer describes the lighting.
    emit sun->SunChanged(sun);
    EXPECT_EQ(child<QComboBox>(f.tab, "lightingPreset")->currentIndex(), tabLighting::CustomEntry);
    EXPECT_EQ(f.presetName(), "");
}

// The lights are fetched from the host for editing, one call per selected row, and written back
// only when the dialog is accepted.
TEST(LightingTab, PropertiesEditTheSelectedLightsAndWriteThemBackOnOk) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        Fixture f;
        f.doc.SetLuminairesOn(1);
        f.reset();
        f.addRow(41, u"A");
        f.addRow(42, u"B");
        f.addRow(43, u"C");
        // Rows 0 and 2 are selected with a gap between them, so a mix-up of row positions and
        // light ids would show.
        child<QTreeWidget>(f.tab, "LightList")->topLevelItem(0)->setSelected(true);
        child<QTreeWidget>(f.tab, "LightList")->topLevelItem(2)->setSelected(true);
        EXPECT_TRUE(child<QAction>(f.tab, "lightProperties")->isEnabled());
        f.host.log.clear();
        int edited = 0;
        zem::test::whenModal(
            [&](QDialog* dialog) {
                auto* form = qobject_cast<LightPropsForm*>(dialog);
                ASSERT_NE(form, nullptr);
                // Copied out while the dialog is open, as the form may no longer exist once the
                // trigger returns.
                edited = form->m_nLights;
                EXPECT_EQ(form->m_pHost, &f.host);
                if (ok) form->accept();
                else form->reject();
            },
            "LightPropsForm");
        child<QAction>(f.tab, "propertiesMenuItem")->trigger();
        EXPECT_EQ(edited, 2);
        ASSERT_EQ(f.host.log.count("GetLight"), 2);
        EXPECT_EQ(f.host.log.callsTo("GetLight")[1].args[1], "43");
        EXPECT_EQ(f.host.log.count("SetLight"), ok ? 2 : 0);
        // Rows written back show the light as this tab formats it; the untouched row stays.
        EXPECT_EQ(child<QTreeWidget>(f.tab, "LightList")->topLevelItem(0)->text(tabLighting::PatternColumn), ok ? "Omnidirectional" : "Spot");
        EXPECT_EQ(child<QTreeWidget>(f.tab, "LightList")->topLevelItem(1)->text(tabLighting::PatternColumn), "Spot");
    }
}

// The dialog opens with the document's values and works on its own controls. OK writes them in one
// go with a single refresh; rejecting it leaves the document as it was.
TEST(LightingTab, MoreFogEditsEveryFogValueOnOkOnly) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        Fixture f;
        // The button is enabled only with an engine other than the standard one and with fog
        // switched on, so both are set first.
        f.doc.SetEngine(CKyDoc::kEngineHybrid);
        f.doc.EnableFog(1);
        f.doc.SetFogDensity(0.2f);
        f.doc.SetFogAbsorption(0.1f);
        f.doc.SetFogColor(0.5f, 0.25f, 1.0f);
        f.reset();
        ASSERT_TRUE(child<QPushButton>(f.tab, "MoreFog")->isEnabled());
        QString shownScatter;
        zem::test::whenModal(
            [&](QDialog* dialog) {
                auto* fog = qobject_cast<FogForm*>(dialog);
                ASSERT_NE(fog, nullptr);
                shownScatter = fog->fogScatter->displayText();
                fog->fogScatter->setValue(0.6);
                fog->FogAbsorption->setValue(0.3);
                fog->FogDirection->setValue(-0.5);
                if (ok) fog->accept();
                else fog->reject();
            },
            "FogForm");
        child<QPushButton>(f.tab, "MoreFog")->click();
        EXPECT_EQ(shownScatter, "0.200");
        EXPECT_FLOAT_EQ(f.doc.FogDensity(), ok ? 0.6f : 0.2f);
        EXPECT_FLOAT_EQ(f.doc.FogAbsorption(), ok ? 0.3f : 0.1f);
        EXPECT_FLOAT_EQ(f.doc.FogScatterDirection(), ok ? -0.5f : 0.0f);
        // The scatter box on the page shows the same value as the dialog, so it has to be refilled
        // after OK.
        EXPECT_EQ(child<zem::NumberBox>(f.tab, "fogScatter")->displayText(), ok ? "0.600" : "0.200");
        float rgb[3];
        f.doc.FogColor(rgb);
        // The colour was not edited, yet OK writes it back rounded to bytes: 0.25 * 255 = 63.75 is
        // shown as 64 and returns as 64 / 255, about 0.251.
        EXPECT_NEAR(rgb[1], ok ? 64.0f / 255.0f : 0.25f, 1e-6);  // shown as bytes, written back from them
        EXPECT_EQ(f.host.log.count("RefreshDocument"), ok ? 1 : 0);
    }
}

// Each list must report opening with 1 and closing with 0, once each and in that order, so that
// the host can pair the two.
TEST(LightingTab, DropDownListsTellTheHostWhenTheyOpenAndClose) {
    Fixture f;
    f.doc.SetCustomVisibleSkyOn(1);
    f.tab.resize(300, 760);
    f.tab.show();
    f.reset();
    for (const char* name : {"lightingPreset", "bgType", "bgChannel", "SkyLight", "SunLight", "ArtificialLights",
                             "Indirect", "Ambient", "Engine"}) {
        auto* list = child<zem::DropDownList>(f.tab, name);
        SCOPED_TRACE(list->objectName().toStdString());
        // Cleared for each list, so that exactly two calls are expected whatever the lists before
        // it reported.
        f.host.log.clear();
        list->showPopup();
        list->hidePopup();
        const auto calls = f.host.log.callsTo("SetDropDownOpen");
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].args[0], "1");
        EXPECT_EQ(calls[1].args[0], "0");
    }
}

// Renaming a channel in the document does not by itself change the lists; the call below refreshes
// them. The new texts must appear both in the glow list and in the HDR sky form, and the chosen
// channel must stay the same.
TEST(LightingTab, ChannelNamesReportedByTheHostRefreshTheLists) {
    Fixture f;
    f.doc.SetNumLightingChannels(3);
    f.doc.SetGlowChannel(2);
    f.doc.SetSkyOn(1);
    f.doc.SetSkyType(2);
    f.reset();
    ASSERT_NE(f.tab.findChild<HdrSkyForm*>(), nullptr);
    f.doc.SetChannelName(2, u"Neon");
    f.doc.SetChannelName(0, u"Daylight");
    f.tab.tabLighting_InitChannels();
    EXPECT_EQ(child<QComboBox>(f.tab, "MaterialGlowChannel")->currentText(), "Neon");
    EXPECT_EQ(f.tab.findChild<HdrSkyForm*>()->Channel->itemText(0), "Daylight");
    EXPECT_EQ(f.doc.GlowChannel(), 2);
}

TEST(LightingTab, AtMostTheFirst2048SelectedLightsAreEdited) {
    Fixture f;
    f.doc.SetLuminairesOn(1);
    f.reset();
    // Two rows more than the limit, with ids that rise with the row, so the last id edited shows
    // where the cut was made.
    for (int i = 0; i < tabLighting::kMaxEditedLights + 2; ++i) f.addRow(1000 + i, u"L");
    f.tab.SelectAllLights(1);
    f.host.log.clear();
    int edited = 0;
    zem::test::whenModal(
        [&](QDialog* dialog) {
            edited = qobject_cast<LightPropsForm*>(dialog)->m_nLights;
            dialog->accept();
        },
        "LightPropsForm");
    child<QAction>(f.tab, "lightProperties")->trigger();
    EXPECT_EQ(edited, tabLighting::kMaxEditedLights);
    EXPECT_EQ(f.host.log.count("GetLight"), tabLighting::kMaxEditedLights);
    EXPECT_EQ(f.host.log.count("SetLight"), tabLighting::kMaxEditedLights);
    // Rows are taken from the top: with a limit of 2048 the last id written is 1000 + 2048 - 1 =
    // 3047, and the final two rows, 3048 and 3049, are left out.
    EXPECT_EQ(f.host.log.callsTo("SetLight").back().args[1], std::to_string(1000 + tabLighting::kMaxEditedLights - 1));
}
