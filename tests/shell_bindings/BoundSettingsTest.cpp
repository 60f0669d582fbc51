// Every control a form binds to its document: the filled control shows the document's value, and
// a user's change writes the document and tells the host what the form's refresh rule says. The
// table's rows must cover each form's bound controls exactly, so a control bound later without
// a row here fails.
#include "lighting/sky/HdrBgForm.h"
#include "lighting/sky/HdrSkyForm.h"
#include "lighting/sky/ImageSkyForm.h"
#include "lighting/sun/SunForm2.h"
#include "navigation/animation/Animation.h"
#include "navigation/sunstudy/SunStudy.h"
#include "navigation/walkabout/NavForm.h"
#include "navigation/walkabout/WalkAboutBackgroundPage.h"
#include "navigation/walkabout/WalkAboutEffectsPage.h"
#include "navigation/walkabout/WalkAboutMainPage.h"
#include "lighting/tabLighting.h"
#include "render/CRaytraceView.h"
#include "render/RenderTabForm.h"
#include "render/tabRenderSettings.h"
#include "shell/OptionsForm.h"
#include "shell/NumberBox.h"
#include "support/RecordingHost.h"
#include "support/RecordingNav.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKySun.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QSlider>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The radio buttons of a choice: the buttons beside the first one, in their order.
QList<QRadioButton*> groupOf(QWidget* first) {
    // The search starts at the button's parent and stays at direct children, so radio buttons in
    // nested frames are not counted. The position in this list is the number that the rows use for
    // a choice. The button must have a parent widget, since the pointer is used without a check.
    return first->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
}

// A bound control's value as a number: checked 1 or 0, a list's entry, a box's value, the
// checked button of a choice.
double shown(QWidget* control) {
    // The casts are tried one after another and the first kind that fits decides. A radio button
    // is the one kind where the named control does not hold the whole value: its row names one
    // button, and the answer comes from all the buttons beside it.
    if (qobject_cast<QRadioButton*>(control)) {
        const QList<QRadioButton*> group = groupOf(control);
        for (int i = 0; i < group.size(); ++i)
            if (group[i]->isChecked()) return i;
        // No button checked is a state of its own. As -1 is no valid position, it cannot be
        // mistaken for the first button, which is 0.
        return -1;
    }
    if (auto* box = qobject_cast<QCheckBox*>(control)) return box->isChecked() ? 1 : 0;
    if (auto* list = qobject_cast<QComboBox*>(control)) return list->currentIndex();
    if (auto* box = qobject_cast<QSpinBox*>(control)) return box->value();
    if (auto* box = qobject_cast<zem::NumberBox*>(control)) return box->valueDouble();
    if (auto* slider = qobject_cast<QSlider*>(control)) return slider->value();
    // ADD_FAILURE marks the test failed but does not stop it, so a value still has to be returned.
    // A newly bound kind of control needs a branch here and a matching one in enter, which stays
    // silent about a kind it doesn't know.
    ADD_FAILURE() << "no bound kind: " << control->metaObject()->className();
    return -1;
}

// Changes a control as a user would.
void enter(QWidget* control, double value) {
    // The change is made through the widgets' setters, whose change signals, such as toggled and
    // valueChanged, are what can reach the form. Qt's setters emit nothing when the value stays
    // the same, and setChecked does not emit clicked. Checking one radio button unchecks its
    // exclusive siblings. List, spin box and slider values are cut to int here, so a fractional
    // entry such as 48.75 reaches the form whole through a NumberBox alone.
    if (qobject_cast<QRadioButton*>(control)) groupOf(control).at(static_cast<int>(value))->setChecked(true);
    else if (auto* box = qobject_cast<QCheckBox*>(control)) box->setChecked(value != 0);
    else if (auto* list = qobject_cast<QComboBox*>(control)) list->setCurrentIndex(static_cast<int>(value));
    else if (auto* box = qobject_cast<QSpinBox*>(control)) box->setValue(static_cast<int>(value));
    else if (auto* box = qobject_cast<zem::NumberBox*>(control)) box->setValue(value);
    else if (auto* slider = qobject_cast<QSlider*>(control)) slider->setValue(static_cast<int>(value));
}

// One row of a table: a starting value, a user's change, and what must be seen after each. The
// functions are plain pointers, so the lambdas in the tables cannot capture anything. Constants
// such as kPi still work in them because they are constexpr.
template <class Target>
struct RowOf {
    // The object name of the widget, looked up with findChild, and also the name its binding
    // reports. For a choice of radio buttons it names one button that stands for the group.
    const char* control;
    void (*put)(Target&);  // a value differing from a new document's or view's
    double filled;         // what the control shows for it
    // Given on the control's scale, like filled, and must differ from what is shown, or the setter
    // emits no signal and nothing is written. It also has to lie inside the control's range,
    // because spin boxes and sliders clamp.
    double entered;        // what the user then enters
    double (*stored)(const Target&);  // what the target holds afterwards: entered's meaning
    // On the target's scale, which can differ from entered: 45 degrees typed is expected as kPi /
    // 4, and entry 0 of the ambient list as type 1.
    double expected;
    const char* hostCall;  // what the host hears of the change (nullptr: nothing)
};
using Row = RowOf<CKyDoc>;

// The recording host with a render view of its document, and a recording WalkAbout camera.
struct Host {
    // The order of these members matters: the view is built from the document that host owns, so
    // host must come first, and it is destroyed after the view.
    zem::test::RecordingHost host;
    CRaytraceView view{host.doc.get()};
    zem::test::RecordingNav nav;
    OptionsForm::ProductOptions options;
    // The host keeps a pointer to this object's own view member, so a Host has to stay where it
    // was built. A copy would carry a pointer to the first one's view.
    Host() { host.renderView = &view; }
    // The target overloads pick an object by type. The pointer argument is a tag that is never
    // read, so checkRows can pass a null pointer of the type its rows work on. A table for a new
    // kind of target needs one more overload here.
    CKyDoc& target(const CKyDoc*) { return *host.doc; }
    CRaytraceView& target(const CRaytraceView*) { return view; }
    CNavInfo& target(const CNavInfo*) { return nav; }
    OptionsForm::ProductOptions& target(const OptionsForm::ProductOptions*) { return options; }
};

// How a form is given its host and filled.
template <class Form>
void attach(Form& form, Host& h) {
    // The general case: the form gets the host and reaches the document or the render view through
    // it. Forms that need something else have a non-template overload, which C++ prefers to the
    // template when both fit equally well.
    form.m_pHost = &h.host;
}
// The animation dialog edits the camera's record, so it gets the recording camera as well as the
// host.
void attach(Animation& form, Host& h) {
    form.m_pHost = &h.host;
    form.m_pInfo = &h.nav;
}
// Overloads of fill for particular forms must stand above checkRows. The form types live outside
// this unnamed namespace, so one declared further down would not be found when checkRows is
// instantiated, and this template would be taken instead.
template <class Form>
void fill(Form& form) {
    form.Reset();
}
void fill(Animation& form) { form.FillControls(); }
// The sun study gets the camera and no host. Accordingly, each of its rows expects the host to
// hear nothing.
void attach(SunStudy& form, Host& h) { form.m_pInfo = &h.nav; }
void fill(SunStudy& form) { form.SetControls(); }
// The options window reads the settings when it is first shown.
void fill(OptionsForm& form) { form.show(); }

// Runs each row against a new host and a new form, so no row sees what another one left behind.
// The steps are: set the target, fill the form, compare the control, change it, then compare the
// target and the host's log. Afterwards the names of the rows are compared with the bound names.
// The list bound is taken by value because it is sorted here.
template <class Form, class Target>
void checkRows(const char* formName, const std::vector<RowOf<Target>>& rows, QStringList bound) {
    QStringList covered;
    for (const RowOf<Target>& r : rows) {
        SCOPED_TRACE(std::string(formName) + " " + r.control);
        // Declared before the form so that it outlives it: the form holds pointers into this
        // object, and locals are destroyed in reverse order.
        Host h;
        Target& target = h.target(static_cast<const Target*>(nullptr));
        Form form;
        attach(form, h);
        // The value goes in before the form is filled, so the control has to take it from the
        // target. As it differs from a new target's value, a control that merely shows its default
        // is caught.
        r.put(target);
        // Read through the same function as the later checks, so that it can be compared exactly.
        // It catches a form whose filling triggers its own change handlers and writes a rounded or
        // clamped value back.
        const double before = r.stored(target);
        fill(form);
        // The word template is needed because the type of form depends on a template parameter.
        // Without it the compiler would read the angle bracket as a comparison.
        auto* control = form.template findChild<QWidget*>(QLatin1String(r.control));
        // A missing control ends checkRows at once, since the next lines use the pointer. The
        // remaining rows and the comparison of names are then skipped, but the calling test goes
        // on after its call.
        ASSERT_NE(control, nullptr);
        // Angles pass through radians: equal to a few units in the last place.
        EXPECT_NEAR(shown(control), r.filled, 1e-5 * std::max(1.0, std::fabs(r.filled)));
        EXPECT_EQ(r.stored(target), before) << "filling wrote the target";
        // Filling may have made calls of its own. Clearing here leaves just the calls caused by
        // the user's change.
        h.host.log.clear();
        enter(control, r.entered);
        // The allowance grows with the size of the value but never falls below 1e-5, so an
        // expected 0 still has some room.
        EXPECT_NEAR(r.stored(target), r.expected, 1e-5 * std::max(1.0, std::fabs(r.expected)));
        // Both calls are checked for each row, so an unwanted call fails just as a missing one
        // does. The Fog row, for example, needs EnableFog and must not cause RefreshDocument,
        // while a row with nullptr allows neither. The name is compared as a std::string because
        // comparing two char pointers would compare addresses.
        for (const char* call : {"RefreshDocument", "EnableFog"})
            EXPECT_EQ(h.host.log.called(call), r.hostCall && std::string(r.hostCall) == call) << call;
        covered << QLatin1String(r.control);
    }
    // The rows follow the order of the table and the names that of the bindings, so both are
    // sorted first. Duplicates are kept: two rows for one control make the lists differ, as does a
    // row for a control that isn't bound.
    covered.sort();
    bound.sort();
    EXPECT_EQ(covered, bound) << "every bound control has exactly one row";
}

}  // namespace

// The lighting tab has two groups of bindings, Advanced and Backgrounds, and each is checked
// against its own table. A control moved from one group to the other needs its row moved too.
TEST(BoundSettings, LightingTabFillsAndWritesEveryBoundControl) {
    // Some rows show more than a plain copy. SkyLight is a list that joins two settings: a sky
    // that is on with type 3 shows entry 3, and choosing entry 0 turns the sky off. Engine shows
    // entry 2 for the hybrid engine, and entry 1 must store the path tracer. Numbers such as 2.5
    // and 0.375 are exact in binary, so passing through float costs them nothing.
    const std::vector<Row> rows = {
        {"Engine", [](CKyDoc& d) { d.SetEngine(CKyDoc::kEngineHybrid); }, 2, 1,
         [](const CKyDoc& d) { return double(d.Engine()); }, CKyDoc::kEnginePathTracer, "RefreshDocument"},
        {"SkyLight", [](CKyDoc& d) { d.SetSkyOn(1), d.SetSkyType(3); }, 3, 0,
         [](const CKyDoc& d) { return double(d.GetSkyOn()); }, 0, nullptr},
        {"SunLight", [](CKyDoc& d) { d.SetSunOn(0); }, 0, 1, [](const CKyDoc& d) { return double(d.GetSunOn()); }, 1,
         nullptr},
        {"ArtificialLights", [](CKyDoc& d) { d.SetLuminairesOn(1); }, 1, 0,
         [](const CKyDoc& d) { return double(d.GetLuminairesOn()); }, 0, nullptr},
        {"Indirect", [](CKyDoc& d) { d.SetIndirectLightingOn(2); }, 2, 1,
         [](const CKyDoc& d) { return double(d.GetIndirectLightingOn()); }, 1, nullptr},
        {"indirectBounces", [](CKyDoc& d) { d.SetNumIndirectBounces(3); }, 3, 2,
         [](const CKyDoc& d) { return double(d.GetNumIndirectBounces()); }, 2, nullptr},
        // Ambient types are 1 to 3, the list's entries 0 to 2.
        {"Ambient", [](CKyDoc& d) { d.SetAmbientType(3); }, 2, 0,
         [](const CKyDoc& d) { return double(d.GetAmbientType()); }, 1, nullptr},
        {"AmbientMultiplier", [](CKyDoc& d) { d.SetAmbientMultiplier(2.5f); }, 2.5, 4.25,
         [](const CKyDoc& d) { return double(d.GetAmbientMultiplier()); }, 4.25, nullptr},
        {"Studio", [](CKyDoc& d) { d.SetSkyStudioOn(1); }, 1, 0,
         [](const CKyDoc& d) { return double(d.GetSkyStudioOn()); }, 0, nullptr},
        {"AutoDaylight", [](CKyDoc& d) { d.SetAutoDaylightPortalsOn(0); }, 0, 1,
         [](const CKyDoc& d) { return double(d.GetAutoDaylightPortalsOn()); }, 1, "RefreshDocument"},
        {"MonteCarlo", [](CKyDoc& d) { d.SetMonteCarloReflectionsOn(1); }, 1, 0,
         [](const CKyDoc& d) { return double(d.GetMonteCarloReflectionsOn()); }, 0, nullptr},
        {"DisableCaustics", [](CKyDoc& d) { d.SetCausticsDisabled(1); }, 1, 0,
         [](const CKyDoc& d) { return double(d.GetCausticsDisabled()); }, 0, "RefreshDocument"},
        {"NoTransAlpha", [](CKyDoc& d) { d.SetNoTransparentAlpha(1); }, 1, 0,
         [](const CKyDoc& d) { return double(d.NoTransparentAlpha()); }, 0, nullptr},
        {"ReflectiveBounces", [](CKyDoc& d) { d.SetReflectiveBounces(12); }, 12, 3,
         [](const CKyDoc& d) { return double(d.GetReflectiveBounces()); }, 3, nullptr},
        {"RefractiveBounces", [](CKyDoc& d) { d.SetRefractiveBounces(15); }, 15, 4,
         [](const CKyDoc& d) { return double(d.GetRefractiveBounces()); }, 4, nullptr},
        {"LightsPerPass", [](CKyDoc& d) { d.SetLightsPerPass(7); }, 7, 9,
         [](const CKyDoc& d) { return double(d.GetLightsPerPass()); }, 9, nullptr},
        {"Channels", [](CKyDoc& d) { d.SetNumLightingChannels(3); }, 3, 5,
         [](const CKyDoc& d) { return double(d.NumLightingChannels()); }, 5, nullptr},
        {"ColorBleed", [](CKyDoc& d) { d.SetColorBleed(0.5f); }, 0.5, 0.25,
         [](const CKyDoc& d) { return double(d.GetColorBleed()); }, 0.25, nullptr},
        {"Fog", [](CKyDoc& d) { d.EnableFog(1); }, 1, 0, [](const CKyDoc& d) { return double(d.IsFogEnabled()); }, 0,
         "EnableFog"},
        {"fogScatter", [](CKyDoc& d) { d.SetFogDensity(0.375f); }, 0.375, 0.625,
         [](const CKyDoc& d) { return double(d.FogDensity()); }, 0.625, "RefreshDocument"},
    };
    // The names come from a temporary form that has neither host nor values, so asking for them
    // must work on a form that was just built.
    checkRows<tabLighting>("lighting, Advanced", rows, tabLighting().AdvancedBindings().names());

    // The Backgrounds page edits the channel it shows (the visible one at first).
    const std::vector<Row> backgrounds = {
        {"bgIntensity", [](CKyDoc& d) { d.SetBgMultiplier(2.0f, 0), d.SetBgMultiplier(7.0f, 1); }, 2, 3.5,
         [](const CKyDoc& d) { return double(d.GetBgMultiplier(0) + 10 * d.GetBgMultiplier(1)); }, 73.5, nullptr},
    };
    // Both channels are packed into one number, channel 0 plus ten times channel 1. The start is 2
    // + 70 = 72, and entering 3.5 must give 3.5 + 70 = 73.5. Writing channel 1 instead would give
    // 2 + 35 = 37, and writing both 38.5.
    checkRows<tabLighting>("lighting, Backgrounds", backgrounds, tabLighting().BackgroundBindings().names());
}

TEST(BoundSettings, RenderSettingsFillAndWriteEveryBoundControl) {
    // The check boxes share one word of flags, and their rows compare the whole word. Each starts
    // with another flag set as well: turning materials on must keep kUseObjectColors, and turning
    // object colors off must leave kNoPlants. A handler that assigned the word instead of changing
    // its own bit would fail here.
    const std::vector<Row> rows = {
        {"checkUseMaterials", [](CKyDoc& d) { d.m_RenderFlags = CKyDoc::kUseObjectColors; }, 0, 1,
         [](const CKyDoc& d) { return double(d.m_RenderFlags); }, CKyDoc::kUseObjectColors | CKyDoc::kUseMaterials,
         "RefreshDocument"},
        {"checkUseObjectColors", [](CKyDoc& d) { d.m_RenderFlags = CKyDoc::kUseObjectColors | CKyDoc::kNoPlants; }, 1,
         0, [](const CKyDoc& d) { return double(d.m_RenderFlags); }, CKyDoc::kNoPlants, "RefreshDocument"},
        // "Use Plants" shows and sets the flag that turns plants off, inverted.
        {"checkUsePlants", [](CKyDoc& d) { d.m_RenderFlags = CKyDoc::kUseMaterials | CKyDoc::kNoPlants; }, 0, 1,
         [](const CKyDoc& d) { return double(d.m_RenderFlags); }, CKyDoc::kUseMaterials, "RefreshDocument"},
        {"Passes", [](CKyDoc& d) { d.SetMaxPass(40); }, 40, 75, [](const CKyDoc& d) { return double(d.GetMaxPass()); },
         75, "RefreshDocument"},
        {"AutosavePasses", [](CKyDoc& d) { d.m_AutoSaveInterval = 5; }, 5, 8,
         [](const CKyDoc& d) { return double(d.m_AutoSaveInterval); }, 8, "RefreshDocument"},
        {"DenoiseFinal", [](CKyDoc& d) { d.SetDenoiseFinal(1); }, 1, 0,
         [](const CKyDoc& d) { return double(d.DenoiseFinal()); }, 0, nullptr},
    };
    checkRows<tabRenderSettings>("render settings", rows, tabRenderSettings().Bindings().names());
}

TEST(BoundSettings, TheSunPageFillsAndWritesEveryBoundControl) {
    // Most of these values belong to the document's sun, but AutoSkyIntensity and SkySaturation
    // are read from the document itself. Latitude, longitude and time zone go from a positive to a
    // negative value, so a range that stops at zero or a lost sign is noticed.
    const std::vector<Row> rows = {
        {"Latitude", [](CKyDoc& d) { d.Sun()->SetLatitude(40.5f); }, 40.5, -33.25,
         [](const CKyDoc& d) { return double(d.Sun()->Latitude()); }, -33.25, nullptr},
        {"Longitude", [](CKyDoc& d) { d.Sun()->SetLongitude(12.5f); }, 12.5, -70.75,
         [](const CKyDoc& d) { return double(d.Sun()->Longitude()); }, -70.75, nullptr},
        {"TimeZone", [](CKyDoc& d) { d.Sun()->SetTimeZone(1.0f); }, 1, -5,
         [](const CKyDoc& d) { return double(d.Sun()->TimeZone()); }, -5, nullptr},
        {"DaylightTime", [](CKyDoc& d) { d.Sun()->SetDaylightTime(1); }, 1, 0,
         [](const CKyDoc& d) { return double(d.Sun()->DaylightTime()); }, 0, nullptr},
        {"AutoSkyIntensity", [](CKyDoc& d) { d.SetSkyIntensity(1.5f); }, 1.5, 0.75,
         [](const CKyDoc& d) { return double(d.GetSkyIntensity()); }, 0.75, nullptr},
        {"SkySaturation", [](CKyDoc& d) { d.SetSkylightSaturation(0.5f); }, 0.5, 0.25,
         [](const CKyDoc& d) { return double(d.GetSkylightSaturation()); }, 0.25, nullptr},
        {"Intensity", [](CKyDoc& d) { d.Sun()->SetIntensity(2.5f); }, 2.5, 0.5,
         [](const CKyDoc& d) { return double(d.Sun()->Intensity()); }, 0.5, nullptr},
        {"solarHighlight", [](CKyDoc& d) { d.Sun()->SetHighlight(0.25f); }, 0.25, 0.75,
         [](const CKyDoc& d) { return double(d.Sun()->Highlight()); }, 0.75, nullptr},
        {"Cloudiness", [](CKyDoc& d) { d.Sun()->SetCloudiness(0.5f); }, 0.5, 0.25,
         [](const CKyDoc& d) { return double(d.Sun()->Cloudiness()); }, 0.25, nullptr},
    };
    // The page keeps its sun and sky bindings in two groups. One form supplies both, and their
    // names are joined because a single table covers the page.
    SunForm2 form;
    checkRows<SunForm2>("sun", rows, form.SunBindings().names() + form.SkyBindings().names());
}

TEST(BoundSettings, TheResolutionAndDepthOfFieldFillAndWriteTheRenderView) {
    using View = CRaytraceView;
    // The pairs are read back as one number: width * 10000 + height.
    auto pixels = [](const View& v) {
        // Packing both numbers lets one row check the edited dimension together with its
        // neighbour. From 640 by 480, entering a width of 1024 must give 10240480, so the old
        // height is part of the expected result.
        int w = 0, h = 0;
        v.PixelRes(w, h);
        return double(w) * 10000 + h;
    };
    // The same packing for sizes with fractions: 8.5 by 11 reads as 85011, and a width of 6.25
    // turns it into 62511. The factors are widened to double first, so the sum is not rounded to
    // float.
    auto page = [](const View& v) {
        float w = 0, h = 0;
        v.PageSize(w, h);
        return double(w) * 10000 + double(h);
    };
    // These rows work on the host's render view, not on the document. The form is handed just the
    // host, so it finds the view through renderView, which the constructor of Host sets. Every
    // change here must refresh the document, units and density included.
    const std::vector<RowOf<View>> rows = {
        {"radioViewport", [](View& v) { v.SetResolutionType(CKyView::kResolutionPrint); }, 2, 1,
         [](const View& v) { return double(v.ResolutionType()); }, CKyView::kResolutionPixels, "RefreshDocument"},
        {"pixelWidth", [](View& v) { v.SetPixelRes(640, 480); }, 640, 1024, pixels, 1024 * 10000 + 480,
         "RefreshDocument"},
        {"pixelHeight", [](View& v) { v.SetPixelRes(640, 480); }, 480, 720, pixels, 640 * 10000 + 720,
         "RefreshDocument"},
        {"totalPixels", [](View& v) { v.SetTotalPixels(300000); }, 300000, 250000,
         [](const View& v) { return double(v.TotalPixels()); }, 250000, "RefreshDocument"},
        {"pageWidth", [](View& v) { v.SetPageSize(8.5f, 11.0f); }, 8.5, 6.25, page, 6.25 * 10000 + 11,
         "RefreshDocument"},
        {"pageHeight", [](View& v) { v.SetPageSize(8.5f, 11.0f); }, 11, 9.5, page, 8.5 * 10000 + 9.5,
         "RefreshDocument"},
        {"pageDensity", [](View& v) { v.SetDensity(150); }, 150, 300, [](const View& v) { return double(v.Density()); },
         300, "RefreshDocument"},
        {"pageUnits", [](View& v) { v.SetPageUnits(1); }, 1, 0, [](const View& v) { return double(v.PageUnits()); }, 0,
         "RefreshDocument"},
        {"DepthOfField", [](View& v) { v.SetDepthOfField(0.5f); }, 0.5, 0.25,
         [](const View& v) { return double(v.DepthOfField()); }, 0.25, "RefreshDocument"},
        // The host's drawing units are metres here.
        {"FocalDistance", [](View& v) { v.SetFocalDistance(2.5f); }, 2.5, 7.75,
         [](const View& v) { return double(v.FocalDistance()); }, 7.75, "RefreshDocument"},
    };
    checkRows<RenderTabForm>("resolution and depth of field", rows, RenderTabForm().Bindings().names());
}

TEST(BoundSettings, TheAnimationDialogFillsAndWritesTheCamerasAnimation) {
    constexpr double kPi = 3.14159265358979;
    // Returns the whole word of flags, so a row also notices when a neighbouring flag is lost.
    // hasTarget starts with kAutoExposure set and expects both flags afterwards.
    auto flags = [](const CNavInfo& r) { return double(r.m_AnimFlags); };
    // The MaxFrame row stores 500 and expects 100 to be shown. It sets no frame count, so it
    // relies on a new camera record having 100 frames. checkRows also requires the stored 500 to
    // survive the filling, so the limit may affect the display but not the record. For FOV, kPi /
    // 3 shows as 60, and 45 must come back as kPi / 4, about 0.785.
    const std::vector<RowOf<CNavInfo>> rows = {
        {"hasTarget", [](CNavInfo& r) { r.m_AnimFlags = Animation::kAutoExposure; }, 0, 1, flags,
         Animation::kAutoExposure | Animation::kTargetPath, nullptr},
        {"AutoExposure", [](CNavInfo& r) { r.m_AnimFlags = 0; }, 0, 1, flags, Animation::kAutoExposure, nullptr},
        {"Alpha", [](CNavInfo& r) { r.m_AnimFlags = Animation::kAlpha; }, 1, 0, flags, 0, nullptr},
        // "All Frames" and "From" are one choice: entry 0 is all frames.
        {"allFrames", [](CNavInfo& r) { r.m_AnimFlags = Animation::kAllFrames; }, 0, 1, flags, 0, nullptr},
        // A typed fraction of a frame count is cut off, not rounded.
        {"Frames", [](CNavInfo& r) { r.m_AnimFrames = 120; }, 120, 48.75,
         [](const CNavInfo& r) { return double(r.m_AnimFrames); }, 48, nullptr},
        {"Passes", [](CNavInfo& r) { r.m_AnimPasses = 12; }, 12, 30,
         [](const CNavInfo& r) { return double(r.m_AnimPasses); }, 30, nullptr},
        {"ResX", [](CNavInfo& r) { r.m_AnimSize[0] = 640; }, 640, 800,
         [](const CNavInfo& r) { return double(r.m_AnimSize[0]); }, 800, nullptr},
        {"ResY", [](CNavInfo& r) { r.m_AnimSize[1] = 480; }, 480, 600,
         [](const CNavInfo& r) { return double(r.m_AnimSize[1]); }, 600, nullptr},
        // Degrees on the dialog, radians in the record.
        {"FOV", [](CNavInfo& r) { r.m_AnimFOV = float(kPi / 3); }, 60, 45,
         [](const CNavInfo& r) { return double(r.m_AnimFOV); }, kPi / 4, nullptr},
        {"Brightness", [](CNavInfo& r) { r.m_AnimBrightness = 0.5f; }, 0.5, -0.25,
         [](const CNavInfo& r) { return double(r.m_AnimBrightness); }, -0.25, nullptr},
        {"Burn", [](CNavInfo& r) { r.m_AnimBurn = 0.25f; }, 0.25, 0.5,
         [](const CNavInfo& r) { return double(r.m_AnimBurn); }, 0.5, nullptr},
        {"Saturation", [](CNavInfo& r) { r.m_AnimSaturation = 0.5f; }, 0.5, 1.25,
         [](const CNavInfo& r) { return double(r.m_AnimSaturation); }, 1.25, nullptr},
        {"StartFrame", [](CNavInfo& r) { r.m_AnimStartFrame = 5; }, 5, 7,
         [](const CNavInfo& r) { return double(r.m_AnimStartFrame); }, 7, nullptr},
        // The last frame shows at most the number of frames.
        {"MaxFrame", [](CNavInfo& r) { r.m_AnimMaxFrame = 500; }, 100, 60,
         [](const CNavInfo& r) { return double(r.m_AnimMaxFrame); }, 60, nullptr},
    };
    checkRows<Animation>("animation", rows, Animation().Bindings().names());
}

TEST(BoundSettings, TheSkyPicturePanelsFillAndWriteTheirTarget) {
    // Precise enough for this test: the document keeps its angles as float, which has about seven
    // digits.
    constexpr double kPi = 3.14159265358979;
    // The HDR background of the visible background: rotation, projection (mapped type with its
    // projection, or the spherical type) and blur.
    const std::vector<Row> background = {
        {"HdrRotation", [](CKyDoc& d) { d.SetBgHdrRotation(float(kPi / 2), 0); }, 90, -45,
         [](const CKyDoc& d) { return double(d.GetBgHdrRotation(0)); }, -kPi / 4, nullptr},
        {"Projection",
         [](CKyDoc& d) { d.SetBackgroundType(CKyDoc::kBgHdrMapped, 0), d.SetBackgroundProjection(1, 0); }, 1, 2,
         [](const CKyDoc& d) { return double(d.GetBackgroundType(0) * 10 + d.GetBackgroundProjection(0)); },
         CKyDoc::kBgHdrSpherical * 10 + 2, nullptr},
        {"HdrBlur", [](CKyDoc& d) { d.SetBgHdrBlur(0.25f, 0); }, 0.25, 0.5,
         [](const CKyDoc& d) { return double(d.GetBgHdrBlur(0)); }, 0.5, nullptr},
    };
    // The Projection row packs type and projection as type * 10 + projection, because one list
    // controls both. It starts as the mapped type with projection 1, which shows entry 1. Choosing
    // entry 2 must switch the type to spherical and store 2 as the projection. Rotation keeps its
    // sign: -45 degrees is expected as -kPi / 4, not as 315 degrees.
    checkRows<HdrBgForm>("HDR background", background, HdrBgForm().Bindings().names());

    const std::vector<Row> image = {
        {"ImageAz", [](CKyDoc& d) { d.SetBgImageRotation(float(kPi / 2), 0); }, 90, 30,
         [](const CKyDoc& d) { return double(d.GetBgImageRotation(0)); }, kPi / 6, nullptr},
        {"Projection", [](CKyDoc& d) { d.SetBackgroundProjection(1, 0); }, 1, 0,
         [](const CKyDoc& d) { return double(d.GetBackgroundProjection(0)); }, 0, nullptr},
    };
    // Here the Projection list is read back without the background type, so unlike the HDR panel's
    // row this one says nothing about the type. An entry of 30 degrees must be stored as kPi / 6.
    checkRows<ImageSkyForm>("image", image, ImageSkyForm().Bindings().names());

    // Rotation and saturation are stored per target and use kTargetSky, whereas intensity and blur
    // have setters without a target. Mixing them up would leave the value that the row reads
    // unchanged. The rotation goes from -90 to 120 degrees, stored as 2 * kPi / 3, about 2.094.
    const std::vector<Row> sky = {
        {"HdrRotation", [](CKyDoc& d) { d.SetBgHdrRotation(float(-kPi / 2), CKyDoc::kTargetSky); }, -90, 120,
         [](const CKyDoc& d) { return double(d.GetBgHdrRotation(CKyDoc::kTargetSky)); }, 2 * kPi / 3, nullptr},
        {"SkyIntensity", [](CKyDoc& d) { d.SetHdrIntensity(2.5f); }, 2.5, 0.75,
         [](const CKyDoc& d) { return double(d.GetHdrIntensity()); }, 0.75, nullptr},
        {"Saturation", [](CKyDoc& d) { d.SetBgHdrSaturation(0.5f, CKyDoc::kTargetSky); }, 0.5, 0.25,
         [](const CKyDoc& d) { return double(d.GetBgHdrSaturation(CKyDoc::kTargetSky)); }, 0.25, nullptr},
        {"HdrBlur", [](CKyDoc& d) { d.SetHdrBlur(0.125f); }, 0.125, 0.5,
         [](const CKyDoc& d) { return double(d.GetHdrBlur()); }, 0.5, nullptr},
    };
    checkRows<HdrSkyForm>("HDR sky", sky, HdrSkyForm().Bindings().names());
}

// The WalkAbout window's three pages against the recording camera: the camera's values are read
// through its answers and written as calls; the view's and the background's are its own fields.
TEST(BoundSettings, TheWalkAboutPagesFillAndWriteTheCameraAndItsView) {
    using zem::test::RecordingNav;
    constexpr double kPi = 3.14159265358979;
    // A table type of its own, because these pages write to two objects, the camera and its view,
    // and each function receives both. It has no field for a host call, as this test does not
    // check the host's log.
    struct NavRow {
        const char* control;
        void (*put)(RecordingNav&, CKyView&);
        double filled;
        double entered;
        double (*stored)(RecordingNav&, CKyView&);
        double expected;
    };
    // The last value the camera was given by a call.
    static auto last = [](RecordingNav& nav, const char* call) {
        // The recorder keeps arguments as text, so the number is parsed back, and std::stod throws
        // if the first argument is no number. No call at all gives -1, which makes a missing write
        // fail. The lambda is static so that the rows can use it without capturing it and still
        // convert to function pointers.
        const auto calls = nav.log.callsTo(call);
        return calls.empty() ? -1.0 : std::stod(calls.back().args.at(0));
    };
    // Takes the camera too, though it isn't used, so that the signature fits the table's stored
    // function.
    auto pixels = [](RecordingNav&, CKyView& v) {
        int w = 0, h = 0;
        v.PixelRes(w, h);
        return double(w) * 10000 + h;
    };
    auto page = [](RecordingNav&, CKyView& v) {
        float w = 0, h = 0;
        v.PageSize(w, h);
        return double(w) * 10000 + double(h);
    };
    // Packs x * 100 + y. From 2 and 3, which read as 203, entering 4 for x must give 403 and for y
    // 204, so the other axis has to stay as it was.
    auto scale = [](RecordingNav& nav, CKyView&) { return double(nav.m_BgScale[0]) * 100 + nav.m_BgScale[1]; };
    // The same packing with signs: the start is 0.5 and -0.25. Entering 0.75 for x must store
    // -0.75, which gives -75 - 0.25 = -75.25. Entering it for y gives 50 - 0.75 = 49.25.
    auto offset = [](RecordingNav& nav, CKyView&) { return double(nav.m_BgOffset[0]) * 100 + nav.m_BgOffset[1]; };
    // Camera rows prepare an answer or a field and then look for the matching setter call, while
    // view rows read the view directly. Speed is shown in percent: 1.5 appears as 150, and 40 must
    // be sent as 0.4. FOV and FOVSpin are two controls for one angle, and each must send it in
    // radians, so 72.5 becomes about 1.265.
    const std::vector<NavRow> rows = {
        {"Projection", [](RecordingNav& n, CKyView&) { n.log.setAnswer("GetProjection", 1); }, 1, 0,
         [](RecordingNav& n, CKyView&) { return last(n, "SetProjection"); }, CNavInfo::kPerspective},
        {"FOV", [](RecordingNav& n, CKyView&) { n.fov = float(kPi / 3); }, 60, 90,
         [](RecordingNav& n, CKyView&) { return last(n, "SetFOV"); }, kPi / 2},
        {"FOVSpin", [](RecordingNav& n, CKyView&) { n.fov = float(kPi / 3); }, 60, 72.5,
         [](RecordingNav& n, CKyView&) { return last(n, "SetFOV"); }, 72.5 * kPi / 180},
        {"MotionDropdown", [](RecordingNav& n, CKyView&) { n.log.setAnswer("GetMotion", 1); }, 1, 0,
         [](RecordingNav& n, CKyView&) { return last(n, "SetMotion"); }, CNavInfo::kWalkthrough},
        {"Speed", [](RecordingNav& n, CKyView&) { n.log.setAnswer("GetSpeed", 1.5); }, 150, 40,
         [](RecordingNav& n, CKyView&) { return last(n, "SetSpeed"); }, 0.4},
        {"Display", [](RecordingNav& n, CKyView&) { n.log.setAnswer("GetDisplayMode", 1); }, 1, 0,
         [](RecordingNav& n, CKyView&) { return last(n, "SetDisplayMode"); }, CNavInfo::kShaded},
        {"radioViewport", [](RecordingNav&, CKyView& v) { v.SetResolutionType(CKyView::kResolutionPrint); }, 2, 0,
         [](RecordingNav&, CKyView& v) { return double(v.ResolutionType()); }, CKyView::kResolutionViewport},
        {"totalPixels", [](RecordingNav&, CKyView& v) { v.SetTotalPixels(500000); }, 500000, 600000,
         [](RecordingNav&, CKyView& v) { return double(v.TotalPixels()); }, 600000},
        {"pixelWidth", [](RecordingNav&, CKyView& v) { v.SetPixelRes(800, 600); }, 800, 1024, pixels, 1024 * 10000 + 600},
        {"pixelHeight", [](RecordingNav&, CKyView& v) { v.SetPixelRes(800, 600); }, 600, 720, pixels, 800 * 10000 + 720},
        {"pageWidth", [](RecordingNav&, CKyView& v) { v.SetPageSize(8.5f, 11.0f); }, 8.5, 6.25, page, 6.25 * 10000 + 11},
        {"pageHeight", [](RecordingNav&, CKyView& v) { v.SetPageSize(8.5f, 11.0f); }, 11, 9.5, page, 8.5 * 10000 + 9.5},
        {"pageDensity", [](RecordingNav&, CKyView& v) { v.SetDensity(150); }, 150, 300,
         [](RecordingNav&, CKyView& v) { return double(v.Density()); }, 300},
        {"pageUnits", [](RecordingNav&, CKyView& v) { v.SetPageUnits(1); }, 1, 0,
         [](RecordingNav&, CKyView& v) { return double(v.PageUnits()); }, 0},
        // The host's drawing units are metres here.
        {"DepthOfField", [](RecordingNav&, CKyView& v) { v.SetDepthOfField(0.5f); }, 0.5, 0.25,
         [](RecordingNav&, CKyView& v) { return double(v.DepthOfField()); }, 0.25},
        {"FocalDistance", [](RecordingNav&, CKyView& v) { v.SetFocalDistance(3.0f); }, 3, 7.5,
         [](RecordingNav&, CKyView& v) { return double(v.FocalDistance()); }, 7.5},
        {"nearClip", [](RecordingNav&, CKyView& v) { v.SetNearClippingPlane(0.5f); }, 0.5, 1.25,
         [](RecordingNav&, CKyView& v) { return double(v.NearClippingPlane()); }, 1.25},
        {"farClip", [](RecordingNav&, CKyView& v) { v.SetFarClippingPlane(500.0f); }, 500, 750,
         [](RecordingNav&, CKyView& v) { return double(v.FarClippingPlane()); }, 750},
        {"FixAspect", [](RecordingNav& n, CKyView&) { n.m_BgFlags = CNavInfo::kBgKeepAspect; }, 1, 0,
         [](RecordingNav& n, CKyView&) { return double(n.m_BgFlags); }, 0},
        {"XScale", [](RecordingNav& n, CKyView&) { n.m_BgScale[0] = 2, n.m_BgScale[1] = 3; }, 2, 4, scale, 403},
        {"YScale", [](RecordingNav& n, CKyView&) { n.m_BgScale[0] = 2, n.m_BgScale[1] = 3; }, 3, 4, scale, 204},
        // Offsets show with their sign reversed.
        {"XOffset", [](RecordingNav& n, CKyView&) { n.m_BgOffset[0] = 0.5f, n.m_BgOffset[1] = -0.25f; }, -0.5, 0.75,
         offset, -75 - 0.25},
        {"YOffset", [](RecordingNav& n, CKyView&) { n.m_BgOffset[0] = 0.5f, n.m_BgOffset[1] = -0.25f; }, 0.25, 0.75,
         offset, 50 - 0.75},
    };
    QStringList covered, bound;
    for (const NavRow& r : rows) {
        SCOPED_TRACE(r.control);
        Host h;
        // The pages edit the view that the camera points to, so the rows get this one and not the
        // render view inside Host. It is declared before the form and therefore outlives it.
        CKyView view(h.host.doc.get());
        RecordingNav& nav = h.nav;
        nav.m_pNavView = &view;
        // The recorder's answers have to be in place before the window is shown, because showing
        // it is what makes the form query the camera.
        nav.log.setAnswer("AttachDisplay", 1);
        // An ordinary speed for the rows that don't set one. It must come before put, or it would
        // replace the 1.5 that the Speed row prepares.
        nav.log.setAnswer("GetSpeed", 1.0);
        r.put(nav, view);
        // A closed window deletes itself once no holder refers to it: the test owns it until then.
        QPointer<NavForm> form = new NavForm();
        // Camera and host are set before show, since there is no separate fill step here: the
        // window fills its pages as it appears.
        form->m_pInfo = &nav;
        form->m_pHost = &h.host;
        form->show();
        // Handles the events that show has posted, so that work the window puts off until then is
        // done before the control is read.
        QCoreApplication::processEvents();
        auto* control = form->findChild<QWidget*>(QLatin1String(r.control));
        ASSERT_NE(control, nullptr);
        EXPECT_NEAR(shown(control), r.filled, 1e-5 * std::max(1.0, std::fabs(r.filled)));
        // Drops the calls made while the window was filling. Otherwise last could return a value
        // sent then, and a change that sends nothing might go unnoticed.
        nav.log.clear();
        enter(control, r.entered);
        EXPECT_NEAR(r.stored(nav, view), r.expected, 1e-5 * std::max(1.0, std::fabs(r.expected)));
        covered << QLatin1String(r.control);
        // The bound names are the same for each form, so they are collected once, from the first
        // row's window, and while it still exists. The camera and view groups of the main page and
        // the groups of the two other pages together make up the list.
        if (bound.isEmpty()) {
            auto* main = form->findChild<WalkAboutMainPage*>();
            bound = main->CameraBindings().names() + main->ViewBindings().names() +
                    form->findChild<WalkAboutEffectsPage*>()->Bindings().names() +
                    form->findChild<WalkAboutBackgroundPage*>()->Bindings().names();
        }
        // QPointer does not own the window, so it is deleted by hand, and before the camera, view
        // and host it points to go out of scope. If the window has already deleted itself, the
        // pointer is null and the delete does nothing.
        delete form.data();
    }
    covered.sort();
    bound.sort();
    EXPECT_EQ(covered, bound) << "every bound control has exactly one row";
}

TEST(BoundSettings, TheSunStudyDialogFillsAndWritesTheCamerasSunStudy) {
    // The record has its own sun study fields, separate from the animation's. MaxFrame is expected
    // to show its stored 120 as it is. Minutes must turn 90.75 into 90, where rounding would give
    // 91. showText compares the whole word of flags, which must go from 1 to 0.
    const std::vector<RowOf<CNavInfo>> rows = {
        {"Type", [](CNavInfo& r) { r.m_SunType = 1; }, 1, 0, [](const CNavInfo& r) { return double(r.m_SunType); }, 0,
         nullptr},
        // A typed fraction of a count is cut off, not rounded.
        {"Minutes", [](CNavInfo& r) { r.m_SunMinutes = 600; }, 600, 90.75,
         [](const CNavInfo& r) { return double(r.m_SunMinutes); }, 90, nullptr},
        {"MinutesPerFrame", [](CNavInfo& r) { r.m_SunMinutesPerFrame = 10; }, 10, 15,
         [](const CNavInfo& r) { return double(r.m_SunMinutesPerFrame); }, 15, nullptr},
        {"Days", [](CNavInfo& r) { r.m_SunDays = 100; }, 100, 30, [](const CNavInfo& r) { return double(r.m_SunDays); },
         30, nullptr},
        {"DaysPerFrame", [](CNavInfo& r) { r.m_SunDaysPerFrame = 7; }, 7, 3,
         [](const CNavInfo& r) { return double(r.m_SunDaysPerFrame); }, 3, nullptr},
        {"passesPerFrame", [](CNavInfo& r) { r.m_SunPasses = 12; }, 12, 40,
         [](const CNavInfo& r) { return double(r.m_SunPasses); }, 40, nullptr},
        {"ResX", [](CNavInfo& r) { r.m_SunSize[0] = 640; }, 640, 800,
         [](const CNavInfo& r) { return double(r.m_SunSize[0]); }, 800, nullptr},
        {"ResY", [](CNavInfo& r) { r.m_SunSize[1] = 480; }, 480, 600,
         [](const CNavInfo& r) { return double(r.m_SunSize[1]); }, 600, nullptr},
        {"Brightness", [](CNavInfo& r) { r.m_SunBrightness = 0.5f; }, 0.5, -0.25,
         [](const CNavInfo& r) { return double(r.m_SunBrightness); }, -0.25, nullptr},
        {"Burn", [](CNavInfo& r) { r.m_SunBurn = 0.25f; }, 0.25, 0.75,
         [](const CNavInfo& r) { return double(r.m_SunBurn); }, 0.75, nullptr},
        {"Saturation", [](CNavInfo& r) { r.m_SunSaturation = 0.5f; }, 0.5, 2.25,
         [](const CNavInfo& r) { return double(r.m_SunSaturation); }, 2.25, nullptr},
        {"StartFrame", [](CNavInfo& r) { r.m_SunStartFrame = 4; }, 4, 9,
         [](const CNavInfo& r) { return double(r.m_SunStartFrame); }, 9, nullptr},
        {"MaxFrame", [](CNavInfo& r) { r.m_SunMaxFrame = 120; }, 120, 80,
         [](const CNavInfo& r) { return double(r.m_SunMaxFrame); }, 80, nullptr},
        {"showText", [](CNavInfo& r) { r.m_SunFlags = 1; }, 1, 0, [](const CNavInfo& r) { return double(r.m_SunFlags); },
         0, nullptr},
    };
    checkRows<SunStudy>("sun study", rows, SunStudy().Bindings().names());
}

TEST(BoundSettings, TheOptionsWindowFillsAndWritesTheProductSettings) {
    using Options = OptionsForm::ProductOptions;
    // The form is never handed the options object that the row writes and reads. The row can
    // therefore pass only if separate ProductOptions objects reach the same stored settings.
    const std::vector<RowOf<Options>> rows = {
        {"embedTextures", [](Options& o) { o.SetEmbed(0); }, 0, 1,
         [](const Options& o) { return double(o.Embed()); }, 1, nullptr},
    };
    // With a single row, the comparison of names also states that embedTextures is the one control
    // this window binds. Binding another needs a row here.
    checkRows<OptionsForm>("options", rows, OptionsForm().Bindings().names());
}
