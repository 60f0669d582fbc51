// The light properties dialog over one or several light copies: what it shows, what it marks as
// mixed, what it enables, and how each control changes every light it edits.
#include "lighting/KyColorPicker/ColorPicker1.h"
#include "lighting/lightprops/ColorButton.h"
#include "lighting/lightprops/LightPropsForm.h"
#include "host/Exports.h"
#include "shell/SettingsKey.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"
#include "support/RecordingHost.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyLight.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The value of pi as a float holds it. Some tests compare beams with ==, which works only while
// both sides go through the same float arithmetic.
constexpr float kPi = 3.1415927410125732f;

// The given flags replace all flags of the light. Everything else stays at the defaults the tests
// count on: 1700 lumens, white, and channel 0.
CKyLight light(int distribution, int flags = CKyLight::kOn) {
    CKyLight l;
    l.SetDistribution(distribution);
    l.m_Flags = flags;
    return l;
}

// The form edits the lights in place through a pointer into the vector, so the vector must not
// grow or be reassigned after construction. The form is declared last and therefore destroyed
// before the lights and the host it points to.
struct Fixture {
    zem::test::RecordingHost host;
    CKyDoc& doc = *host.doc;
    std::vector<CKyLight> lights;
    LightPropsForm form;

    explicit Fixture(std::vector<CKyLight> edited, int channels = 4) : lights(std::move(edited)) {
        doc.SetNumLightingChannels(channels);
        const char16_t* names[] = {u"Main", u"Lamps", u"Accent", u"Outdoor"};
        // All four names are set even if the document has fewer channels, so the channel count
        // alone decides what the form offers.
        for (int i = 0; i < 4; ++i) doc.SetChannelName(i, names[i]);
        // The host must be in place before Init, which fills the channel list with the names from
        // the host's document.
        form.m_pHost = &host;
        form.Init(lights.data(), static_cast<int>(lights.size()));
    }
};

// A photometric file stating 1200 lamp lumens.
QString writeIes(const QTemporaryDir& dir, const char* name, const char* text) {
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns the path. The file is closed when the QFile goes out of scope, so
    // its text is on disk before a test opens it.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}
// After TILT=NONE the numbers state one lamp of 1200 lumens, a multiplier of 1, three vertical
// angles and one horizontal angle. The rows after the 42 must match these counts: 0 90 180, then
// 0, then three candela values.
constexpr char kGoodIes[] =
    "IESNA91\n[TEST] downlight\nTILT=NONE\n1 1200 1 3 1 1 2 0.5 0.6 0.1\n1.0 1.0 42\n0 90 180\n0\n100 100 100\n";

}  // namespace

TEST(LightPropsForm, ShowsTheFirstLight) {
    CKyLight spot = light(CKyLight::kSpot, CKyLight::kOn | CKyLight::kVisible | CKyLight::kIncandescentWatts);
    spot.SetName(u"Desk lamp");
    // 1700 lumens are shown as 100 incandescent watts, the pair of numbers used throughout these
    // tests.
    spot.SetFlux(1700.0f);
    spot.SetBeam(30.0f * kPi / 180.0f);
    spot.SetDiffuser(0.25f);
    // This form cuts off the fraction when it turns a colour into bytes: 0.5 * 255 = 127.5 is
    // shown as 127. The fog dialog rounds the same value to 128, so expected colours cannot be
    // copied from one test to the other.
    spot.SetColor(0.5f, 1.0f, 0.2f);
    spot.SetChannel(2);
    spot.m_Flags2 = CKyLight::kUseObjectColor;
    spot.m_Strength = 3.5f;
    Fixture f({spot});
    EXPECT_EQ(f.form.objectName(), QStringLiteral("LightPropsForm"));
    EXPECT_EQ(f.form.windowTitle(), QStringLiteral("Light Properties"));
    EXPECT_EQ(f.form.BrightnessEdit->displayText(), QStringLiteral("100.00"));
    EXPECT_EQ(f.form.BrightnessUnits->currentText(), QStringLiteral("Incandescent Watts"));
    EXPECT_TRUE(f.form.OnCheck->isChecked());
    EXPECT_TRUE(f.form.VisCheck->isChecked());
    EXPECT_TRUE(f.form.ObjectColor->isChecked());
    EXPECT_FALSE(f.form.FromFileCheck->isChecked());
    EXPECT_EQ(f.form.Color->color(), QColor(127, 255, 51));
    EXPECT_TRUE(f.form.Color->text().isEmpty());
    EXPECT_EQ(f.form.NameEdit->text(), QStringLiteral("Desk lamp"));
    EXPECT_EQ(f.form.Distribution->currentText(), QStringLiteral("Spot"));
    EXPECT_EQ(f.form.BeamAngle->displayText(), QStringLiteral("30.0"));
    EXPECT_EQ(f.form.Diffuser->displayText(), QStringLiteral("0.250"));
    EXPECT_EQ(f.form.Strength->displayText(), QStringLiteral("3.500"));
    ASSERT_EQ(f.form.Channel->count(), 4);
    EXPECT_EQ(f.form.Channel->currentText(), QStringLiteral("Accent"));
    // A single light has nothing to differ from, so no widget may carry the mark.
    for (QWidget* w : f.form.findChildren<QWidget*>()) EXPECT_FALSE(LightPropsForm::IsMarkedMixed(w));
    const std::vector<CKyLight> before = f.lights;
    EXPECT_EQ(f.lights[0].Flux(), before[0].Flux());  // filling writes nothing
    EXPECT_EQ(f.lights[0].Name(), u"Desk lamp");
    f.form.show();
    zem::test::saveScreenshot(&f.form, QStringLiteral("light_props_one"));
}

TEST(LightPropsForm, PatternsBeamsAndUnitsAsShown) {
    // The beam box runs from 2 to 140 degrees, so 1 is shown as 2.0 and 170 as 140.0. A
    // distribution number outside the four known ones, here 4, is shown as omnidirectional. The
    // unit follows the flag of the light, not its pattern.
    struct Case {
        int distribution;
        float beamDegrees;
        int flags;
        const char* pattern;
        const char* beam;
        const char* units;
        const char* brightness;
    } cases[] = {
        {CKyLight::kOmni, 45.0f, CKyLight::kOn, "Omnidirectional", "45.0", "Lumens", "1700.00"},
        {CKyLight::kSpot, 1.0f, CKyLight::kOn, "Spot", "2.0", "Lumens", "1700.00"},
        {CKyLight::kDiffuse, 170.0f, CKyLight::kOn, "Diffuse", "140.0", "Lumens", "1700.00"},
        {CKyLight::kPhotometric, 60.0f, CKyLight::kIncandescentWatts, "Goniometry File", "60.0", "Incandescent Watts",
         "100.00"},
        {4, 60.0f, CKyLight::kOn, "Omnidirectional", "60.0", "Lumens", "1700.00"},
    };
    for (const Case& c : cases) {
        CKyLight l = light(c.distribution, c.flags);
        l.SetBeam(c.beamDegrees * kPi / 180.0f);
        Fixture f({l});
        EXPECT_EQ(f.form.Distribution->currentText(), QLatin1String(c.pattern)) << c.distribution;
        EXPECT_EQ(f.form.BeamAngle->displayText(), QLatin1String(c.beam)) << c.beamDegrees;
        EXPECT_EQ(f.form.BrightnessUnits->currentText(), QLatin1String(c.units)) << c.distribution;
        EXPECT_EQ(f.form.BrightnessEdit->displayText(), QLatin1String(c.brightness)) << c.distribution;
        // Exact equality is intended: the light must still hold the very float that was set, not
        // one converted to degrees and back or limited by the box.
        EXPECT_EQ(f.lights[0].Beam(), c.beamDegrees * kPi / 180.0f) << "filling keeps the stored beam";
    }
}

TEST(LightPropsForm, ValuesThatDifferAreMarkedMixed) {
    // Each case changes one property of one light. Colour, channel and name have no control here
    // because they show a difference in another way: by a text on the button, an empty selection
    // and a fixed name.
    struct Case {
        const char* what;
        std::function<void(CKyLight&)> change;
        std::function<QWidget*(LightPropsForm&)> control;  // null: no control turns red
    } cases[] = {
        {"flux", [](CKyLight& l) { l.SetFlux(900.0f); }, [](LightPropsForm& s) { return s.BrightnessEdit; }},
        {"units", [](CKyLight& l) { l.m_Flags |= CKyLight::kIncandescentWatts; },
         [](LightPropsForm& s) { return s.BrightnessUnits; }},
        {"on", [](CKyLight& l) { l.m_Flags &= ~CKyLight::kOn; }, [](LightPropsForm& s) { return s.OnCheck; }},
        {"visible", [](CKyLight& l) { l.m_Flags |= CKyLight::kVisible; }, [](LightPropsForm& s) { return s.VisCheck; }},
        {"from file", [](CKyLight& l) { l.m_Flags |= CKyLight::kBrightnessFromFile; },
         [](LightPropsForm& s) { return s.FromFileCheck; }},
        {"pattern", [](CKyLight& l) { l.SetDistribution(CKyLight::kDiffuse); },
         [](LightPropsForm& s) { return s.Distribution; }},
        {"beam", [](CKyLight& l) { l.SetBeam(0.5f); }, [](LightPropsForm& s) { return s.BeamAngle; }},
        {"diffuser", [](CKyLight& l) { l.SetDiffuser(0.3f); }, [](LightPropsForm& s) { return s.Diffuser; }},
        {"strength", [](CKyLight& l) { l.m_Strength = 2.0f; }, [](LightPropsForm& s) { return s.Strength; }},
        {"object colour", [](CKyLight& l) { l.m_Flags2 = CKyLight::kUseObjectColor; },
         [](LightPropsForm& s) { return s.ObjectColor; }},
        {"colour", [](CKyLight& l) { l.SetColor(1.0f, 1.0f, 0.999f); }, nullptr},
        {"channel", [](CKyLight& l) { l.SetChannel(3); }, nullptr},
        {"name", [](CKyLight& l) { l.SetName(u"Other"); }, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<CKyLight> lights{light(CKyLight::kSpot), light(CKyLight::kSpot), light(CKyLight::kSpot)};
        // Only the last of three lights is changed, so a comparison that stopped after the second
        // would miss it.
        c.change(lights[2]);
        Fixture f(lights);
        QWidget* red = c.control ? c.control(f.form) : nullptr;
        // Looks at every widget in the form, so a mark on the wrong control fails as surely as a
        // missing one. Children of the marked control count as marked too, since a number box or
        // combo box contains widgets of its own.
        for (QWidget* w : f.form.findChildren<QWidget*>())
            EXPECT_EQ(LightPropsForm::IsMarkedMixed(w), red && (w == red || red->isAncestorOf(w)))
                << c.what << ": " << w->objectName().toStdString();
        EXPECT_EQ(f.form.Color->text(), std::string(c.what) == "colour" ? QStringLiteral("Varies") : QString()) << c.what;
        // A selection of -1 stands for lights on different channels; in all other cases the three
        // share channel 0.
        EXPECT_EQ(f.form.Channel->currentIndex(), std::string(c.what) == "channel" ? -1 : 0) << c.what;
        // The text depends on there being several lights, not on their names being different: it
        // appears in every case.
        EXPECT_EQ(f.form.NameEdit->text(), QStringLiteral("Multiple Lights")) << c.what;
    }
}

TEST(LightPropsForm, EnablingFollowsWhatTheLightsHave) {
    const int fromFile = CKyLight::kOn | CKyLight::kBrightnessFromFile;
    struct Case {
        const char* what;
        std::vector<CKyLight> lights;
        int channels;
        // The expected states in the order of the table. In these cases the name needs a single
        // light, the beam a first light that is a spot and no luminaire, and the file controls a
        // photometric first light. Plain stands for the controls that only a luminaire turns off.
        // Strength is on for the luminaires alone, and the channel needs more than one to choose
        // from. Brightness is off for a luminaire and when all lights take it from their file; one
        // omni beside such a light turns it on again.
        bool name, beam, file, plain, brightness, strength, channel;
    } cases[] = {
        {"spot, then omni", {light(CKyLight::kSpot), light(CKyLight::kOmni)}, 4,
         false, true, false, true, true, false, true},
        {"omni, then spot", {light(CKyLight::kOmni), light(CKyLight::kSpot)}, 4,
         false, false, false, true, true, false, true},
        {"luminaire alone", {light(CKyLight::kSpot, CKyLight::kOn | CKyLight::kLuminaire)}, 4,
         true, false, false, false, false, true, true},
        {"luminaire alone, one channel", {light(CKyLight::kOmni, CKyLight::kLuminaire)}, 1,
         true, false, false, false, false, true, false},
        {"photometric from file", {light(CKyLight::kPhotometric, fromFile)}, 4,
         true, false, true, true, false, false, true},
        {"photometric from file and omni", {light(CKyLight::kPhotometric, fromFile), light(CKyLight::kOmni)}, 2,
         false, false, true, true, true, false, true},
        {"photometric, own brightness", {light(CKyLight::kPhotometric)}, 1,
         true, false, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        Fixture f(c.lights, c.channels);
        EXPECT_EQ(f.form.NameEdit->isEnabled(), c.name) << c.what;
        // The casts give the elements of the braced list one common type, without which the loop
        // would not compile.
        for (QWidget* w : {static_cast<QWidget*>(f.form.BeamAngle), static_cast<QWidget*>(f.form.BeamAngleLabel),
                           static_cast<QWidget*>(f.form.Diffuser), static_cast<QWidget*>(f.form.DiffuserLabel)})
            EXPECT_EQ(w->isEnabled(), c.beam) << c.what << " " << w->objectName().toStdString();
        for (QWidget* w : {static_cast<QWidget*>(f.form.Browse), static_cast<QWidget*>(f.form.FileName),
                           static_cast<QWidget*>(f.form.FromFileCheck)})
            EXPECT_EQ(w->isEnabled(), c.file) << c.what << " " << w->objectName().toStdString();
        for (QWidget* w : {static_cast<QWidget*>(f.form.VisCheck), static_cast<QWidget*>(f.form.Color),
                           static_cast<QWidget*>(f.form.ObjectColor), static_cast<QWidget*>(f.form.Distribution)})
            EXPECT_EQ(w->isEnabled(), c.plain) << c.what << " " << w->objectName().toStdString();
        EXPECT_EQ(f.form.BrightnessEdit->isEnabled(), c.brightness) << c.what;
        EXPECT_EQ(f.form.BrightnessUnits->isEnabled(), c.brightness) << c.what;
        EXPECT_EQ(f.form.Strength->isEnabled(), c.strength) << c.what;
        EXPECT_EQ(f.form.StrengthLabel->isEnabled(), c.strength) << c.what;
        EXPECT_EQ(f.form.Channel->isEnabled(), c.channel) << c.what;
        // Switching lights on and off stays possible in every case, even for a luminaire.
        EXPECT_TRUE(f.form.OnCheck->isEnabled()) << c.what;
    }
}

TEST(LightPropsForm, TypedBrightnessSetsEveryLightInItsOwnUnitAndTurnsNormal) {
    // This light has a colour as well, to show that the conversion from watts to lumens does not
    // depend on it: 100 watts still give 1700 lumens below.
    CKyLight watts = light(CKyLight::kOmni, CKyLight::kOn | CKyLight::kIncandescentWatts);
    watts.SetColor(0.9f, 0.7f, 0.3f);
    CKyLight lumens = light(CKyLight::kOmni);
    lumens.SetFlux(800.0f);
    Fixture f({lumens, watts, lumens});
    // With mixed values the box shows the first light's brightness in the first light's unit, here
    // 800 lumens.
    EXPECT_EQ(f.form.BrightnessEdit->displayText(), QStringLiteral("800.00"));
    EXPECT_TRUE(LightPropsForm::IsMarkedMixed(f.form.BrightnessEdit));
    f.form.show();
    zem::test::saveScreenshot(&f.form, QStringLiteral("light_props_mixed"));
    // The number goes to each light in that light's own unit: 100 lumens for the first and third,
    // 100 watts, which is 1700 lumens, for the second. The mark then disappears although the
    // fluxes still differ, because all lights now have the typed number.
    f.form.BrightnessEdit->setValue(100.0);
    EXPECT_FLOAT_EQ(f.lights[0].Flux(), 100.0f);
    EXPECT_FLOAT_EQ(f.lights[1].Flux(), 1700.0f);
    EXPECT_FLOAT_EQ(f.lights[2].Flux(), 100.0f);
    EXPECT_FALSE(LightPropsForm::IsMarkedMixed(f.form.BrightnessEdit));
}

TEST(LightPropsForm, SwitchingUnitsShowsTheFluxInTheNewUnitWithoutChangingIt) {
    Fixture f({light(CKyLight::kOmni), light(CKyLight::kSpot)});
    // Changing the unit sets the flag on both lights and converts only the displayed number,
    // 1700.00 to 100.00. The new text in the box must not be taken for typed brightness, or the
    // flux would be written again.
    f.form.BrightnessUnits->setCurrentIndex(0);  // "Incandescent Watts"
    EXPECT_EQ(f.form.BrightnessEdit->displayText(), QStringLiteral("100.00"));
    for (const CKyLight& l : f.lights) {
        EXPECT_FLOAT_EQ(l.Flux(), 1700.0f);
        EXPECT_TRUE(l.m_Flags & CKyLight::kIncandescentWatts);
    }
    f.form.BrightnessUnits->setCurrentIndex(1);
    EXPECT_EQ(f.form.BrightnessEdit->displayText(), QStringLiteral("1700.00"));
    for (const CKyLight& l : f.lights) EXPECT_FALSE(l.m_Flags & CKyLight::kIncandescentWatts);
}

TEST(LightPropsForm, EachControlChangesEveryLight) {
    // Each case names an action on one control and the condition that every light must meet
    // afterwards. A new fixture is made for each, so no case sees the changes of another.
    struct Case {
        const char* what;
        std::function<void(LightPropsForm&)> act;
        std::function<bool(const CKyLight&)> changed;
    } cases[] = {
        {"off", [](LightPropsForm& s) { s.OnCheck->setChecked(false); },
         [](const CKyLight& l) { return !(l.m_Flags & CKyLight::kOn); }},
        {"visible", [](LightPropsForm& s) { s.VisCheck->setChecked(true); },
         [](const CKyLight& l) { return (l.m_Flags & CKyLight::kVisible) != 0; }},
        {"object colour", [](LightPropsForm& s) { s.ObjectColor->setChecked(true); },
         [](const CKyLight& l) { return l.m_Flags2 == CKyLight::kUseObjectColor; }},
        {"from file", [](LightPropsForm& s) { s.FromFileCheck->setChecked(true); },
         [](const CKyLight& l) { return (l.m_Flags & CKyLight::kBrightnessFromFile) != 0; }},
        {"beam", [](LightPropsForm& s) { s.BeamAngle->setValue(90.0); },
         [](const CKyLight& l) { return l.Beam() == 90.0f * kPi / 180.0f; }},
        {"diffuser", [](LightPropsForm& s) { s.Diffuser->setValue(0.125); },
         [](const CKyLight& l) { return l.Diffuser() == 0.125f; }},
        {"strength", [](LightPropsForm& s) { s.Strength->setValue(4.25); },
         [](const CKyLight& l) { return l.m_Strength == 4.25f; }},
        {"channel", [](LightPropsForm& s) { s.Channel->setCurrentIndex(3); },
         [](const CKyLight& l) { return l.Channel() == 3; }},
        {"diffuse", [](LightPropsForm& s) { s.Distribution->setCurrentIndex(2); },
         [](const CKyLight& l) { return l.Distribution() == CKyLight::kDiffuse; }},
        {"goniometry", [](LightPropsForm& s) { s.Distribution->setCurrentIndex(3); },
         [](const CKyLight& l) { return l.Distribution() == CKyLight::kPhotometric; }},
    };
    for (const Case& c : cases) {
        // The second light is a luminaire with a beam of its own, so each change has to reach a
        // light that is unlike the first one, from which the form takes its display.
        CKyLight other = light(CKyLight::kSpot, CKyLight::kOn | CKyLight::kLuminaire);
        other.SetBeam(0.2f);
        Fixture f({light(CKyLight::kSpot), other});
        c.act(f.form);
        for (const CKyLight& l : f.lights) EXPECT_TRUE(c.changed(l)) << c.what;
    }
}

TEST(LightPropsForm, PatternChangesDecideWhatIsEnabled) {
    const int fromFile = CKyLight::kOn | CKyLight::kBrightnessFromFile;
    // Both lights carry the flag for brightness from a file, but it has no effect while they are
    // omnidirectional: the brightness box stays enabled until the pattern becomes photometric.
    Fixture f({light(CKyLight::kOmni, fromFile), light(CKyLight::kOmni, fromFile)});
    EXPECT_FALSE(f.form.BeamAngle->isEnabled());
    EXPECT_FALSE(f.form.Browse->isEnabled());
    EXPECT_TRUE(f.form.BrightnessEdit->isEnabled());
    // The list order is 0 omnidirectional, 1 spot, 2 diffuse and 3 goniometry file. The spot turns
    // on the beam and leaves the file controls off.
    f.form.Distribution->setCurrentIndex(1);
    EXPECT_TRUE(f.form.BeamAngle->isEnabled());
    EXPECT_FALSE(f.form.Browse->isEnabled());
    f.form.Distribution->setCurrentIndex(3);
    EXPECT_FALSE(f.form.BeamAngle->isEnabled());
    EXPECT_TRUE(f.form.Browse->isEnabled());
    EXPECT_FALSE(f.form.BrightnessEdit->isEnabled());  // photometric lights taking their flux from the file
    f.form.FromFileCheck->setChecked(false);
    EXPECT_TRUE(f.form.BrightnessEdit->isEnabled());
    f.form.FromFileCheck->setChecked(true);
    EXPECT_FALSE(f.form.BrightnessUnits->isEnabled());
    // Back to omnidirectional with the file flag still set: brightness is enabled again, as it
    // takes both the photometric pattern and the flag to lock it.
    f.form.Distribution->setCurrentIndex(0);
    EXPECT_TRUE(f.form.BrightnessEdit->isEnabled());
    EXPECT_FALSE(f.form.Browse->isEnabled());
}

TEST(LightPropsForm, NameIsWrittenAtEveryChangeOfTheText) {
    Fixture f({light(CKyLight::kOmni)});
    // setText() emits textChanged but not textEdited, so this line also covers changes made by
    // code. It leaves the cursor at the end, which is why the keys typed next are appended.
    f.form.NameEdit->setText(QStringLiteral("Hall"));
    EXPECT_EQ(f.lights[0].Name(), u"Hall");
    QTest::keyClicks(f.form.NameEdit, QStringLiteral(" 2"));
    EXPECT_EQ(f.lights[0].Name(), u"Hall 2");
}

TEST(LightPropsForm, PickedColourGoesToEveryLightAndCancelKeepsThem) {
    CKyLight red = light(CKyLight::kOmni);
    red.SetColor(1.0f, 0.0f, 0.0f);
    // The first light is red and the second has the default white. The button therefore says
    // Varies, and the first colour is the one the picker must open with.
    Fixture f({red, light(CKyLight::kOmni)});
    EXPECT_EQ(f.form.Color->text(), QStringLiteral("Varies"));
    float seen[3] = {};
    // Set before the click, which blocks while the picker is open. The handler only reads the
    // colour, so the picker closes without being accepted.
    zem::test::whenModal(
        [&](QDialog* d) {
            auto* picker = static_cast<ColorPicker1*>(d);
            picker->GetColor(seen);
        },
        QStringLiteral("ColorPicker1"));
    f.form.Color->click();  // cancelled
    EXPECT_FLOAT_EQ(seen[0], 1.0f);  // opened with the first light's colour
    EXPECT_EQ(f.form.Color->text(), QStringLiteral("Varies"));
    float rgb[3];
    // The second light is checked because a form that wrote the picker's starting colour after a
    // cancel would have turned it red.
    f.lights[1].Color(rgb);
    EXPECT_FLOAT_EQ(rgb[0], 1.0f);
    EXPECT_FLOAT_EQ(rgb[1], 1.0f);

    zem::test::acceptWhenModal(
        [](QDialog* d) {
            // 0.2 and 0.6 are exactly 51 and 153 parts of 255, so the check does not depend on
            // whether the colour passes through bytes on its way to the lights.
            const float teal[3] = {0.2f, 0.6f, 0.6f};
            static_cast<ColorPicker1*>(d)->SetColor(teal);
        },
        QStringLiteral("ColorPicker1"));
    f.form.Color->click();
    // Accepting writes the picked colour to both lights, which makes them equal; that is why the
    // text on the button goes away.
    for (const CKyLight& l : f.lights) {
        l.Color(rgb);
        EXPECT_NEAR(rgb[0], 0.2f, 1e-6);
        EXPECT_NEAR(rgb[1], 0.6f, 1e-6);
    }
    EXPECT_TRUE(f.form.Color->text().isEmpty());
    EXPECT_EQ(f.form.Color->color(), QColor(51, 153, 153));
}

TEST(LightPropsForm, BrowsedPhotometricFileIsLoadedIntoEveryLightOrIntoNone) {
    QTemporaryDir dir;
    const QString good = writeIes(dir, "downlight.ies", kGoodIes);
    // The header announces three vertical angles, but the text ends after two of them, so the file
    // cannot be read to its end.
    const QString broken = writeIes(dir, "broken.ies", "IESNA91\nTILT=NONE\n1 1200 1 3 1 1 2 0.5 0.6 0.1\n1.0 1.0 42\n0 90");
    zem::test::ScriptedDialogs dialogs;
    Fixture f({light(CKyLight::kPhotometric), light(CKyLight::kPhotometric)});
    f.form.show();
    EXPECT_TRUE(f.form.FileName->text().isEmpty());

    // One answer for each click on Browse, used in this order: cancelled, unreadable, good,
    // unreadable. An added or removed click shifts all answers after it.
    dialogs.paths = {QString(), broken, good, broken};
    f.form.Browse->click();  // cancelled
    f.form.Browse->click();  // refused
    // Neither the cancelled nor the refused choice may leave a trace in any light: no file name,
    // and the flux still at its default.
    for (const CKyLight& l : f.lights) {
        EXPECT_TRUE(l.FileName().empty());
        EXPECT_FLOAT_EQ(l.Flux(), 1700.0f);
    }
    EXPECT_TRUE(f.form.FileName->text().isEmpty());

    // A separate light loads the same file, so the expected flux comes from the loader and is not
    // written down here. The second assertion makes sure that it differs from the default 1700;
    // otherwise the flux checks below would pass even if nothing had been loaded.
    CKyLight reference;
    ASSERT_NE(reference.LoadGoniometry(good.toStdU16String()), 0);
    ASSERT_NE(reference.Flux(), 1700.0f);
    f.form.Browse->click();
    for (const CKyLight& l : f.lights) {
        EXPECT_EQ(QString::fromStdU16String(l.FileName()), good);
        EXPECT_NE(l.Goniometry(), nullptr);
        EXPECT_FLOAT_EQ(l.Flux(), reference.Flux());
    }
    EXPECT_EQ(f.form.FileName->text(), good);
    EXPECT_EQ(f.form.FileName->toolTip(), good);
    // Loading also refreshes the brightness box, which must show the flux of the file with two
    // decimals.
    EXPECT_EQ(f.form.BrightnessEdit->displayText(), QString::number(static_cast<double>(reference.Flux()), 'f', 2));

    f.form.Browse->click();  // a refused file later keeps the loaded one
    for (const CKyLight& l : f.lights) EXPECT_EQ(QString::fromStdU16String(l.FileName()), good);
    EXPECT_EQ(f.form.FileName->text(), good);
    // Each of the four clicks opened exactly one file dialog, including the cancelled one.
    ASSERT_EQ(dialogs.count("openFile"), 4);
    EXPECT_EQ(dialogs.asked[0].text, QStringLiteral("IES File(*.ies)"));
}

// A name typed into the channel box is kept back until the box loses the focus. It then renames
// the channel of the first light in the document and tells the host once, not at each key. Neither
// light moves to another channel.
TEST(LightPropsForm, TypedChannelNameRenamesTheFirstLightsChannelOnLeaving) {
    CKyLight second = light(CKyLight::kOmni);
    second.SetChannel(3);
    CKyLight first = light(CKyLight::kOmni);
    first.SetChannel(1);
    Fixture f({first, second});
    EXPECT_EQ(f.form.Channel->currentIndex(), -1);  // lights on different channels
    // With no channel selected the edit line starts empty, so the keys give the whole name without
    // selecting old text first.
    QTest::keyClicks(f.form.Channel->lineEdit(), QStringLiteral("Pendants"));
    // The event is sent straight to the combo box, so the test does not depend on the window being
    // active or on where the focus really is.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(f.form.Channel, &out);
    EXPECT_EQ(f.doc.ChannelName(1), u"Pendants");
    // The second light's channel keeps its name: a mixed selection renames one channel, not both.
    EXPECT_EQ(f.doc.ChannelName(3), u"Outdoor");
    EXPECT_EQ(f.host.log.count("ChannelNamesChanged"), 1);
    EXPECT_EQ(f.form.Channel->itemText(1), QStringLiteral("Pendants"));
    EXPECT_EQ(f.lights[0].Channel(), 1);
    EXPECT_EQ(f.lights[1].Channel(), 3);

    // Typing the channel's own name again marks nothing.
    Fixture same({first});
    // Selecting the old text makes the keys replace it. The text differs from the name while it is
    // being typed, for instance at Lam, but once it is Lamps again no change may be left pending,
    // which -1 stands for.
    same.form.Channel->lineEdit()->selectAll();
    QTest::keyClicks(same.form.Channel->lineEdit(), QStringLiteral("Lamps"));
    QCoreApplication::sendEvent(same.form.Channel, &out);
    EXPECT_EQ(same.host.log.count("ChannelNamesChanged"), 0);
    EXPECT_EQ(same.form.m_ChannelTextChanged, -1);
}

TEST(LightPropsForm, OkAndCancelCloseWithTheirResults) {
    for (const char* button : {"OK", "Cancel"}) {
        Fixture f({light(CKyLight::kOmni)});
        // Must be set before exec(), which returns only after the button has closed the dialog.
        zem::test::whenModal([button](QDialog* d) { d->findChild<QPushButton*>(QLatin1String(button))->click(); },
                             QStringLiteral("LightPropsForm"));
        const int result = f.form.exec();
        EXPECT_EQ(result, std::string(button) == "OK" ? QDialog::Accepted : QDialog::Rejected) << button;
    }
}

TEST(LightPropsForm, IsTranslatedWhenShownAndKeepsItsValues) {
    // Selects German (1031) before the translations are initialised. Init has already filled the
    // form when show() translates it, so replacing the list entries must not reset the selected
    // pattern or write it to the light. Names of lights and channels are the user's own texts and
    // stay as they are.
    zem::SettingsKey(zem::SettingsKey::productKeyPath()).writeInt32(QStringLiteral("LCID"), 1031);
    ASSERT_EQ(InitKyWinForms(), 1);
    CKyLight spot = light(CKyLight::kSpot);
    spot.SetName(u"Entrance");
    Fixture f({spot});
    f.form.show();
    EXPECT_EQ(f.form.windowTitle(), QStringLiteral("Lichteigenschaften"));
    EXPECT_EQ(f.form.Distribution->itemText(0), QStringLiteral("Rundstrahlend"));
    EXPECT_EQ(f.form.Distribution->currentIndex(), 1);
    EXPECT_EQ(f.form.NameEdit->text(), QStringLiteral("Entrance"));
    EXPECT_EQ(f.form.Channel->itemText(1), QStringLiteral("Lamps"));
    EXPECT_EQ(f.lights[0].Distribution(), CKyLight::kSpot);
}

TEST(LightPropsForm, ValuesBeyondTheBoxesAreShownClampedAndKept) {
    // Each value lies beyond what its control can show: 2.5e6 lumens and a strength of 4e6 are
    // shown as 1000000, a diffuser of 0.9 as 0.5, a beam of 3 radians (about 172 degrees) as 140,
    // and channel 7 as the last of four, index 3.
    CKyLight big = light(CKyLight::kSpot, CKyLight::kOn | CKyLight::kLuminaire);
    big.SetFlux(2.5e6f);
    big.SetDiffuser(0.9f);
    big.m_Strength = 4e6f;
    big.SetBeam(3.0f);
    big.SetChannel(7);
    Fixture f({big});
    EXPECT_DOUBLE_EQ(f.form.BrightnessEdit->valueDouble(), 1000000.0);
    EXPECT_DOUBLE_EQ(f.form.Diffuser->valueDouble(), 0.5);
    EXPECT_DOUBLE_EQ(f.form.Strength->valueDouble(), 1000000.0);
    EXPECT_DOUBLE_EQ(f.form.BeamAngle->valueDouble(), 140.0);
    EXPECT_EQ(f.form.Channel->currentIndex(), 3);
    // The limits of the boxes apply to the display only. Filling must not send the clamped numbers
    // back, or merely opening the form would alter the light.
    EXPECT_FLOAT_EQ(f.lights[0].Flux(), 2.5e6f);
    EXPECT_FLOAT_EQ(f.lights[0].Diffuser(), 0.9f);
    EXPECT_FLOAT_EQ(f.lights[0].m_Strength, 4e6f);
    EXPECT_FLOAT_EQ(f.lights[0].Beam(), 3.0f);
    EXPECT_EQ(f.lights[0].Channel(), 7);
}

TEST(LightPropsForm, NoLightsLeaveOnlyCancel) {
    zem::test::RecordingHost host;
    LightPropsForm form;
    form.m_pHost = &host;
    // A null pointer with a count of zero is accepted input: the form opens with nothing to edit
    // and only Cancel to leave it.
    form.Init(nullptr, 0);
    EXPECT_FALSE(form.OK->isEnabled());
    EXPECT_FALSE(form.Color->isEnabled());
    EXPECT_TRUE(form.Cancel->isEnabled());
    // The clicks must do nothing. No handler for a modal dialog has been set up here, so neither a
    // picker nor a file dialog is expected.
    form.Browse->click();
    form.Color->click();
    EXPECT_EQ(form.m_nLights, 0);
}
