// Reading model and view files (docs/formats.md, "Model and view files"). Everything is parsed
// and checked into plain values first; the document and the view are touched only once the
// whole file has been found sound.
#include "kyobjects/CKyModelFiler.h"

#include "kycore/InputFile.h"

#include "core/Base64.h"
#include "farm/KyByteReader.h"
#include "farm/KyByteWriter.h"
#include "farm/KyModelFormat.h"
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyLight.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMaterialFile.h"
#include "kyobjects/CKyMesh.h"
#include "kyobjects/CKyView.h"
#include "kyobjects/CKyXmlReader.h"
#include "kyobjects/KyText.h"

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Longest text inside a model (names, file names).
constexpr std::size_t kMaxTextBytes = 4096;
// Largest image side a view may ask for.
constexpr int kMaxImageSide = 65536;

// ---- The container: magic, version, checksummed sections ----------------------------------

struct Section {
    // The payload is a view, not a copy, so the bytes given to splitContainer have to outlive the
    // sections.
    std::string tag;
    std::string_view payload;
};

// Checks the container from front to back and adds one Section for each section whose checksum
// fits. It stops at the first problem with false and a text in error; sections found before that
// stay in the vector, so callers must go by the result.
bool splitContainer(std::string_view bytes, const char (&magic)[8], std::uint32_t version, const char* kind,
                    std::vector<Section>& sections, std::string& error)
{
    ky::ByteReader r(bytes);
    const std::string_view head = r.raw(8);
    // The length test comes first, because a shorter head must not be compared over eight bytes.
    // The wording then tells two cases apart: a view opened as a model is "not a model file",
    // while foreign bytes are "not a Zem model file".
    if (!r.ok() || std::memcmp(head.data(), magic, 8) != 0) {
        const bool otherKind = r.ok() && (std::memcmp(head.data(), ky::kModelMagic, 8) == 0
                                          || std::memcmp(head.data(), ky::kViewMagic, 8) == 0);
        error = std::string(otherKind ? "not a " : "not a Zem ") + kind + " file";
        return false;
    }
    const std::uint32_t fileVersion = r.u32();
    const std::uint32_t count = r.u32();
    if (!r.ok()) {
        error = std::string("the ") + kind + " file is truncated";
        return false;
    }
    // The version has to match exactly, so raising the constant shuts out files written with the
    // earlier number as well as later ones.
    if (fileVersion != version) {
        error = std::string("the ") + kind + " file has version " + std::to_string(fileVersion) + "; this program reads version "
                + std::to_string(version);
        return false;
    }
    // Every section takes at least 16 bytes (tag, length, checksum).
    if (count == 0 || count > r.remaining() / 16) {
        // With 40 bytes left at most two sections fit, so a count of 3 ends here instead of
        // somewhere inside the loop.
        error = "the file is truncated or damaged: its section count " + std::to_string(count) + " does not fit its size";
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        Section s;
        s.tag = std::string(r.raw(4));
        const std::uint64_t length = r.u64();
        // The length is compared with the rest before it is subtracted, so the unsigned difference
        // cannot wrap. The last test keeps room for the checksum: with 10 bytes left, a length of
        // 8 leaves 2 and is refused.
        if (!r.ok() || length > r.remaining() || r.remaining() - length < 4) {
            error = "the file is truncated: section " + std::to_string(i + 1) + " runs past its end";
            return false;
        }
        s.payload = r.raw(static_cast<std::size_t>(length));
        // The checksum covers the payload alone; the tag and the length are not part of it.
        if (r.u32() != ky::checksum(s.payload)) {
            error = "the file is damaged: the checksum of section " + std::to_string(i + 1) + " (" + s.tag + ") does not match";
            return false;
        }
        sections.push_back(s);
    }
    // The count and the file size have to agree in both directions, so bytes after the last
    // section are an error too.
    if (!r.atEnd()) {
        error = std::to_string(r.remaining()) + " bytes follow the last section";
        return false;
    }
    return true;
}

// Turns the outcome of the file read into a message for the user. A null or empty path is caught
// before it is converted.
bool readWholeFile(const char16_t* path, std::string& bytes, std::string& error)
{
    if (!path || !*path) {
        error = "no file name";
        return false;
    }
    const std::filesystem::path file = ky::toPath(path);
    switch (kycore::readInputFile(file, std::size_t(CKyModelFiler::kMaxFileBytes), bytes)) {
    case kycore::InputStatus::Ok: return true;
    case kycore::InputStatus::TooLarge: error = file.string() + " is larger than 2 GiB"; return false;
    case kycore::InputStatus::NotRegular: error = "cannot open " + file.string() + ": not a regular file"; return false;
    case kycore::InputStatus::Missing: error = "cannot open " + file.string(); return false;
    // This case leaves the switch for the general message below it, as would a status that has no
    // case of its own.
    case kycore::InputStatus::CannotRead: break;
    }
    error = "cannot read " + file.string();
    return false;
}

// ---- Views ----------------------------------------------------------------------------------

struct ViewValues {
    // The camera is held here as plain numbers, so that a damaged file is found out before a
    // CKyView is changed. Each field starts at zero, which is also the vertical shift of a file
    // that ends before it.
    int projection = 0;
    float eye[3] = {}, direction[3] = {}, up[3] = {};
    float fov = 0, parallelWidth = 0, eyeDistance = 0;
    int resolutionType = 0, width = 0, height = 0, pixelWidth = 0, pixelHeight = 0, totalPixels = 0, pageUnits = 0;
    float page[2] = {};
    int density = 0, panoramaWidth = 0;
    float depthOfField = 0, focalDistance = 0, nearClip = 0, farClip = 0;
    int useRegion = 0;
    float region[4] = {};
    float brightness = 0, burn = 0, saturation = 0, worldAvgLum = 0;
    float multipliers[CKyView::kNumChannelMultipliers] = {};
    int bgOverride = 0, bgType = 0;
    float bgColor[3] = {};
    std::string bgImage;
    float verticalShift = 0;
};

// Only a vector with three zeros fails; a very short one passes, as no length is measured.
bool nonZero(const float v[3]) { return v[0] != 0.0f || v[1] != 0.0f || v[2] != 0.0f; }

// Reads the fields in the order viewPayload writes them, then judges them together. The single
// reads are not checked: the reader remembers a failure, and ok() is asked after the last one.
bool readViewPayload(std::string_view payload, ViewValues& v, std::string& error)
{
    ky::ByteReader r(payload);
    v.projection = r.i32();
    r.floats(v.eye, 3);
    r.floats(v.direction, 3);
    r.floats(v.up, 3);
    v.fov = r.f32();
    v.parallelWidth = r.f32();
    v.eyeDistance = r.f32();
    v.resolutionType = r.i32();
    v.width = r.i32();
    v.height = r.i32();
    v.pixelWidth = r.i32();
    v.pixelHeight = r.i32();
    v.totalPixels = r.i32();
    v.pageUnits = r.i32();
    r.floats(v.page, 2);
    v.density = r.i32();
    v.panoramaWidth = r.i32();
    v.depthOfField = r.f32();
    v.focalDistance = r.f32();
    v.nearClip = r.f32();
    v.farClip = r.f32();
    v.useRegion = r.i32();
    r.floats(v.region, 4);
    v.brightness = r.f32();
    v.burn = r.f32();
    v.saturation = r.f32();
    v.worldAvgLum = r.f32();
    r.floats(v.multipliers, CKyView::kNumChannelMultipliers);
    v.bgOverride = r.i32();
    v.bgType = r.i32();
    r.floats(v.bgColor, 3);
    r.text(v.bgImage, kMaxTextBytes);
    // Files written before views had a lens shift end here.
    if (r.ok() && !r.atEnd())
        v.verticalShift = r.f32();
    if (!r.ok()) {
        error = "the camera section is truncated";
        return false;
    }
    // The optional last field takes four bytes. If nothing is left after the background image the
    // shift stays 0, with four bytes it is read, and with eight the remaining four are refused
    // here.
    if (!r.atEnd()) {
        error = "the camera section is longer than a camera";
        return false;
    }
    // The single floats are gathered so that one call can test them; a new float field has to be
    // added here or to the arrays below, or it goes unchecked.
    const float scalars[] = {v.fov, v.parallelWidth, v.eyeDistance, v.page[0], v.page[1], v.depthOfField, v.focalDistance,
                             v.nearClip, v.farClip, v.brightness, v.burn, v.saturation, v.worldAvgLum, v.verticalShift};
    const bool finite = ky::allFinite(v.eye, 3) && ky::allFinite(v.direction, 3) && ky::allFinite(v.up, 3)
                        && ky::allFinite(scalars, std::size(scalars)) && ky::allFinite(v.region, 4)
                        && ky::allFinite(v.multipliers, CKyView::kNumChannelMultipliers) && ky::allFinite(v.bgColor, 3);
    // Both ends are allowed. The panorama width is tested separately because it may also be 0.
    const auto side = [](int n) { return n >= 1 && n <= kMaxImageSide; };
    // The first failing test supplies the message. Finiteness has to come first: a comparison with
    // NaN is false, so a NaN shift would pass the test against 100. The resolution and background
    // types are tested as ranges, so a new constant outside the present ends would be refused
    // until the range is moved.
    const char* wrong = nullptr;
    if (!finite)
        wrong = "a camera value is not a finite number";
    else if (v.projection != CKyView::kParallel && v.projection != CKyView::kPerspective
             && v.projection != CKyView::kPerspectiveOut && v.projection != CKyView::kPanorama)
        wrong = "the projection is unknown";
    else if (!nonZero(v.direction) || !nonZero(v.up))
        wrong = "the view direction or up vector is zero";
    else if (v.resolutionType < CKyView::kResolutionViewport || v.resolutionType > CKyView::kResolutionPrint)
        wrong = "the resolution type is unknown";
    else if (!side(v.width) || !side(v.height) || !side(v.pixelWidth) || !side(v.pixelHeight))
        wrong = "an image size is outside 1 to 65536 pixels";
    else if (v.totalPixels < 1 || v.density < 1 || v.panoramaWidth < 0 || v.panoramaWidth > kMaxImageSide)
        wrong = "the pixel budget, density or panorama width is out of range";
    else if (v.pageUnits != CKyView::kInches && v.pageUnits != CKyView::kCentimeters)
        wrong = "the page units are unknown";
    else if ((v.useRegion != 0 && v.useRegion != 1) || (v.bgOverride != 0 && v.bgOverride != 1))
        wrong = "a switch is neither 0 nor 1";
    else if (v.bgType < CKyView::kBgColor || v.bgType > CKyView::kBgHdr)
        wrong = "the background type is unknown";
    else if (std::fabs(v.verticalShift) > 100.0f)
        wrong = "the vertical lens shift is out of range";
    if (wrong) {
        error = std::string("the camera is damaged: ") + wrong;
        return false;
    }
    return true;
}

// Copies the values over without a check of its own, so it may run only after readViewPayload has
// left no error. A field added to ViewValues has to be set here as well, or it is read and then
// lost.
void applyView(const ViewValues& v, CKyView& view)
{
    view.SetProjection(v.projection);
    view.SetEyePoint(v.eye);
    view.SetViewDirection(v.direction);
    view.SetUpVector(v.up);
    view.SetFieldOfView(v.fov);
    view.SetParallelWidth(v.parallelWidth);
    view.SetEyeDistance(v.eyeDistance);
    view.SetResolutionType(v.resolutionType);
    view.SetResolution(v.width, v.height);
    view.SetPixelRes(v.pixelWidth, v.pixelHeight);
    view.SetTotalPixels(v.totalPixels);
    view.SetPageUnits(v.pageUnits);
    view.SetPageSize(v.page[0], v.page[1]);
    view.SetDensity(v.density);
    view.SetPanoramaWidth(v.panoramaWidth);
    view.SetDepthOfField(v.depthOfField);
    view.SetFocalDistance(v.focalDistance);
    view.SetNearClippingPlane(v.nearClip);
    view.SetFarClippingPlane(v.farClip);
    view.SetUseRegion(v.useRegion);
    view.SetRegion(v.region[0], v.region[1], v.region[2], v.region[3]);
    view.SetBrightness(v.brightness);
    view.SetBurn(v.burn);
    view.SetSaturation(v.saturation);
    view.SetWorldAvgLum(v.worldAvgLum);
    for (int i = 0; i < CKyView::kNumChannelMultipliers; ++i)
        view.SetChannelMultiplier(i, v.multipliers[i]);
    view.SetBackgroundOverride(v.bgOverride);
    view.SetBgType(v.bgType);
    view.SetBgColor(v.bgColor);
    view.SetBgImage(ky::fromUtf8(v.bgImage));
    view.SetVerticalShift(v.verticalShift);
}

// ---- The scene's XML ------------------------------------------------------------------------

// Reads attributes of one element; the first problem is kept and later reads do nothing.
class Attributes {
public:
    // The error string belongs to the caller and is shared, not copied. Several Attributes objects
    // can therefore use one string in turn, and a problem found by one silences the reads of the
    // next. A caller can read a whole element and ask ok() once at the end.
    Attributes(pugi::xml_node node, std::string& error) : m_Node(node), m_Error(error) {}

    // Looks only at the shared string, so an error text set directly by the surrounding function
    // counts as a failure too.
    bool ok() const { return m_Error.empty(); }

    // A value older models do not have: the fallback where the attribute is absent.
    int optionalInteger(const char* name, long long lo, long long hi, int fallback)
    {
        // Only a missing attribute gives the fallback. One that is present has to be valid:
        // denoiseFinal="2" is an error and does not turn into 0.
        return m_Node.attribute(name) ? integer(name, lo, hi) : fallback;
    }
    int integer(const char* name, long long lo, long long hi)
    {
        // Parses into 64 bits so that a number too large for an int is still seen and compared
        // with the limits. The limits themselves have to fit an int, because the result is
        // narrowed at the end.
        const char* text = value(name);
        long long v = 0;
        if (!text)
            return 0;
        const char* end = text + std::strlen(text);
        const auto [p, ec] = std::from_chars(text, end, v);
        // The whole text has to be the number. "12px" stops before the end and is refused, as are
        // an empty text, a leading space and a plus sign, none of which from_chars accepts.
        if (ec != std::errc() || p != end || v < lo || v > hi) {
            fail(name, "is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
            return 0;
        }
        return static_cast<int>(v);
    }
    void reals(const char* name, float* out, int n)
    {
        // Expects exactly n numbers with one space between them. For three numbers "1 2 3" passes,
        // "1 2" lacks one, "1 2 3 4" has text left over, and two spaces in a row fail because
        // from_chars does not skip blanks. On failure out may be partly filled, and a missing
        // attribute leaves it untouched.
        const char* text = value(name);
        if (!text)
            return;
        const char* at = text;
        const char* end = text + std::strlen(text);
        for (int i = 0; i < n; ++i) {
            // The test for the end comes before the character is read, and the same expression
            // steps over the space, so at then points to the next number.
            if (i > 0 && (at == end || *at++ != ' '))
                return fail(name, "does not hold " + std::to_string(n) + " numbers");
            const auto [p, ec] = std::from_chars(at, end, out[i]);
            if (ec != std::errc() || !std::isfinite(out[i]))
                return fail(name, "is not a finite number");
            at = p;
        }
        if (at != end)
            fail(name, "holds more than " + std::to_string(n) + " numbers");
    }
    float real(const char* name)
    {
        // Begins at zero, so a missing attribute gives 0 together with the stored error.
        float v = 0.0f;
        reals(name, &v, 1);
        return v;
    }
    std::u16string text(const char* name)
    {
        const char* t = value(name);
        if (!t)
            return {};
        // The limit counts UTF-8 bytes, not characters, and exactly 4096 bytes still pass.
        if (std::strlen(t) > kMaxTextBytes) {
            fail(name, "is longer than 4096 bytes");
            return {};
        }
        return ky::fromUtf8(t);
    }

private:
    const char* value(const char* name)
    {
        // Each read gets its text through here, which is what makes reads after a problem do
        // nothing. Null means an earlier problem or a missing attribute; an attribute that is
        // present but empty gives an empty text, which is valid for text() and refused by the
        // number readers.
        if (!ok())
            return nullptr;
        const pugi::xml_attribute a = m_Node.attribute(name);
        if (!a) {
            fail(name, "is missing");
            return nullptr;
        }
        return a.value();
    }
    void fail(const char* name, const std::string& what)
    {
        // Builds messages such as "the scene is damaged: Light channel is not a whole number from
        // 0 to 7". A later problem must not replace the first, which is the one the user should
        // see.
        if (ok())
            m_Error = std::string("the scene is damaged: ") + m_Node.name() + " " + name + " " + what;
    }

    pugi::xml_node m_Node;
    std::string& m_Error;
};

// Turns one element back into text, because the lighting and material readers take text and not a
// node of this document.
std::string printed(pugi::xml_node node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

// Everything the scene section holds, kept apart from the target document until the meshes and
// instances have passed as well. Layers and materials keep the file's order, since meshes refer to
// them by index.
struct SceneValues {
    std::u16string name;
    int renderFlags = 0, maxPass = 0, engine = 0, maxThreads = 0, frameNumber = 0, lightingPreset = 0;
    int denoiseFinal = 0;
    float indirectClamp = 0.0f;
    std::u16string presetName;
    CKyHybridControl hybrid;
    std::vector<std::u16string> layers;
    KyLightingSettings lighting;
    CKySun sun;
    std::vector<CKyMaterial> materials;
    std::vector<CKyLight> lights;
};

// Reads the attributes first, then the photometric data, and sets the flux last. The light may be
// half filled when this gives false; readScene then drops it.
bool readLight(pugi::xml_node e, const std::u16string& folder, CKyLight& light, std::string& error)
{
    Attributes a(e, error);
    light.SetName(a.text("name"));
    light.SetGeometry(a.integer("geometry", CKyLight::kPoint, CKyLight::kFromDrawing));
    light.SetDistribution(a.integer("distribution", CKyLight::kOmni, CKyLight::kPhotometric));
    light.m_Flags = a.integer("flags", INT32_MIN, INT32_MAX);
    light.m_Flags2 = a.integer("flags2", INT32_MIN, INT32_MAX);
    light.m_Strength = a.real("strength");
    const float flux = a.real("flux");
    float v[3], size[2];
    a.reals("color", v, 3);
    light.SetColor(v);
    light.SetBeam(a.real("beam"));
    light.SetDiffuser(a.real("diffuser"));
    light.SetChannel(a.integer("channel", 0, 7));
    a.reals("position", v, 3);
    light.SetPosition(v);
    a.reals("direction", v, 3);
    light.SetDirection(v);
    a.reals("up", v, 3);
    light.SetUp(v);
    a.reals("size", size, 2);
    light.SetSize(size);
    light.SetLength(a.real("length"));
    const std::u16string file = a.text("photometricFile");
    // One test covers the reads above, so no photometric file is looked for on behalf of a light
    // that is already refused.
    if (!a.ok())
        return false;
    if (const pugi::xml_node p = e.child("Photometry")) {
        std::vector<std::uint8_t> decoded;
        Attributes pa(p, error);
        // The announced length is limited before it is used as the bound for decoding.
        const int length = pa.integer("length", 0, static_cast<long long>(ky::kMaxPhotometryBytes));
        if (!pa.ok())
            return false;
        // The decoded size has to equal the announced length, not merely stay below it: 96 bytes
        // where 100 were promised are refused.
        if (!ky::base64Decode(p.text().get(), static_cast<std::size_t>(length), false, decoded)
            || decoded.size() != static_cast<std::size_t>(length)) {
            error = "the scene is damaged: the photometric data of light \"" + ky::toUtf8(light.Name()) + "\" is broken";
            return false;
        }
        // Embedded data that is not a photometric file refuses the whole model, in contrast to a
        // named file that cannot be loaded, which is tolerated below. The stored file name is
        // handed over along with the text.
        if (!light.LoadGoniometryText(file, std::string_view(reinterpret_cast<const char*>(decoded.data()), decoded.size()))) {
            error = "the photometric data of light \"" + ky::toUtf8(light.Name()) + "\" is not a photometric file";
            return false;
        }
    } else if (!file.empty()) {
        // Without the data the file is looked for where it was and beside the model; a light
        // whose file is nowhere keeps its other values.
        if (!light.LoadGoniometry(file) && !folder.empty())
            light.LoadGoniometry(ky::fromPath(ky::toPath(folder) / ky::toPath(file).filename()));
    }
    // Set after the photometric data has been loaded, so the flux saved in the model is the one
    // that stands, whatever the loading did to it.
    light.SetFlux(flux);
    return true;
}

// Fills s from the scene XML and stops at the first problem. The folder is the one the model lies
// in; it goes to the material reader and to the search for photometric files, and may be empty.
bool readScene(std::string_view payload, const std::u16string& folder, SceneValues& s, std::string& error)
{
    pugi::xml_document xml;
    if (!xml.load_buffer(payload.data(), payload.size(), pugi::parse_default, pugi::encoding_utf8)) {
        error = "the scene is not well-formed XML";
        return false;
    }
    const pugi::xml_node root = xml.document_element();
    if (std::strcmp(root.name(), "ZemModel") != 0) {
        error = "the scene is not a Zem model";
        return false;
    }
    {
        Attributes a(root, error);
        // The number is read only for its range check and then dropped. The scene may carry any
        // version from 1 to kModelVersion, which is what leaves room for the optional settings
        // further down.
        if (a.integer("version", 1, CKyModelFiler::kModelVersion); !a.ok())
            return false;
    }
    // With every part known to be present, the lookups below need no test for an empty node. The
    // parts are found by name, so their order in the file does not matter.
    const char* parts[] = {"Settings", "Hybrid", "Layers", "ZemLighting", "Materials", "Lights"};
    for (const char* part : parts)
        if (!root.child(part)) {
            error = std::string("the scene is damaged: it has no ") + part;
            return false;
        }
    Attributes settings(root.child("Settings"), error);
    s.name = settings.text("name");
    s.renderFlags = settings.integer("renderFlags", INT32_MIN, INT32_MAX);
    s.maxPass = settings.integer("maxPass", 0, INT32_MAX);
    s.denoiseFinal = settings.optionalInteger("denoiseFinal", 0, 1, 0);
    s.engine = settings.integer("engine", 0, 64);
    s.maxThreads = settings.integer("maxThreads", 0, 1 << 20);
    // Older models have no clamp: off.
    if (root.child("Settings").attribute("indirectClamp")) {
        s.indirectClamp = settings.real("indirectClamp");
        // The negated comparison would also catch a NaN, and the test for an empty error keeps an
        // earlier message from being replaced. The text set here makes settings.ok() false below.
        if (!(s.indirectClamp >= 0.0f) && error.empty())
            error = "the scene's indirectClamp is negative";
    }
    s.frameNumber = settings.integer("frameNumber", INT32_MIN, INT32_MAX);
    s.lightingPreset = settings.integer("lightingPreset", INT32_MIN, INT32_MAX);
    s.presetName = settings.text("lightingPresetName");
    if (!settings.ok())
        return false;

    const pugi::xml_node hy = root.child("Hybrid");
    Attributes h(hy, error);
    s.hybrid.m_Flags = h.integer("flags", INT32_MIN, INT32_MAX);
    // The list reader knows only floats, so the six counts arrive as floats and are turned into
    // integers below.
    float samples[6], photons[3];
    h.reals("samples", samples, 6);
    h.reals("photons", photons, 3);
    s.hybrid.m_PhotonsE = h.integer("photonsE", INT32_MIN, INT32_MAX);
    if (!h.ok())
        return false;
    // The order has to match the counts array in ModelBytes, because the attribute holds bare
    // numbers without names.
    std::int32_t* counts[6] = {&s.hybrid.m_nSkyDirect, &s.hybrid.m_nSunDirect, &s.hybrid.m_nLightsDirect,
                               &s.hybrid.m_nSkyCaustics, &s.hybrid.m_nSunCaustics, &s.hybrid.m_nLightsCaustics};
    for (int i = 0; i < 6; ++i) {
        // A count passes if cutting off its fraction changes nothing: 4 stays 4, while 2.5 becomes
        // 2 and is refused.
        if (samples[i] != static_cast<float>(static_cast<std::int32_t>(samples[i]))) {
            error = "the scene is damaged: Hybrid samples are not whole numbers";
            return false;
        }
        *counts[i] = static_cast<std::int32_t>(samples[i]);
    }
    s.hybrid.m_PhotonsR0 = photons[0];
    s.hybrid.m_PhotonsAlpha = photons[1];
    s.hybrid.m_PhotonsA = photons[2];

    for (pugi::xml_node layer : root.child("Layers").children("Layer")) {
        Attributes a(layer, error);
        s.layers.push_back(a.text("name"));
        if (!a.ok())
            return false;
    }
    // An empty Layers element gets past the test for missing parts and is stopped here; each mesh
    // needs a layer to refer to.
    if (s.layers.empty()) {
        error = "the scene is damaged: it has no layer";
        return false;
    }

    // The lighting scheme is read by the document's own reader, into a document of its own.
    CKyXmlReader scheme;
    CKyDoc lit;
    // The element is printed to text and parsed again for the document's reader. Using a scratch
    // document means that a refused scheme has not altered the target.
    if (!scheme.InitFromText(printed(root.child("ZemLighting"))) || !lit.ReadLightingScheme(scheme)) {
        error = "the scene is damaged: its lighting values are refused";
        return false;
    }
    // The values are copied out because the scratch document ends with this function.
    s.lighting = lit.LightingSettings();
    s.sun = *lit.Sun();

    // Serves only the message, where materials are counted from 1.
    int index = 0;
    for (pugi::xml_node m : root.child("Materials").children()) {
        const std::string text = printed(m);
        CKyMaterial material;
        const CKyMaterialFile::Result result = CKyMaterialFile::ReadMemory(text.data(), text.size(), folder, material);
        if (result != CKyMaterialFile::kOk) {
            error = "the scene is damaged: material " + std::to_string(index + 1) + " (\"" + m.attribute("name").value()
                    + "\") is refused";
            return false;
        }
        // The place in this vector is the number that the faces of the meshes use, so no material
        // may be skipped or reordered.
        s.materials.push_back(std::move(material));
        ++index;
    }
    for (pugi::xml_node e : root.child("Lights").children()) {
        // All children are visited, not just those named Light, so a foreign element is reported.
        // Among the layers, by contrast, elements with other names are passed over.
        if (std::strcmp(e.name(), "Light") != 0) {
            error = std::string("the scene is damaged: ") + e.name() + " where a light belongs";
            return false;
        }
        CKyLight light;
        if (!readLight(e, folder, light, error))
            return false;
        s.lights.push_back(std::move(light));
    }
    return true;
}

// ---- Geometry -------------------------------------------------------------------------------

struct MeshValues {
    // The arrays are flat: three floats per vertex for positions and normals, two for texture
    // coordinates, three indices per face and one material per face. texCoords stays empty for a
    // mesh without them.
    std::uint32_t flags = 0;
    int layer = 0;
    std::string name;
    CKyObjectProps props;
    std::vector<float> positions, normals, texCoords;
    std::vector<std::int32_t> indices, faceMaterials;
};

// Checks the head, then the counts, then the size, and only then reads the arrays and tests what
// they refer to. The layer and material counts come from the scene, which therefore has to be read
// first. The number counts from 1 and serves only the messages.
bool readMesh(std::string_view payload, int number, std::size_t layers, std::size_t materials, MeshValues& m,
              std::string& error)
{
    const std::string which = "mesh " + std::to_string(number);
    ky::ByteReader r(payload);
    m.flags = r.u32();
    m.layer = r.i32();
    r.text(m.name, kMaxTextBytes);
    CKyObjectProps& p = m.props;
    // Same order as in meshPayload; the two lists and propValues below have to change together.
    for (int* v : {&p.m_DaylightPortal, &p.m_Thin, &p.m_Caustics, &p.m_Alpha, &p.m_Faceted, &p.m_LuminaireGlow,
                   &p.m_LuminaireNoShadows, &p.m_LuminaireNoLighting, &p.m_ReverseNormals, &p.m_MonteCarlo, &p.m_Gather,
                   &p.m_NoTransparentAlpha})
        *v = r.i32();
    p.m_Tesselation = r.f32();
    // The counts are widened to 64 bits so that the size computed from them below cannot wrap
    // around.
    const std::uint64_t vertices = r.u32();
    const std::uint64_t faces = r.u32();
    const std::uint8_t hasTex = r.u8();
    if (!r.ok()) {
        error = which + " is truncated";
        return false;
    }
    const int propValues[] = {p.m_DaylightPortal, p.m_Thin, p.m_Caustics, p.m_Alpha, p.m_Faceted, p.m_LuminaireGlow,
                              p.m_LuminaireNoShadows, p.m_LuminaireNoLighting, p.m_ReverseNormals, p.m_MonteCarlo,
                              p.m_Gather, p.m_NoTransparentAlpha};
    // The mask leaves only bits that are not one of the three known flags, so one unknown bit is
    // enough to refuse the mesh.
    bool flagsOk = (m.flags & ~std::uint32_t(CKyMesh::kFaceted | CKyMesh::kDoubleSided | CKyMesh::kPrototype)) == 0
                   && hasTex <= 1 && std::isfinite(p.m_Tesselation);
    for (int v : propValues)
        flagsOk = flagsOk && (v == 0 || v == 1);
    if (!flagsOk) {
        error = which + " is damaged: a flag or property is out of range";
        return false;
    }
    // The negative case is tested before the cast, which would turn it into a huge number and
    // spoil the comparison.
    if (m.layer < 0 || static_cast<std::size_t>(m.layer) >= layers) {
        error = which + " is on layer " + std::to_string(m.layer) + ", but the model has " + std::to_string(layers) + " layers";
        return false;
    }
    // Has to hold before buildMesh, which narrows both counts to int.
    if (vertices > std::uint64_t(CKyMesh::kMaxVertices) || faces > std::uint64_t(CKyMesh::kMaxFaces)) {
        error = which + " has more vertices or faces than a mesh may hold";
        return false;
    }
    // A vertex takes 12 bytes for its position, 12 for its normal and 8 for texture coordinates if
    // there are any; a face takes 12 for its indices and 4 for its material. A box of 24 textured
    // vertices and 12 faces needs 24 * 32 + 12 * 16 = 960 bytes. The exact match comes before the
    // arrays are read, so false counts cannot ask for more memory than the payload justifies.
    const std::uint64_t expected = vertices * (12 + 12 + (hasTex ? 8 : 0)) + faces * (12 + 4);
    if (expected != r.remaining()) {
        error = which + ": its counts (" + std::to_string(vertices) + " vertices, " + std::to_string(faces)
                + " faces) do not match its size";
        return false;
    }
    r.floats(m.positions, vertices * 3);
    r.floats(m.normals, vertices * 3);
    if (hasTex)
        r.floats(m.texCoords, vertices * 2);
    r.ints(m.indices, faces * 3);
    r.ints(m.faceMaterials, faces);
    if (!r.atEnd()) {
        error = which + " is truncated";
        return false;
    }
    if (!ky::allFinite(m.positions.data(), m.positions.size()) || !ky::allFinite(m.normals.data(), m.normals.size())
        || !ky::allFinite(m.texCoords.data(), m.texCoords.size())) {
        error = which + " is damaged: a coordinate is not a finite number";
        return false;
    }
    // buildMesh passes the indices on unchecked, so each has to name an existing vertex. A mesh
    // with faces but no vertices fails at its first index.
    for (std::int32_t i : m.indices)
        if (i < 0 || static_cast<std::uint64_t>(i) >= vertices) {
            error = which + " is damaged: a face uses vertex " + std::to_string(i) + " of " + std::to_string(vertices);
            return false;
        }
    // A model without materials may still have faces, provided they use material 0. With three
    // materials the valid numbers are 0 to 2.
    const std::size_t materialLimit = materials > 0 ? materials : 1;
    for (std::int32_t i : m.faceMaterials)
        if (i < 0 || static_cast<std::size_t>(i) >= materialLimit) {
            error = which + " is damaged: a face uses material " + std::to_string(i) + ", but the model has "
                    + std::to_string(materials);
            return false;
        }
    return true;
}

// The index is unsigned, so a single comparison with the number of meshes also catches a negative
// value from the file.
struct InstanceValues {
    std::uint32_t mesh = 0;
    float transform[16] = {};
};

bool readInstances(std::string_view payload, std::size_t meshes, std::vector<InstanceValues>& out, std::string& error)
{
    ky::ByteReader r(payload);
    const std::uint64_t count = r.u32();
    // An instance takes 4 bytes for the mesh index and 64 for sixteen floats, so two instances
    // need 136 bytes after the count. This is settled before the vector is sized by the count. A
    // count of zero with nothing behind it is valid.
    if (!r.ok() || count * (4 + 64) != r.remaining()) {
        error = "the instance section's count does not match its size";
        return false;
    }
    out.resize(static_cast<std::size_t>(count));
    for (InstanceValues& inst : out) {
        inst.mesh = r.u32();
        r.floats(inst.transform, 16);
        if (inst.mesh >= meshes || !ky::allFinite(inst.transform, 16)) {
            error = "an instance refers to a mesh that does not exist or has a transform that is not finite";
            return false;
        }
    }
    return r.atEnd();
}

// Builds a mesh from values that readMesh has accepted and checks nothing itself. The layer is the
// document's number, not the index in the file. Vertices go in before the faces that refer to
// them, all between Begin and End.
void buildMesh(const MeshValues& m, int layer, CKyMesh& mesh)
{
    const int vertices = static_cast<int>(m.positions.size() / 3);
    const int faces = static_cast<int>(m.faceMaterials.size());
    mesh.Begin(CKyMesh::kTriangles, vertices, faces, static_cast<int>(m.flags), layer);
    mesh.SetName(ky::fromUtf8(m.name));
    mesh.ObjectProps() = m.props;
    for (int v = 0; v < vertices; ++v) {
        const float* p = &m.positions[static_cast<std::size_t>(v) * 3];
        const float* n = &m.normals[static_cast<std::size_t>(v) * 3];
        mesh.AddVertex(p[0], p[1], p[2], n[0], n[1], n[2], CKyMesh::kVertexNormal);
        // Uses the number of the vertex just added, so this relies on vertices being numbered from
        // 0 in the order they are added.
        if (!m.texCoords.empty())
            mesh.SetTexCoord(v, m.texCoords[static_cast<std::size_t>(v) * 2], m.texCoords[static_cast<std::size_t>(v) * 2 + 1]);
    }
    // Faces go in runs of one material.
    for (int f = 0; f < faces;) {
        // Face materials 2 2 5 5 5 2 give runs of 2, 3 and 1 faces. The last run is not joined to
        // the first, because the faces keep their order. The run starting at face 2 begins at
        // index 6, three indices per face.
        int end = f + 1;
        while (end < faces && m.faceMaterials[static_cast<std::size_t>(end)] == m.faceMaterials[static_cast<std::size_t>(f)])
            ++end;
        // The material applies to faces added from now on, so it has to be set before the run is
        // added.
        mesh.SetMaterial(m.faceMaterials[static_cast<std::size_t>(f)], CKyMesh::kFromNow);
        mesh.AddFaces(end - f, &m.indices[static_cast<std::size_t>(f) * 3]);
        f = end;
    }
    mesh.End();
}

}  // namespace

// Decodes a view held in memory. The view is changed only when no error was found; pError, if
// given, is written in both cases and is empty after success.
int CKyModelFiler::ReadViewBytes(std::string_view bytes, CKyView* pView, std::string* pError)
{
    std::string error;
    std::vector<Section> sections;
    ViewValues values;
    // Each way to fail leaves a text in error, so the test for an empty string further down stands
    // for all of them and the results of the helpers need not be kept.
    if (!pView)
        error = "no view";
    else if (splitContainer(bytes, ky::kViewMagic, kViewVersion, "view", sections, error)) {
        if (sections.size() != 1 || sections[0].tag != "VIEW")
            error = "the view file does not hold exactly one camera";
        else
            readViewPayload(sections[0].payload, values, error);
    }
    if (pError)
        *pError = error;
    if (!error.empty())
        return 0;
    applyView(values, *pView);
    return 1;
}

// Reports a failed file read itself and leaves the rest, including the clearing of pError on
// success, to ReadViewBytes.
int CKyModelFiler::ReadView(const char16_t* path, CKyView* pView, std::string* pError)
{
    std::string bytes, error;
    if (!readWholeFile(path, bytes, error)) {
        if (pError)
            *pError = error;
        return 0;
    }
    return ReadViewBytes(bytes, pView, pError);
}

int CKyModelFiler::Read(const char16_t* path, CKyView* pView)
{
    m_Error.clear();
    std::string bytes;
    if (!readWholeFile(path, bytes, m_Error))
        return 0;
    // The model's own folder is passed on so that files lying beside it can be found. A bare file
    // name has no parent path and gives an empty folder.
    return ReadBytes(bytes, pView, ky::fromPath(ky::toPath(path).parent_path()));
}

// Works in two halves: first each section is parsed and checked into local values, then the
// document is emptied and filled. A result of 0 therefore means that neither the document nor the
// view was touched, and m_Error says why.
int CKyModelFiler::ReadBytes(std::string_view bytes, CKyView* pView, const std::u16string& folder)
{
    m_Error.clear();
    if (!m_pDoc) {
        m_Error = "no document";
        return 0;
    }
    std::vector<Section> sections;
    if (!splitContainer(bytes, ky::kModelMagic, kModelVersion, "model", sections, m_Error))
        return 0;
    const std::size_t n = sections.size();
    // The count is tested first so that the fixed positions exist. With five sections the loop
    // checks 2 and 3 as meshes; with three it does not run, and the model has no geometry.
    bool order = n >= 3 && sections[0].tag == "SCNX" && sections[1].tag == "VIEW" && sections[n - 1].tag == "INST";
    for (std::size_t i = 2; order && i + 1 < n; ++i)
        order = sections[i].tag == "MESH";
    if (!order) {
        m_Error = "the model's sections are not scene, camera, meshes and instances";
        return 0;
    }
    SceneValues scene;
    ViewValues view;
    if (!readScene(sections[0].payload, folder, scene, m_Error) || !readViewPayload(sections[1].payload, view, m_Error))
        return 0;
    // What remains after the three fixed sections are meshes: mesh i comes from section i + 2 and
    // is called i + 1 in messages.
    std::vector<MeshValues> meshes(n - 3);
    for (std::size_t i = 0; i < meshes.size(); ++i)
        if (!readMesh(sections[i + 2].payload, static_cast<int>(i + 1), scene.layers.size(), scene.materials.size(), meshes[i],
                      m_Error))
            return 0;
    std::vector<InstanceValues> instances;
    if (!readInstances(sections[n - 1].payload, meshes.size(), instances, m_Error))
        return 0;

    // Sound: the document takes everything.
    CKyDoc& doc = *m_pDoc;
    // The old contents have to go before the new are added. Faces and instances refer to materials
    // and meshes by their place in the file, which matches the document's numbering only if that
    // starts empty.
    doc.RemoveAllGeometry();
    doc.RemoveAllMaterials();
    doc.RemoveAllLights();
    doc.SetName(scene.name);
    doc.m_RenderFlags = scene.renderFlags;
    doc.SetMaxPass(scene.maxPass);
    doc.SetDenoiseFinal(scene.denoiseFinal);
    doc.SetEngine(scene.engine);
    doc.SetMaxThreads(scene.maxThreads);
    doc.SetIndirectClamp(scene.indirectClamp);
    doc.m_FrameNumber = scene.frameNumber;
    doc.m_LightingPreset = scene.lightingPreset;
    doc.SetLightingPresetName(scene.presetName);
    doc.SetHybridControl(scene.hybrid);
    // Translates the file's layer index into the number AddLayer gives back. If the document
    // returns 3 for the file's first layer, meshes stored on layer 0 go to layer 3.
    std::vector<int> layerOf;
    for (const std::u16string& name : scene.layers)
        layerOf.push_back(doc.AddLayer(name));
    // Background pictures that changed are decoded anew before the next render.
    for (int target = 0; target < 4; ++target)
        doc.SetBackgroundImageFile(scene.lighting.m_Backgrounds[static_cast<std::size_t>(target)].m_ImageFile, target);
    doc.SetLightingSettings(scene.lighting);
    *doc.Sun() = scene.sun;
    for (const CKyMaterial& material : scene.materials)
        doc.NewMaterial(material);
    for (const CKyLight& light : scene.lights)
        doc.AddLight(light);
    for (const MeshValues& m : meshes)
        buildMesh(m, layerOf[static_cast<std::size_t>(m.layer)], *doc.NewMesh());
    // Comes after the meshes, because the stored index is looked up in the document; it finds the
    // right mesh since they were added in file order.
    for (const InstanceValues& inst : instances)
        doc.NewInstance(doc.Mesh(static_cast<int>(inst.mesh)), inst.transform);
    doc.Prep();
    // The view is optional for the caller, but the camera section is checked either way, so a
    // damaged camera refuses the model even when no view is wanted.
    if (pView)
        applyView(view, *pView);
    return 1;
}
