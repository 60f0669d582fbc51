// The rows the control panel adds to the lights list for the host, and the operations on them.
#include "support/FindChild.h"
#include "support/RecordingHost.h"

#include "host/CControlPanelDlg.h"
#include "host/FormPtr.h"
#include "lighting/tab/LightsPage.h"
#include "lighting/tabLighting.h"
#include "shell/ControlPanelForm.h"

#include <kyobjects/CKyLight.h>

#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using zem::test::child;

// Drives the lights list through the calls a host makes on CControlPanelDlg and checks the
// resulting rows of the tree widget. Each test makes its own panel with a recording host, adds
// lights under ids the host chooses, and finds them again by those ids while the list is read by
// row number. The tests thus keep the two numberings apart, since removing a row shifts the rows
// below it but leaves their ids alone.
struct Panel {
    zem::test::RecordingHost host;
    QWidget owner;
    CControlPanelDlg bridge;
    ControlPanelForm* form = nullptr;

    // The order matters: the host is set before the panel is created, and the form can be fetched
    // only afterwards. The closing UpdateLights leaves an empty list with its columns in place.
    Panel() {
        bridge.m_pHost = &host;
        bridge.CreateControlPanel(&owner);
        form = bridge.m_pPanel->form();
        bridge.UpdateLights();
    }
    QTreeWidget* list() const { return child<QTreeWidget>(*form->pTabLighting, "LightList"); }
    // Reads the five columns: on mark, name, kind, flux and strength. The row must exist, because
    // topLevelItem() returns null for one out of range; callers check the count first.
    QStringList texts(int row) const {
        QStringList t;
        for (int c = 0; c < 5; ++c) t << list()->topLevelItem(row)->text(c);
        return t;
    }
};

CKyLight light(const char16_t* name, int flags, int distribution, float flux,
               float strength = 1.0f) {
    CKyLight l;
    l.SetName(name);
    l.m_Flags = flags;
    l.SetDistribution(distribution);
    l.SetFlux(flux);
    l.m_Strength = strength;
    return l;
}

struct RowCase {
    const char* what;
    CKyLight light;
    QStringList texts;
};

}  // namespace

TEST(LightRows, TextsOfEveryKindOfLight) {
    // The luminaire flag outweighs the distribution: the first light is a spot too, yet shows
    // "Luminaire", no flux, and its strength, which the other kinds leave blank. The watts flag
    // changes only how flux is shown, so 1020 appears as "60.0W", 17 lumens to the watt.
    const RowCase cases[] = {
        {"luminaire",
         light(u"Pendant", CKyLight::kOn | CKyLight::kLuminaire, CKyLight::kSpot, 900, 0.75f),
         {"X", "Pendant", "Luminaire", "", "0.75"}},
        {"spot in lumens",
         light(u"Spot 1", CKyLight::kOn, CKyLight::kSpot, 1250.4f),
         {"X", "Spot 1", "Spot", "1250.4Lm", ""}},
        {"spot in watts, off",
         light(u"Lamp", CKyLight::kIncandescentWatts, CKyLight::kSpot, 1020),
         {"", "Lamp", "Spot", "60.0W", ""}},
        {"diffuse",
         light(u"Panel", CKyLight::kOn, CKyLight::kDiffuse, 3400),
         {"X", "Panel", "Diffuse", "3400.0Lm", ""}},
        {"photometric",
         light(u"IES", CKyLight::kOn, CKyLight::kPhotometric, 800),
         {"X", "IES", "Goniometry File", "800.0Lm", ""}},
        {"omni",
         light(u"Bulb", CKyLight::kOn, CKyLight::kOmni, 1700),
         {"X", "Bulb", "Omnidirectional", "1700.0Lm", ""}},
    };
    // One panel serves all cases, so rows pile up and each light must be appended at the end; the
    // third case lands in row 2 with id 102.
    Panel p;
    int row = 0;
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.what);
        p.bridge.AddLight(&c.light, 100 + row);
        ASSERT_EQ(p.list()->topLevelItemCount(), row + 1);
        EXPECT_EQ(p.texts(row), c.texts);
        EXPECT_EQ(tabLighting::RowId(p.list()->topLevelItem(row)), 100 + row);
        ++row;
    }
}

TEST(LightRows, RemoveAndSelectByHostId) {
    Panel p;
    const CKyLight a = light(u"A", CKyLight::kOn, CKyLight::kOmni, 100);
    const CKyLight b = light(u"B", CKyLight::kOn, CKyLight::kOmni, 200);
    p.bridge.AddLight(&a, 7);
    p.bridge.AddLight(&b, 9);
    // The first argument is the host's id, not a row: 9 belongs to the light in row 1.
    p.bridge.SelectLight(9, 1);
    EXPECT_FALSE(p.list()->topLevelItem(0)->isSelected());
    EXPECT_TRUE(p.list()->topLevelItem(1)->isSelected());
    p.bridge.SelectAllLights(1);
    EXPECT_TRUE(p.list()->topLevelItem(0)->isSelected());
    p.bridge.SelectAllLights(0);
    EXPECT_TRUE(p.list()->selectedItems().isEmpty());
    // The flag must be back at 0 once the selection calls are through.
    EXPECT_EQ(child<LightsPage>(*p.form->pTabLighting, "lightsTab")->m_bNoPick, 0);
    p.bridge.RemoveLight(7);
    ASSERT_EQ(p.list()->topLevelItemCount(), 1);
    // Removing id 7 moves B up to row 0, though its id is still 9.
    EXPECT_EQ(p.list()->topLevelItem(0)->text(1), "B");
    p.bridge.RemoveLight(42);  // unknown: nothing changes
    EXPECT_EQ(p.list()->topLevelItemCount(), 1);
}

TEST(LightRows, UpdateLightsEmptiesTheListAndAsksTheHost) {
    Panel p;
    const CKyLight a = light(u"A", CKyLight::kOn, CKyLight::kOmni, 100);
    p.bridge.AddLight(&a, 1);
    // The constructor already called UpdateLights; without clearing the log the count below would
    // include that request.
    p.host.log.clear();
    p.bridge.UpdateLights();
    // The recording host adds no lights in reply, so the list stays empty, while its columns and
    // header survive the emptying.
    EXPECT_EQ(p.list()->topLevelItemCount(), 0);
    EXPECT_EQ(p.list()->columnCount(), 5);
    EXPECT_EQ(p.list()->headerItem()->text(1), "Name");
    EXPECT_EQ(p.host.log.count("ListLights"), 1);
}
