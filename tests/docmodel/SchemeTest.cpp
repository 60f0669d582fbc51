// Lighting schemes (*.ZemLighting) and the built-in presets.
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyXmlReader.h"
#include "kyobjects/CKyXmlWriter.h"
#include "kyobjects/KyText.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Gives every lighting value of the document and its sun a value different from the default.
void fillEverything(CKyDoc& doc)
{
    // The numbers set here are quoted again by the tests below. The broken-file cases search the
    // written text for skyType="2", reflectiveBounces="17" and time="1001", and the preset test
    // expects fog on, 6 channels, 17 reflective bounces and latitude -33.87 to survive. A change
    // here has to be made there as well.
    KyLightingSettings L;
    L.m_SunOn = 0;
    L.m_SkyOn = 0;
    L.m_SkyType = 2;
    L.m_SkyVisibilityOn = 0;
    L.m_SkyReflectedOn = 0;
    L.m_SkyStudioOn = 1;
    L.m_LuminairesOn = 0;
    // Holds quotes, angle brackets and an ampersand, which have to be escaped in an XML attribute,
    // and a letter outside ASCII.
    L.m_HdrFilename = u"/sky/\u00e9vening \"<&>\".hdr";
    L.m_HdrIntensity = 2.5f;
    L.m_HdrBlur = 0.125f;
    L.m_SkyIntensity = 3.25f;
    L.m_SkylightSaturation = 0.1f;
    L.m_SkyChannel = 5;
    L.m_IndirectLightingOn = 1;
    L.m_NumIndirectBounces = 4;
    L.m_AmbientType = 3;
    // One third has no exact binary form, so the exact comparison after the round trip holds only
    // if enough digits are written. In the same way 0.7f has to appear as 0.699999988, not as 0.7.
    L.m_AmbientMultiplier = 1.0f / 3.0f;
    L.m_MonteCarloReflectionsOn = 1;
    L.m_CausticsDisabled = 1;
    L.m_NoTransparentAlpha = 1;
    L.m_AutoDaylightPortalsOn = 1;
    L.m_ReflectiveBounces = 17;
    L.m_RefractiveBounces = 23;
    L.m_LightsPerPass = 9;
    L.m_ColorBleed = 0.7f;
    L.m_NumLightingChannels = 6;
    // Fills nine names, "Kanal A ü" to "Kanal I ü", although the channel count above is 6.
    for (int i = 0; i < 9; ++i)
        L.m_ChannelNames[std::size_t(i)] = u"Kanal " + std::u16string(1, char16_t(u'A' + i)) + u" \u00fc";
    L.m_GlowChannel = 4;
    L.m_FogEnabled = 1;
    L.m_FogDensity = 0.3f;
    L.m_FogAbsorption = 0.2f;
    L.m_FogScatterDirection = -0.4f;
    L.m_FogColor[0] = 0.9f;
    L.m_FogColor[1] = 0.8f;
    L.m_FogColor[2] = 0.7f;
    L.m_CustomVisibleSkyOn = 1;
    // 2 rather than 1, so that code which squeezed the value to a plain on/off flag would alter
    // it.
    L.m_CustomReflectedSkyOn = 2;
    L.m_CustomRefractedSkyOn = 1;
    for (int t = 0; t < 4; ++t) {
        KyBackground& b = L.m_Backgrounds[std::size_t(t)];
        // k runs from 0.01 to 0.04, so the same field differs between the four backgrounds and
        // mixing up two of them would show.
        const float k = 0.01f * float(t + 1);
        // Counts down 3, 2, 1, 0 as t goes up, so the type is never the default in all four
        // backgrounds at once.
        b.m_Type = 3 - t;
        b.m_UseImage = 1;
        b.m_Multiplier = 2.0f + k;
        b.m_ColorType = 2;
        // Three colours of three components each; for t = 0, i = 2, c = 1 the value is 0.3 + 0.01
        // + 0.01 = 0.32.
        for (int i = 0; i < 3; ++i)
            for (int c = 0; c < 3; ++c)
                b.m_Colors[i][c] = 0.1f * float(i + 1) + 0.01f * float(c) + k;
        b.m_GradientAngles[0] = -0.3f + k;
        b.m_GradientAngles[1] = 0.2f + k;
        b.m_GradientAngles[2] = 1.2f + k;
        b.m_ImageFile = u"back" + std::u16string(1, char16_t(u'0' + t)) + u".png";
        b.m_Projection = (t + 1) % 3;
        b.m_ImageRotation = 0.5f + k;
        b.m_ImageAngles[0] = -0.25f + k;
        b.m_ImageAngles[1] = 0.75f + k;
        b.m_WidthAngle = 3.0f + k;
        b.m_XScale = 1.5f + k;
        b.m_YScale = 0.5f + k;
        b.m_XOffset = -0.1f + k;
        b.m_YOffset = 0.2f + k;
        b.m_HdrFile = u"hdr" + std::u16string(1, char16_t(u'0' + t)) + u".exr";
        b.m_HdrRotation = 1.25f + k;
        b.m_HdrBlur = 0.5f + k;
        b.m_HdrSaturation = 0.25f + k;
    }
    doc.SetLightingSettings(L);
    // The sun is an object of its own that the document owns, not part of KyLightingSettings,
    // which is why the tests compare the two separately.
    CKySun* s = doc.Sun();
    s->SetLatitude(-33.87f);
    s->SetLongitude(151.21f);
    s->SetTimeZone(10.5f);
    s->SetDate(300);
    // Minutes after midnight: 1001 is 16:41.
    s->SetTime(1001);
    s->SetDaylightTime(1);
    s->SetAzimuth(-1.1f);
    s->SetAltitude(0.3f);
    s->SetNorth(0.7f);
    s->SetIntensity(4.0f);
    s->SetHighlight(0.6f);
    s->SetCloudiness(0.35f);
    s->SetChannel(2);
    s->SetFlags(1);
}

std::filesystem::path schemePath()
{
    return zem::test::makeTempFolder("scheme") / "Evening.ZemLighting";
}

// Stops at the first step that fails. The result of Close must count too: for a path in a missing
// folder, Init and the scheme writer both succeed and only Close returns 0.
bool writeScheme(const CKyDoc& doc, const std::filesystem::path& path)
{
    CKyXmlWriter writer;
    return writer.Init(ky::fromPath(path), 0, -1) && doc.WriteLightingScheme(writer) && writer.Close();
}

std::string readText(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the first occurrence only. If the text isn't found, the test is marked as failed and
// the text comes back unchanged; without that check a case below would quietly feed the good file
// to the reader. EXPECT is used because ASSERT can't be used in a function that returns a value.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(LightingScheme, RoundTripOfEveryValue)
{
    CKyDoc source;
    fillEverything(source);
    // If the source equalled the defaults, the comparison at the end would pass even with a reader
    // that did nothing.
    ASSERT_FALSE(source.LightingSettings() == KyLightingSettings());
    const auto path = schemePath();
    ASSERT_TRUE(writeScheme(source, path));

    CKyDoc target;
    // Shows that the target starts out different, so the equality below has to come from reading
    // the file.
    ASSERT_FALSE(target.LightingSettings() == source.LightingSettings());
    CKyXmlReader reader;
    ASSERT_TRUE(reader.Init(ky::fromPath(path)));
    ASSERT_EQ(target.ReadLightingScheme(reader), 1);
    EXPECT_TRUE(target.LightingSettings() == source.LightingSettings());
    EXPECT_TRUE(*target.Sun() == *source.Sun());
    // The version cases of the next test edit exactly this attribute text.
    EXPECT_NE(readText(path).find("<ZemLighting version=\"1\""), std::string::npos);
}

TEST(LightingScheme, BrokenFilesLeaveTheDocumentExactlyAsItWas)
{
    CKyDoc source;
    fillEverything(source);
    const auto path = schemePath();
    ASSERT_TRUE(writeScheme(source, path));
    // Each edited case below is this valid text with one thing spoiled, so a refusal can be put
    // down to that one thing.
    const std::string good = readText(path);

    struct Case {
        const char* what;
        std::string text;
    };
    // The foreign root changes both the opening and the closing tag, so the XML stays well formed
    // and only the root name is wrong. "1x" begins with a valid number, so a parser that stops at
    // the first bad character would accept it. 1e300 fits a double but not a float, and the
    // 20-digit time exceeds even 64 bits. Cutting 20 characters from the end is more than the 14
    // of the closing tag.
    std::vector<Case> cases = {
        {"truncated early", good.substr(0, good.size() / 10)},
        {"truncated in the middle", good.substr(0, good.size() / 2)},
        {"truncated near the end", good.substr(0, good.size() - 20)},
        {"empty", ""},
        {"not XML", "this is not a lighting scheme"},
        {"foreign root", replaced(replaced(good, "<ZemLighting", "<KyMaterial"), "</ZemLighting>", "</KyMaterial>")},
        {"newer version", replaced(good, "version=\"1\"", "version=\"2\"")},
        {"version not a number", replaced(good, "version=\"1\"", "version=\"1x\"")},
        {"malformed number", replaced(good, "reflectiveBounces=\"17\"", "reflectiveBounces=\"seventeen\"")},
        {"missing value", replaced(good, "refractiveBounces=\"23\"", "")},
        {"out of range", replaced(good, "skyType=\"2\"", "skyType=\"9\"")},
        {"NaN", replaced(good, "colorBleed=\"0.699999988\"", "colorBleed=\"nan\"")},
        {"float overflow", replaced(good, "hdrIntensity=\"2.5\"", "hdrIntensity=\"1e300\"")},
        {"bad triple", replaced(good, "color=\"0.899999976 0.800000012 0.699999988\"", "color=\"0.9 0.8\"")},
        {"integer overflow", replaced(good, "time=\"1001\"", "time=\"99999999999999999999\"")},
        {"huge text", replaced(good, "hdrFile=\"hdr0.exr\"", "hdrFile=\"" + std::string(5000, 'x') + "\"")},
    };
    for (const auto& c : cases) {
        CKyDoc doc;
        // 7 and 12 differ from the 3.25 and -33.87 in the file and also from a new document's
        // values, so both a partly applied scheme and a reset to defaults would be noticed.
        doc.SetSkyIntensity(7.0f);
        doc.Sun()->SetLatitude(12.0f);
        // Copies, not references: they must keep the old state while the reader works on the
        // document.
        const KyLightingSettings before = doc.LightingSettings();
        const CKySun sunBefore = *doc.Sun();
        CKyXmlReader reader;
        // Some texts may already be refused at this point. If the reader accepts one,
        // ReadLightingScheme has to return 0; the document is compared in either case.
        if (reader.InitFromText(c.text)) {
            EXPECT_EQ(doc.ReadLightingScheme(reader), 0) << c.what;
        }
        EXPECT_TRUE(doc.LightingSettings() == before) << c.what;
        EXPECT_TRUE(*doc.Sun() == sunBefore) << c.what;
    }
    // A reader that was never given a file is refused as well, and a missing file already fails in
    // Init.
    CKyDoc doc;
    CKyXmlReader closed;
    EXPECT_EQ(doc.ReadLightingScheme(closed), 0);
    EXPECT_EQ(closed.Init(u"/no/such/file.ZemLighting"), 0);
}

TEST(LightingScheme, WriterReplacesFilesWholeAndFailsCleanly)
{
    CKyDoc doc;
    const auto path = schemePath();
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the writer starts.
    std::ofstream(path) << "previous content";
    ASSERT_TRUE(writeScheme(doc, path));
    EXPECT_EQ(readText(path).find("previous"), std::string::npos);
    EXPECT_NE(readText(path).find("</ZemLighting>"), std::string::npos);

    CKyXmlWriter writer;
    // The missing folder goes unnoticed until Close, so a caller who ignores the result of Close
    // would take the file as written.
    ASSERT_TRUE(writer.Init(ky::fromPath(path.parent_path() / "missing" / "x.ZemLighting"), 0, -1));
    ASSERT_TRUE(doc.WriteLightingScheme(writer));
    EXPECT_EQ(writer.Close(), 0);
    EXPECT_EQ(writer.Init(ky::fromPath(path), 1, -1), 0) << "unknown flags are refused";
    // After a refused Init there is nothing open, and Close reports that with 0.
    EXPECT_EQ(writer.Close(), 0);
    // Opening and closing without content must leave the scheme written earlier in place, which
    // the check for the closing tag confirms.
    ASSERT_TRUE(writer.Init(ky::fromPath(path), 0, -1));
    EXPECT_EQ(writer.Close(), 0) << "nothing written without content";
    EXPECT_NE(readText(path).find("</ZemLighting>"), std::string::npos);
    // A writer holds one document: a second scheme into it is refused.
    ASSERT_TRUE(writer.Init(ky::fromPath(path), 0, 0));
    EXPECT_EQ(doc.WriteLightingScheme(writer), 1);
    EXPECT_EQ(doc.WriteLightingScheme(writer), 0);
    // The refused second scheme doesn't spoil the first; the document still closes successfully.
    EXPECT_EQ(writer.Close(), 1);
    // rfind with start position 0 can match only at the beginning, so this counts names with a
    // leading dot: ".x" counts, "Evening.ZemLighting" doesn't.
    std::size_t leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        leftovers += entry.path().filename().string().rfind(".", 0) == 0 ? 1 : 0;
    EXPECT_EQ(leftovers, 0u) << "no temporary files left behind";
}

TEST(LightingPresets, EachPresetSetsWhatItsPageSays)
{
    struct Case {
        int code;
        // A skyType of -1 means that the type is not checked for that preset.
        int sun, sky, skyType, studio, lights, indirect, bounces, ambient, portals, customVisible;
    };
    const Case cases[] = {
        {CKyDoc::kPresetStudio, 0, 1, 3, 1, 1, 2, 2, 1, 0, 0},
        {CKyDoc::kPresetExterior, 1, 1, 1, 0, 0, 2, 2, 2, 0, 0},
        {CKyDoc::kPresetInteriorDaylight, 1, 1, 1, 0, 0, 1, 4, 1, 1, 0},
        {CKyDoc::kPresetInteriorLighting, 0, 0, -1, 0, 1, 1, 3, 1, 0, 1},
    };
    for (const auto& c : cases) {
        CKyDoc doc;
        // Starting from foreign values makes the preset prove each setting: sky intensity has to
        // go from 3.25 to 1, sun intensity from 4 to 1 and the reflected sky switch from 2 to 0.
        fillEverything(doc);
        doc.SetLightingPresetName(u"Stored");
        doc.m_LightingPreset = c.code;
        // -1 applies the preset whose code is already stored in the document, here the one
        // assigned just above. Success also clears the stored preset name.
        ASSERT_EQ(doc.SetLightingFromPreset(-1), 1) << c.code;
        EXPECT_EQ(doc.GetSunOn(), c.sun) << c.code;
        EXPECT_EQ(doc.GetSkyOn(), c.sky) << c.code;
        if (c.skyType >= 0) {
            EXPECT_EQ(doc.GetSkyType(), c.skyType) << c.code;
        }
        EXPECT_EQ(doc.GetSkyStudioOn(), c.studio) << c.code;
        EXPECT_EQ(doc.GetLuminairesOn(), c.lights) << c.code;
        EXPECT_EQ(doc.GetIndirectLightingOn(), c.indirect) << c.code;
        EXPECT_EQ(doc.GetNumIndirectBounces(), c.bounces) << c.code;
        EXPECT_EQ(doc.GetAmbientType(), c.ambient) << c.code;
        EXPECT_EQ(doc.GetAmbientMultiplier(), 1.0f) << c.code;
        EXPECT_EQ(doc.GetAutoDaylightPortalsOn(), c.portals) << c.code;
        EXPECT_EQ(doc.GetCustomVisibleSkyOn(), c.customVisible) << c.code;
        EXPECT_EQ(doc.GetCustomReflectedSkyOn(), 0) << c.code;
        EXPECT_EQ(doc.GetCustomRefractedSkyOn(), 0) << c.code;
        EXPECT_EQ(doc.GetSkyIntensity(), 1.0f) << c.code;
        EXPECT_EQ(doc.Sun()->Intensity(), 1.0f) << c.code;
        EXPECT_EQ(doc.m_LightingPreset, c.code);
        EXPECT_EQ(doc.LightingPresetName(), u"");
        // What the presets leave alone: fog, channels, glow channel, bounces of specular paths.
        EXPECT_EQ(doc.IsFogEnabled(), 1);
        EXPECT_EQ(doc.NumLightingChannels(), 6);
        EXPECT_EQ(doc.GetReflectiveBounces(), 17);
        EXPECT_EQ(doc.Sun()->Latitude(), -33.87f);
    }
    CKyDoc studio;
    studio.SetLightingFromPreset(CKyDoc::kPresetStudio);
    float bottom[3], top[3];
    // Background 3 of the studio preset: colour 0 is its lower end and colour 2 its upper end.
    // Only the red component is compared.
    studio.GetBackgroundColor(bottom, 0, 3);
    studio.GetBackgroundColor(top, 2, 3);
    EXPECT_EQ(studio.GetBackgroundColorType(3), 1);
    EXPECT_LT(bottom[0], top[0]) << "a backdrop brighter overhead";
    CKyDoc night;
    night.SetLightingFromPreset(CKyDoc::kPresetInteriorLighting);
    float bg[3];
    night.GetBackgroundColor(bg, 0, 0);
    // The three components together stay below 0.2, which is close to black but need not be
    // exactly black.
    EXPECT_LT(bg[0] + bg[1] + bg[2], 0.2f);
}

TEST(LightingPresets, CustomAndUnknownCodesChangeNothing)
{
    // -7 only marks the case that passes -1; it never reaches the document itself, though failure
    // messages print it.
    for (int code : {CKyDoc::kPresetCustom, 1, 5, 99, -7}) {
        CKyDoc doc;
        fillEverything(doc);
        // With the custom code stored, -1 resolves to custom too and has to be refused like the
        // explicit code.
        doc.m_LightingPreset = CKyDoc::kPresetCustom;
        doc.SetLightingPresetName(u"Mine");
        const KyLightingSettings before = doc.LightingSettings();
        EXPECT_EQ(doc.SetLightingFromPreset(code == -7 ? -1 : code), 0) << code;
        EXPECT_TRUE(doc.LightingSettings() == before) << code;
        // Unlike a successful preset, a refused one keeps the name.
        EXPECT_EQ(doc.LightingPresetName(), u"Mine");
        EXPECT_EQ(doc.m_LightingPreset, CKyDoc::kPresetCustom);
    }
}

TEST(LightingPresets, ANewDocumentIsInTheExteriorPreset)
{
    CKyDoc fresh;
    EXPECT_EQ(fresh.m_LightingPreset, CKyDoc::kPresetExterior);
    CKyDoc applied;
    fillEverything(applied);
    const CKySun sun = *fresh.Sun();
    *applied.Sun() = sun;
    applied.SetLightingSettings(fresh.LightingSettings());
    // At this point the settings equal those of a new document except for the sun switch. The
    // preset therefore has to turn the sun back on and must move no other setting away from its
    // default.
    applied.SetSunOn(0);
    ASSERT_EQ(applied.SetLightingFromPreset(CKyDoc::kPresetExterior), 1);
    EXPECT_TRUE(applied.LightingSettings() == fresh.LightingSettings());
}
