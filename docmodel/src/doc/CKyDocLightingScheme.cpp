// Lighting schemes (*.ZemLighting): every lighting value of the document and its sun as one
// versioned XML document (docs/formats.md, "Lighting schemes"). One visitor walks the values
// so that writing and reading cannot drift apart.
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyXmlReader.h"
#include "kyobjects/CKyXmlWriter.h"
#include "xml/KyXmlImpl.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// Written as the root element's name and compared exactly on reading.
constexpr const char* kRoot = "ZemLighting";
// Longest text SchemeReader accepts, in UTF-16 units after conversion; a longer one fails the
// whole read.
constexpr std::size_t kMaxTextChars = 4096;
// Bound for values with no narrower range. It lies well inside the range of float, so accepted
// values stay finite.
constexpr float kBig = 1e30f;

// Position is the background target, 0 to 3, so the order must match m_Backgrounds.
const char* kBackgroundElements[4] = {"VisibleBackground", "ReflectedBackground", "RefractedBackground", "SkyBackground"};

// Values of a scheme, visited in file order.
template <class V>
void visitScheme(V& v, KyLightingSettings& L, float sun[9], int sunInts[5])
{
    // Each call names element, attribute, value and inclusive bounds. The writer ignores the
    // bounds, while the reader rejects a value outside them instead of clamping: skyType 5 fails
    // the read. The reader also requires every attribute visited here, so adding a line makes
    // files without that attribute unreadable.
    v.integer("Sources", "sunOn", L.m_SunOn, 0, 1);
    v.integer("Sources", "skyOn", L.m_SkyOn, 0, 1);
    v.integer("Sources", "skyType", L.m_SkyType, 1, 4);
    v.integer("Sources", "skyVisibilityOn", L.m_SkyVisibilityOn, 0, 1);
    v.integer("Sources", "skyReflectedOn", L.m_SkyReflectedOn, 0, 1);
    v.integer("Sources", "skyStudioOn", L.m_SkyStudioOn, 0, 1);
    v.integer("Sources", "luminairesOn", L.m_LuminairesOn, 0, 1);

    v.text("Sky", "hdrFile", L.m_HdrFilename);
    v.real("Sky", "hdrIntensity", L.m_HdrIntensity, 0.0f, kBig);
    v.real("Sky", "hdrBlur", L.m_HdrBlur, 0.0f, kBig);
    v.real("Sky", "intensity", L.m_SkyIntensity, 0.0f, kBig);
    v.real("Sky", "saturation", L.m_SkylightSaturation, 0.0f, kBig);
    v.integer("Sky", "channel", L.m_SkyChannel, 0, 7);

    v.integer("Illumination", "indirect", L.m_IndirectLightingOn, 0, 2);
    v.integer("Illumination", "indirectBounces", L.m_NumIndirectBounces, 0, 100);
    v.integer("Illumination", "ambientType", L.m_AmbientType, 0, 100);
    v.real("Illumination", "ambientMultiplier", L.m_AmbientMultiplier, 0.0f, kBig);
    v.integer("Illumination", "monteCarloReflections", L.m_MonteCarloReflectionsOn, 0, 1);
    v.integer("Illumination", "causticsDisabled", L.m_CausticsDisabled, 0, 1);
    v.integer("Illumination", "noTransparentAlpha", L.m_NoTransparentAlpha, 0, 1);
    v.integer("Illumination", "autoDaylightPortals", L.m_AutoDaylightPortalsOn, 0, 1);
    v.integer("Illumination", "reflectiveBounces", L.m_ReflectiveBounces, 0, 1000);
    v.integer("Illumination", "refractiveBounces", L.m_RefractiveBounces, 0, 1000);
    v.integer("Illumination", "lightsPerPass", L.m_LightsPerPass, 1, 1000000);
    v.real("Illumination", "colorBleed", L.m_ColorBleed, 0.0f, 1.0f);

    v.integer("Channels", "count", L.m_NumLightingChannels, 1, 8);
    v.integer("Channels", "glow", L.m_GlowChannel, 0, 7);
    static const char* names[9] = {"name0", "name1", "name2", "name3", "name4", "name5", "name6", "name7", "background"};
    // Index 8 is the background's name, which is why its attribute is not numbered.
    for (int i = 0; i < 9; ++i)
        v.text("Channels", names[i], L.m_ChannelNames[static_cast<std::size_t>(i)]);

    v.integer("Fog", "enabled", L.m_FogEnabled, 0, 1);
    v.real("Fog", "density", L.m_FogDensity, 0.0f, 1.0f);
    v.real("Fog", "absorption", L.m_FogAbsorption, 0.0f, 1.0f);
    v.real("Fog", "scatterDirection", L.m_FogScatterDirection, -1.0f, 1.0f);
    v.triple("Fog", "color", L.m_FogColor, 0.0f, kBig);

    v.integer("Backgrounds", "customVisible", L.m_CustomVisibleSkyOn, 0, 2);
    v.integer("Backgrounds", "customReflected", L.m_CustomReflectedSkyOn, 0, 2);
    v.integer("Backgrounds", "customRefracted", L.m_CustomRefractedSkyOn, 0, 2);
    // Every background is stored in full, whether or not the custom switches above select it.
    for (int t = 0; t < 4; ++t) {
        KyBackground& b = L.m_Backgrounds[static_cast<std::size_t>(t)];
        const char* e = kBackgroundElements[t];
        v.integer(e, "type", b.m_Type, 0, 3);
        v.integer(e, "useImage", b.m_UseImage, 0, 1);
        v.real(e, "multiplier", b.m_Multiplier, 0.0f, kBig);
        v.integer(e, "colorType", b.m_ColorType, 0, 2);
        v.triple(e, "color0", b.m_Colors[0], 0.0f, kBig);
        v.triple(e, "color1", b.m_Colors[1], 0.0f, kBig);
        v.triple(e, "color2", b.m_Colors[2], 0.0f, kBig);
        // The three gradient angles share one attribute, written as numbers separated by spaces,
        // just like a colour.
        v.triple(e, "gradientAngles", b.m_GradientAngles, -kBig, kBig);
        v.text(e, "image", b.m_ImageFile);
        v.integer(e, "projection", b.m_Projection, 0, 2);
        v.real(e, "imageRotation", b.m_ImageRotation, -kBig, kBig);
        v.real(e, "imageBottomAngle", b.m_ImageAngles[0], -kBig, kBig);
        v.real(e, "imageTopAngle", b.m_ImageAngles[1], -kBig, kBig);
        v.real(e, "widthAngle", b.m_WidthAngle, -kBig, kBig);
        v.real(e, "xScale", b.m_XScale, -kBig, kBig);
        v.real(e, "yScale", b.m_YScale, -kBig, kBig);
        v.real(e, "xOffset", b.m_XOffset, -kBig, kBig);
        v.real(e, "yOffset", b.m_YOffset, -kBig, kBig);
        v.text(e, "hdrFile", b.m_HdrFile);
        v.real(e, "hdrRotation", b.m_HdrRotation, -kBig, kBig);
        v.real(e, "hdrBlur", b.m_HdrBlur, 0.0f, kBig);
        v.real(e, "hdrSaturation", b.m_HdrSaturation, 0.0f, kBig);
    }

    // The slot numbers of sun and sunInts are a private agreement with sunToArrays and
    // arraysToSun; change all three together.
    v.real("Sun", "latitude", sun[0], -kBig, kBig);
    v.real("Sun", "longitude", sun[1], -kBig, kBig);
    v.real("Sun", "timeZone", sun[2], -kBig, kBig);
    // The full int range is allowed, so only text that is not an int is rejected here.
    v.integer("Sun", "date", sunInts[0], std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    v.integer("Sun", "time", sunInts[1], std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    v.integer("Sun", "daylightTime", sunInts[2], 0, 1);
    v.real("Sun", "azimuth", sun[3], -kBig, kBig);
    v.real("Sun", "altitude", sun[4], -kBig, kBig);
    v.real("Sun", "north", sun[5], -kBig, kBig);
    v.real("Sun", "intensity", sun[6], 0.0f, kBig);
    v.real("Sun", "highlight", sun[7], 0.0f, kBig);
    v.real("Sun", "cloudiness", sun[8], 0.0f, 1.0f);
    v.integer("Sun", "channel", sunInts[3], 0, 7);
    v.integer("Sun", "flags", sunInts[4], std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

// Copies the sun into plain arrays, because the visitor needs references to values and the sun
// offers only getters and setters. Real values go to f and integers to n.
void sunToArrays(const CKySun& s, float f[9], int n[5])
{
    f[0] = s.Latitude();
    f[1] = s.Longitude();
    f[2] = s.TimeZone();
    f[3] = s.Azimuth();
    f[4] = s.Altitude();
    f[5] = s.North();
    f[6] = s.Intensity();
    f[7] = s.Highlight();
    f[8] = s.Cloudiness();
    n[0] = s.Date();
    n[1] = s.Time();
    n[2] = s.DaylightTime();
    n[3] = s.Channel();
    n[4] = s.Flags();
}

// Takes the slots filled by sunToArrays back into the sun, through its setters. n[4] holds the
// flags and is applied ahead of n[0] to n[3].
void arraysToSun(const float f[9], const int n[5], CKySun& s)
{
    s.SetLatitude(f[0]);
    s.SetLongitude(f[1]);
    s.SetTimeZone(f[2]);
    s.SetAzimuth(f[3]);
    s.SetAltitude(f[4]);
    s.SetNorth(f[5]);
    s.SetIntensity(f[6]);
    s.SetHighlight(f[7]);
    s.SetCloudiness(f[8]);
    s.SetFlags(n[4]);
    s.SetDate(n[0]);
    s.SetTime(n[1]);
    s.SetDaylightTime(n[2]);
    s.SetChannel(n[3]);
}

std::string formatFloat(float value)
{
    char buffer[32];
    // Nine significant digits are enough for any float to read back as exactly the same value;
    // 0.1f becomes 0.100000001. The longest result is far below 32 characters.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

// Visitor that stores each value as an attribute below the root. Its methods have the same
// signatures as those of SchemeReader, which lets one template serve both. The node is a handle,
// so changes go straight into the caller's document.
class SchemeWriter {
public:
    explicit SchemeWriter(pugi::xml_node root) : m_Root(root) {}

    void integer(const char* e, const char* a, int& value, int, int) { node(e).append_attribute(a) = value; }
    void real(const char* e, const char* a, float& value, float, float)
    {
        node(e).append_attribute(a) = formatFloat(value).c_str();
    }
    void triple(const char* e, const char* a, float* value, float, float)
    {
        const std::string text = formatFloat(value[0]) + " " + formatFloat(value[1]) + " " + formatFloat(value[2]);
        node(e).append_attribute(a) = text.c_str();
    }
    void text(const char* e, const char* a, std::u16string& value)
    {
        node(e).append_attribute(a) = ky::toUtf8(value).c_str();
    }

private:
    // Finds the element or creates it on first use, so values of one group share an element and
    // elements appear in visiting order.
    pugi::xml_node node(const char* e)
    {
        pugi::xml_node n = m_Root.child(e);
        return n ? n : m_Root.append_child(e);
    }
    pugi::xml_node m_Root;
};

// Visitor that reads each value back and checks it. An error clears m_bOk for good but does not
// stop the walk, and the value concerned keeps what it held, so the caller must check ok() before
// using the results.
class SchemeReader {
public:
    explicit SchemeReader(pugi::xml_node root) : m_Root(root) {}
    bool ok() const { return m_bOk; }

    void integer(const char* e, const char* a, int& value, int lo, int hi)
    {
        const char* s = attribute(e, a);
        if (!s)
            return;
        // strtoll sets errno on overflow but never clears it, so an old ERANGE would reject a good
        // number.
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(s, &end, 10);
        // The whole attribute must be a number: empty text stops at its start, and "3x" leaves a
        // remainder. The bounds are checked in 64 bits, before the narrowing to int.
        if (end == s || *end != '\0' || errno == ERANGE || v < lo || v > hi)
            m_bOk = false;
        else
            value = static_cast<int>(v);
    }
    void real(const char* e, const char* a, float& value, float lo, float hi)
    {
        const char* s = attribute(e, a);
        float v = 0.0f;
        // A missing attribute and a malformed number both end in the failure branch.
        if (s && parseFloat(s, v, lo, hi))
            value = v;
        else
            m_bOk = false;
    }
    // Reads exactly three numbers separated by spaces. They are parsed into a local array first,
    // so a bad third number cannot leave the target half changed. For "1 0.5 0" the parts are "1",
    // "0.5" and "0", and pos ends at the text's length.
    void triple(const char* e, const char* a, float* value, float lo, float hi)
    {
        const char* s = attribute(e, a);
        if (!s)
            return;
        float v[3];
        std::string text(s);
        std::size_t pos = 0;
        for (int i = 0; i < 3; ++i) {
            while (pos < text.size() && text[pos] == ' ')
                ++pos;
            const std::size_t end = text.find(' ', pos);
            const std::string part = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            // With fewer than three numbers the part is empty, which fails here.
            if (part.empty() || !parseFloat(part.c_str(), v[i], lo, hi)) {
                m_bOk = false;
                return;
            }
            pos = end == std::string::npos ? text.size() : end;
        }
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        // Anything left after trailing spaces, such as a fourth number, is an error.
        if (pos != text.size()) {
            m_bOk = false;
            return;
        }
        std::copy(v, v + 3, value);
    }
    void text(const char* e, const char* a, std::u16string& value)
    {
        const char* s = attribute(e, a);
        if (!s)
            return;
        std::u16string t = ky::fromUtf8(s);
        // Empty text is valid as long as the attribute exists, so an unset file name survives a
        // round trip.
        if (t.size() > kMaxTextChars)
            m_bOk = false;
        else
            value = std::move(t);
    }

private:
    // Returns the attribute's text, or null after recording the failure when the element or the
    // attribute is missing. An attribute that is present but empty gives an empty string, not
    // null. The text belongs to the XML document.
    const char* attribute(const char* e, const char* a)
    {
        const pugi::xml_node n = m_Root.child(e);
        const pugi::xml_attribute attr = n ? n.attribute(a) : pugi::xml_attribute();
        if (!attr) {
            m_bOk = false;
            return nullptr;
        }
        return attr.value();
    }
    bool parseFloat(const char* s, float& out, float lo, float hi)
    {
        errno = 0;
        char* end = nullptr;
        const double v = std::strtod(s, &end);
        // strtod accepts "nan" and "inf". The finite test is needed because NaN compares false
        // with both bounds and would pass them.
        if (end == s || *end != '\0' || !std::isfinite(v) || v < lo || v > hi)
            return false;
        out = static_cast<float>(v);
        return std::isfinite(out);
    }

    pugi::xml_node m_Root;
    bool m_bOk = true;
};

}  // namespace

// Fills an open, still empty writer with the scheme and returns 1, or returns 0 without changing
// anything.
int CKyDoc::WriteLightingScheme(CKyXmlWriter& writer) const
{
    CKyXmlWriter::Impl* w = writer.impl();
    // An XML document has one root element, so a writer that already has one is refused.
    if (!w || !w->open || w->doc.document_element())
        return 0;
    pugi::xml_node root = w->doc.append_child(kRoot);
    root.append_attribute("version") = kLightingSchemeVersion;
    // The shared visitor takes modifiable references for the reader's sake; a copy lets this const
    // method use it.
    KyLightingSettings copy = m_L;
    float sun[9];
    int sunInts[5];
    sunToArrays(m_Sun, sun, sunInts);
    SchemeWriter v(root);
    visitScheme(v, copy, sun, sunInts);
    return 1;
}

// Returns 1 when the complete scheme was applied and 0 when the document was left as it was. The
// root name and version are checked before any value is read.
int CKyDoc::ReadLightingScheme(CKyXmlReader& reader)
{
    CKyXmlReader::Impl* r = reader.impl();
    if (!r || !r->open)
        return 0;
    const pugi::xml_node root = r->doc.document_element();
    if (std::string(root.name()) != kRoot)
        return 0;
    const pugi::xml_attribute version = root.attribute("version");
    const int v = version ? version.as_int(-1) : -1;
    // Comparing the text with the parsed number rejects loose spellings: "01" and "1.0" both parse
    // as 1 but do not equal "1". Versions above kLightingSchemeVersion are refused.
    if (!version || std::string(version.value()) != std::to_string(v) || v < 1 || v > kLightingSchemeVersion)
        return 0;
    // Read into copies; the document changes only when everything was read.
    KyLightingSettings L = m_L;
    float sun[9];
    int sunInts[5];
    // Starting from the current sun gives every slot a defined value before the visitor runs.
    sunToArrays(m_Sun, sun, sunInts);
    SchemeReader visitor(root);
    visitScheme(visitor, L, sun, sunInts);
    if (!visitor.ok())
        return 0;
    // Reached only when every value was present and valid, so settings and sun change together.
    m_L = L;
    arraysToSun(sun, sunInts, m_Sun);
    return 1;
}
