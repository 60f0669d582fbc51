/*
 * Turns a drawing into indented JSON and back. serialize stores references to the model files with
 * what was changed on their parts, not the geometry, so parse has to import the models again and
 * lay the saved object records over the result. parse fills a new Drawing in dependency order:
 * materials, layers, models, objects, then the rest. Its Reader notes problems while the reading
 * goes on with defaults, and the drawing is refused at the checkpoints between the stages. write
 * and read add the file access and share one size limit, and a key added to serialize needs its
 * counterpart in parse.
 */
#include "DrawingFile.h"

#include "kycore/InputFile.h"
#include "kycore/OutputFile.h"

#include "JsonReader.h"
#include "ModelImporter.h"

#include <kyobjects/CKyDecal.h>
#include <kyobjects/CKyMaterial.h>
#include <kyobjects/CKyMaterialFile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Marks the file as a drawing: serialize writes it and parse refuses a file without it before
// reading anything else.
const QString kFormat = QStringLiteral("ZemDrawing");

QJsonArray vec3(const float v[3]) { return QJsonArray{v[0], v[1], v[2]}; }

// Records placement, mask and finish of one decal. The finish is a complete material kept as XML
// text inside the JSON. parse reads the same keys back and checks their ranges.
QJsonObject writeDecal(const CKyDecal& d) {
    float o[3], u[3], v[3];
    d.Origin(o);
    d.AxisU(u);
    d.AxisV(v);
    QJsonObject j{{QStringLiteral("file"), QString::fromUtf16(d.FileName())},
                  {QStringLiteral("projection"), d.Projection()},
                  {QStringLiteral("flags"), d.Flags()},
                  {QStringLiteral("origin"), vec3(o)},
                  {QStringLiteral("axisU"), vec3(u)},
                  {QStringLiteral("axisV"), vec3(v)},
                  {QStringLiteral("radius"), d.Radius()},
                  {QStringLiteral("strength"), d.Strength()},
                  {QStringLiteral("bump"), d.Bump()},
                  {QStringLiteral("finish"), QString::fromStdString(CKyMaterialFile::ToXml(d.Material()))}};
    float mask[3];
    d.MaskColor(mask);
    j.insert(QStringLiteral("mask"), QJsonObject{{QStringLiteral("type"), d.MaskType()},
                                                 {QStringLiteral("color"), vec3(mask)},
                                                 {QStringLiteral("sensitivity"), d.MaskSensitivity()},
                                                 {QStringLiteral("blur"), d.MaskBlur()},
                                                 {QStringLiteral("reverse"), d.ReverseMask()},
                                                 {QStringLiteral("transparent"), d.TransparentMask()}});
    // The picture's bytes go in as Base64 text, since JSON strings cannot hold raw bytes. A decal
    // without embedded bytes gets no such key, and parse then loads the picture from its file
    // name.
    if (const auto& bytes = d.EmbeddedBytes(); bytes && !bytes->empty())
        j.insert(QStringLiteral("picture"), QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes->data()),
                                                                            qsizetype(bytes->size())).toBase64()));
    return j;
}

// The picture bytes the first leaf of a render material embeds; null when none.
std::shared_ptr<const std::vector<std::uint8_t>> firstPicture(const CKyMaterial& ky) {
    // Works on a copy because walking the material tree moves the material's own position in it.
    // From the root it steps to the first child until it stands on a leaf or cannot move. The
    // bytes are returned with shared ownership and so outlive the copy.
    CKyMaterial leaf = ky;
    leaf.SetMaterialTreePtr(CKyMaterial::kRoot);
    while (!leaf.IsLeaf() && leaf.SetMaterialTreePtr(CKyMaterial::kFirstChild)) {}
    const CKyMaterialImage* image = leaf.Image(0);
    return image ? image->EmbeddedBytes() : nullptr;
}

// Whether the render material embeds the material's texture bytes already.
bool renderMaterialEmbeds(const DrawingMaterial& m) {
    // Sizes are compared first, so that memcmp never reads past the shorter of the two. Without a
    // render material or an embedded picture the answer is false, and serialize then stores the
    // texture bytes itself.
    const auto bytes = m.ky ? firstPicture(*m.ky) : nullptr;
    return bytes && bytes->size() == std::size_t(m.textureBytes.size()) &&
           std::memcmp(bytes->data(), m.textureBytes.constData(), bytes->size()) == 0;
}

QJsonArray vec(const Vec3& v) { return QJsonArray{v.x, v.y, v.z}; }
QJsonArray rgb(const float c[3]) { return QJsonArray{c[0], c[1], c[2]}; }

// Reading helpers collect the first problem and keep going with defaults, so the caller can
// refuse the whole file with one message.
class Reader : public JsonReader {
public:
    Reader() : JsonReader(QStringLiteral("value")) {}
    // The limits apply to the number before it is rounded. As they are whole numbers, rounding
    // cannot leave the range: 3.6 within 0 to 4 becomes 4.
    int integer(const QJsonObject& o, const char* key, int fallback, int lo, int hi) {
        return static_cast<int>(std::lround(number(o, key, fallback, lo, hi)));
    }
    // A missing key is normal and gives the fallback; a value of another type, such as 1 or
    // "true", is noted as a problem.
    bool flag(const QJsonObject& o, const char* key, bool fallback) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return fallback;
        if (!v.isBool()) failValue(key, "is not true or false");
        return v.toBool(fallback);
    }
    // Takes a list of exactly three numbers. A missing key gives the fallback without complaint.
    Vec3 vector(const QJsonObject& o, const char* key, const Vec3& fallback) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return fallback;
        const QJsonArray a = v.toArray();
        // Points are kept as floats: a value beyond a float's range would be written back as
        // infinity, which no reader takes.
        const auto fits = [](const QJsonValue& c) {
            return c.isDouble() && std::isfinite(c.toDouble()) && std::fabs(c.toDouble()) <= double(std::numeric_limits<float>::max());
        };
        // The size test stands before the element tests, and one bad coordinate rejects the whole
        // point: [1, 2, "x"] gives the fallback, not a mix of read and default values.
        if (!v.isArray() || a.size() != 3 || !fits(a[0]) || !fits(a[1]) || !fits(a[2])) {
            failValue(key, "is not a point");
            return fallback;
        }
        return {float(a[0].toDouble()), float(a[1].toDouble()), float(a[2].toDouble())};
    }
    // The array serves both ways: its content on entry is the fallback, so the caller has to fill
    // it first. The check is the one for points, which does not limit components to 0 to 1.
    void color(const QJsonObject& o, const char* key, float out[3]) {
        const Vec3 fallback{out[0], out[1], out[2]};
        const Vec3 c = vector(o, key, fallback);
        out[0] = c.x;
        out[1] = c.y;
        out[2] = c.z;
    }
    // A missing list reads as an empty one, and so does a value that is no list once the problem
    // is noted, so callers can loop over the result without a test.
    QJsonArray array(const QJsonObject& o, const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return {};
        if (!v.isArray()) fail(QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
        return v.toArray();
    }
    // An entry that is no record comes back as an empty record, and the fields read from it take
    // their defaults until the file is refused.
    QJsonObject object(const QJsonValue& v, const char* what) {
        if (!v.isObject()) fail(QStringLiteral("an entry of \"%1\" is not a record").arg(QLatin1String(what)));
        return v.toObject();
    }
};

// These words are part of the file format: changing one makes saved drawings with that kind
// unreadable.
const char* kindName(DrawingMaterial::Kind kind) {
    switch (kind) {
    case DrawingMaterial::Kind::Solid: return "solid";
    case DrawingMaterial::Kind::Plastic: return "plastic";
    case DrawingMaterial::Kind::Glossy: return "glossy";
    case DrawingMaterial::Kind::Textured: return "textured";
    case DrawingMaterial::Kind::Metal: return "metal";
    case DrawingMaterial::Kind::Glass: return "glass";
    case DrawingMaterial::Kind::Emissive: return "emissive";
    }
    return "solid";
}

// The inverse of kindName, found by trying the kinds in turn, so the words stand in one place. A
// new kind has to join this list as well as the switch, or it could be saved but not read.
std::optional<DrawingMaterial::Kind> materialKind(const QString& name) {
    for (auto k : {DrawingMaterial::Kind::Solid, DrawingMaterial::Kind::Plastic, DrawingMaterial::Kind::Glossy,
                   DrawingMaterial::Kind::Textured, DrawingMaterial::Kind::Metal, DrawingMaterial::Kind::Glass,
                   DrawingMaterial::Kind::Emissive}) {
        if (name == QLatin1String(kindName(k))) return k;
    }
    return std::nullopt;
}

// Ties a key in the file to a switch of the render properties through a pointer to member, so that
// writing and reading run over the same table.
struct PropField {
    const char* key;
    std::int32_t CKyObjectProps::*member;
};
// A new on/off property needs just a row here. The keys are what saved drawings contain and have
// to stay as they are.
constexpr PropField kPropFields[] = {
    {"daylightPortal", &CKyObjectProps::m_DaylightPortal},
    {"thin", &CKyObjectProps::m_Thin},
    {"caustics", &CKyObjectProps::m_Caustics},
    {"alpha", &CKyObjectProps::m_Alpha},
    {"faceted", &CKyObjectProps::m_Faceted},
    {"luminaireGlow", &CKyObjectProps::m_LuminaireGlow},
    {"luminaireNoShadows", &CKyObjectProps::m_LuminaireNoShadows},
    {"luminaireNoLighting", &CKyObjectProps::m_LuminaireNoLighting},
    {"reverseNormals", &CKyObjectProps::m_ReverseNormals},
    {"monteCarlo", &CKyObjectProps::m_MonteCarlo},
    {"gather", &CKyObjectProps::m_Gather},
    {"noTransparentAlpha", &CKyObjectProps::m_NoTransparentAlpha},
};

// Stores only what differs from a default CKyObjectProps. An object with nothing changed gives an
// empty record, which serialize leaves out altogether.
QJsonObject writeProps(const CKyObjectProps& p) {
    QJsonObject o;
    const CKyObjectProps defaults;
    for (const PropField& f : kPropFields)
        if (p.*f.member != defaults.*f.member) o.insert(QLatin1String(f.key), p.*f.member != 0);
    if (p.m_Tesselation != defaults.m_Tesselation) o.insert(QStringLiteral("tesselation"), p.m_Tesselation);
    return o;
}

CKyObjectProps readProps(Reader& r, const QJsonObject& o) {
    CKyObjectProps p;
    // The member's own default is the fallback, matching the keys writeProps omits. The file has
    // true or false, the member 1 or 0.
    for (const PropField& f : kPropFields) p.*f.member = r.flag(o, f.key, p.*f.member != 0) ? 1 : 0;
    p.m_Tesselation = float(r.number(o, "tesselation", 1.0, 0.0, 1000.0));
    return p;
}

// Chooses how a model or texture path is written, so that a folder holding both the drawing and
// its files can be moved as a whole.
QString storedPath(const QString& modelPath, const QString& drawingPath, bool absolutePaths) {
    const QString absolute = QFileInfo(modelPath).absoluteFilePath();
    if (absolutePaths) return absolute;
    const QDir dir = QFileInfo(drawingPath).absoluteDir();
    const QString relative = dir.relativeFilePath(absolute);
    // For a drawing in /work/house, /work/house/parts/roof.obj is stored as parts/roof.obj, while
    // /work/roof.obj would need ../ and is stored absolute. The second test catches a path that
    // cannot be made relative, as between two Windows drives.
    if (!relative.startsWith(QLatin1String("../")) && !QFileInfo(relative).isAbsolute()) return relative;
    return absolute;
}

}  // namespace

// Judges by the part after the last dot, in either case, without opening the file.
bool DrawingFile::isDrawingFile(const QString& path) {
    return QFileInfo(path).suffix().compare(suffix(), Qt::CaseInsensitive) == 0;
}

// Builds the whole file in memory. The path is not written to; it gives the folder that relative
// paths start from. A view passed in is saved in place of the drawing's own, which stays
// unchanged.
QByteArray DrawingFile::serialize(const Drawing& d, const QString& path, bool absolutePaths, const Camera* view) {
    QJsonObject root;
    root.insert(QStringLiteral("format"), kFormat);
    root.insert(QStringLiteral("version"), kVersion);
    root.insert(QStringLiteral("units"), drawing_units::shortName(d.unit()));

    QJsonArray models;
    // The order matters: objects refer to a model by its position in this list, which is also the
    // order parse imports them in.
    for (const ModelSource& m : d.models()) {
        models.append(QJsonObject{{QStringLiteral("path"), storedPath(m.path, path, absolutePaths)},
                                  {QStringLiteral("up"), m.yUp ? QStringLiteral("y") : QStringLiteral("z")},
                                  {QStringLiteral("scale"), m.scale},
                                  {QStringLiteral("textured"), m.textured}});
    }
    root.insert(QStringLiteral("models"), models);

    QJsonArray layers;
    for (const DrawingLayer& l : d.layers()) {
        // The colour is written as #rrggbb, so the lights' layer colour of 255, 200, 60 becomes
        // #ffc83c.
        layers.append(QJsonObject{{QStringLiteral("name"), l.name},
                                  {QStringLiteral("material"), l.material},
                                  {QStringLiteral("color"), l.color.name()},
                                  {QStringLiteral("on"), l.on}});
    }
    root.insert(QStringLiteral("layers"), layers);

    QJsonArray materials;
    for (const DrawingMaterial& m : d.materials()) {
        QJsonObject o{{QStringLiteral("name"), m.name},
                      {QStringLiteral("kind"), QLatin1String(kindName(m.kind))},
                      {QStringLiteral("diffuse"), rgb(m.diffuse)},
                      {QStringLiteral("specular"), rgb(m.specular)},
                      {QStringLiteral("emission"), rgb(m.emission)},
                      {QStringLiteral("opacity"), m.opacity},
                      {QStringLiteral("ior"), m.ior},
                      {QStringLiteral("roughness"), m.roughness},
                      {QStringLiteral("metallic"), m.metallic}};
        if (!m.texturePath.isEmpty()) o.insert(QStringLiteral("texture"), storedPath(m.texturePath, path, absolutePaths));
        if (!m.textureBytes.isEmpty()) {
            // Stored once: in the render material when it embeds these very bytes.
            if (renderMaterialEmbeds(m))
                o.insert(QStringLiteral("textureInMaterial"), true);
            else
                o.insert(QStringLiteral("textureData"), QString::fromLatin1(m.textureBytes.toBase64()));
        }
        // Unlike the texture path, this one is written just as the drawing holds it.
        if (!m.filePath.isEmpty()) o.insert(QStringLiteral("file"), m.filePath);
        if (m.ky) {
            // Pictures beside the drawing are named relative to it, like the model and textures.
            const std::u16string folder =
                absolutePaths ? std::u16string() : QFileInfo(path).absoluteDir().absolutePath().toStdU16String();
            // An empty folder asks for no relative names; parse hands the drawing's folder to the
            // material reader to match.
            o.insert(QStringLiteral("ky"), QString::fromStdString(CKyMaterialFile::ToXml(*m.ky, folder)));
        }
        materials.append(o);
    }
    root.insert(QStringLiteral("materials"), materials);

    QJsonArray objects;
    // An object is saved as a reference, model number and index within that model, plus its
    // attributes. Its mesh is not written, so a changed mesh does not survive in the file.
    for (const DrawingObject& o : d.objects()) {
        QJsonObject j{{QStringLiteral("model"), o.model},
                      {QStringLiteral("index"), o.modelIndex},
                      {QStringLiteral("name"), o.name},
                      {QStringLiteral("layer"), o.layer},
                      {QStringLiteral("material"), o.material}};
        const QJsonObject props = writeProps(o.props);
        if (!props.isEmpty()) j.insert(QStringLiteral("props"), props);
        if (!o.groundcover.isEmpty()) j.insert(QStringLiteral("groundcover"), o.groundcover);
        if (!o.decals.empty()) {
            QJsonArray decals;
            for (const CKyDecal& decal : o.decals) decals.append(writeDecal(decal));
            j.insert(QStringLiteral("decals"), decals);
        }
        // Written only when it differs from the model's setting, which parse gives each imported
        // part first. An object that belongs to no listed model is compared with false.
        if (o.textured != (o.model >= 0 && o.model < int(d.models().size()) && d.models()[o.model].textured))
            j.insert(QStringLiteral("textured"), o.textured);
        objects.append(j);
    }
    root.insert(QStringLiteral("objects"), objects);

    QJsonArray lights;
    for (const DrawingLight& l : d.lights()) {
        // The render settings go into a nested record named "light", apart from the drawing's own
        // placement and size. The "info" key beside it holds just the switch hasInfo.
        const CKyLight& k = l.info;
        float color[3], up[3];
        k.Color(color);
        k.Up(up);
        const QJsonObject info{{QStringLiteral("geometry"), k.Geometry()},
                               {QStringLiteral("distribution"), k.Distribution()},
                               {QStringLiteral("flags"), k.m_Flags},
                               {QStringLiteral("flags2"), k.m_Flags2},
                               {QStringLiteral("strength"), k.m_Strength},
                               {QStringLiteral("flux"), k.Flux()},
                               {QStringLiteral("color"), rgb(color)},
                               {QStringLiteral("beam"), k.Beam()},
                               {QStringLiteral("diffuser"), k.Diffuser()},
                               {QStringLiteral("channel"), k.Channel()},
                               {QStringLiteral("up"), QJsonArray{up[0], up[1], up[2]}},
                               {QStringLiteral("photometry"), QString::fromStdU16String(k.FileName())}};
        lights.append(QJsonObject{{QStringLiteral("id"), l.id},
                                  {QStringLiteral("name"), l.name},
                                  {QStringLiteral("layer"), l.layer},
                                  {QStringLiteral("position"), vec(l.position)},
                                  {QStringLiteral("aim"), vec(l.aim)},
                                  {QStringLiteral("size"), l.size},
                                  {QStringLiteral("height"), l.height},
                                  {QStringLiteral("info"), l.hasInfo},
                                  {QStringLiteral("light"), info}});
    }
    root.insert(QStringLiteral("lights"), lights);

    QJsonArray plants;
    for (const DrawingPlant& p : d.plants()) {
        plants.append(QJsonObject{{QStringLiteral("path"), p.path},
                                  {QStringLiteral("key"), p.legacyKey},
                                  {QStringLiteral("position"), vec(p.position)},
                                  {QStringLiteral("rotation"), p.rotationDeg},
                                  {QStringLiteral("scale"), p.scale},
                                  {QStringLiteral("seed"), p.seed},
                                  {QStringLiteral("age"), p.values.Age()},
                                  {QStringLiteral("diameter"), double(p.values.Diameter())},
                                  {QStringLiteral("season"), p.values.Season()},
                                  {QStringLiteral("prune"), double(p.values.Prune())}});
    }
    root.insert(QStringLiteral("plants"), plants);

    root.insert(QStringLiteral("groundPlane"), d.groundPlane());
    root.insert(QStringLiteral("fog"), d.fog());
    QJsonArray planes;
    for (const ClippingPlane& c : d.clippingPlanes())
        planes.append(QJsonObject{{QStringLiteral("point"), vec(c.point)}, {QStringLiteral("normal"), vec(c.normal)}});
    root.insert(QStringLiteral("clippingPlanes"), planes);
    // Lets the caller save what the window shows now without setting it on the drawing, which is
    // const here.
    const Camera& camera = view ? *view : d.view();
    root.insert(QStringLiteral("view"), QJsonObject{{QStringLiteral("eye"), vec(camera.eye)},
                                                    {QStringLiteral("target"), vec(camera.target)},
                                                    {QStringLiteral("fov"), camera.fovDeg}});
    root.insert(QStringLiteral("lightingScheme"), d.lightingScheme());
    const Drawing::DocumentState& state = d.documentState();
    // Mirrors Drawing::DocumentState. A member added there is lost on saving unless it gets a key
    // here and a line in parse.
    QJsonObject document{{QStringLiteral("maxPass"), state.maxPass},
                         {QStringLiteral("denoiseFinal"), state.denoiseFinal},
                         {QStringLiteral("engine"), state.engine},
                         {QStringLiteral("maxThreads"), state.maxThreads},
                         {QStringLiteral("renderFlags"), state.renderFlags}};
    document.insert(QStringLiteral("indirectClamp"), double(state.indirectClamp));
    document.insert(QStringLiteral("autoSave"), state.autoSave);
    document.insert(QStringLiteral("autoSavePath"), state.autoSavePath);
    document.insert(QStringLiteral("autoSaveInterval"), state.autoSaveInterval);
    document.insert(QStringLiteral("autoSaveFormat"), state.autoSaveFormat);
    const CKyHybridControl& hy = state.hybrid;
    document.insert(QStringLiteral("hybrid"),
                    QJsonObject{{QStringLiteral("flags"), hy.m_Flags},
                                {QStringLiteral("skyDirect"), hy.m_nSkyDirect},
                                {QStringLiteral("sunDirect"), hy.m_nSunDirect},
                                {QStringLiteral("lightsDirect"), hy.m_nLightsDirect},
                                {QStringLiteral("skyCaustics"), hy.m_nSkyCaustics},
                                {QStringLiteral("sunCaustics"), hy.m_nSunCaustics},
                                {QStringLiteral("lightsCaustics"), hy.m_nLightsCaustics},
                                {QStringLiteral("r0"), double(hy.m_PhotonsR0)},
                                {QStringLiteral("alpha"), double(hy.m_PhotonsAlpha)},
                                {QStringLiteral("A"), double(hy.m_PhotonsA)},
                                {QStringLiteral("e"), hy.m_PhotonsE}});
    // Left out while the drawing has no render view, so that parse can restore that absence
    // instead of inventing default sizes.
    if (const auto& v = state.renderView)
        document.insert(QStringLiteral("renderView"),
                        QJsonObject{{QStringLiteral("resolutionType"), v->resolutionType},
                                    {QStringLiteral("totalPixels"), v->totalPixels},
                                    {QStringLiteral("pixels"), QJsonArray{v->pixelWidth, v->pixelHeight}},
                                    {QStringLiteral("pageUnits"), v->pageUnits},
                                    {QStringLiteral("page"), QJsonArray{double(v->pageWidth), double(v->pageHeight)}},
                                    {QStringLiteral("density"), v->density},
                                    {QStringLiteral("depthOfField"), double(v->depthOfField)},
                                    {QStringLiteral("focalDistance"), double(v->focalDistance)}});
    // Here is the content of the scheme, whereas "lightingScheme" at the top level is the name of
    // the one last applied.
    if (!state.lightingScheme.isEmpty()) document.insert(QStringLiteral("lighting"), QString::fromUtf8(state.lightingScheme));
    root.insert(QStringLiteral("document"), document);

    QJsonObject schemes;
    // Two levels of records: scheme name, then layer name with its material name, where an empty
    // text means no material.
    for (auto it = d.layerSchemes().cbegin(); it != d.layerSchemes().cend(); ++it) {
        QJsonObject scheme;
        for (auto e = it->cbegin(); e != it->cend(); ++e) scheme.insert(e.key(), e.value());
        schemes.insert(it.key(), scheme);
    }
    root.insert(QStringLiteral("layerSchemes"), schemes);
    // Written only when there are stored items, so a drawing without them carries no such key.
    if (!d.navigation().isEmpty()) root.insert(QStringLiteral("navigation"), d.navigation().toJson());
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool DrawingFile::write(const Drawing& drawing, const QString& path, QString* error, bool absolutePaths,
                        const Camera* view) {
    // The text is complete before the disk is touched, so a drawing that is too large leaves an
    // existing file as it was.
    const QByteArray bytes = serialize(drawing, path, absolutePaths, view);
    if (bytes.size() > kMaxBytes) {
        // Never write what the reader would refuse.
        if (error)
            *error = QStringLiteral("Cannot save %1: the drawing would take %2 MB, more than the %3 MB a drawing may hold. "
                                    "Link large pictures instead of embedding them.")
                         .arg(QDir::toNativeSeparators(path))
                         .arg((bytes.size() + (1 << 20) - 1) >> 20)
                         .arg(kMaxBytes >> 20);
        // The message rounds the size up to whole megabytes, by adding one less than 1048576
        // before the shift: 3 MB and one byte is shown as 4 MB.
        return false;
    }
    // The path goes through encodeName because the core library takes it as bytes in the system's
    // file name encoding. Its error text is passed on to the user.
    const kycore::Result written = kycore::writeFileReplacing(QFile::encodeName(path).toStdString(), bytes.constData(),
                                                             std::size_t(bytes.size()));
    if (!written) {
        if (error)
            *error = QStringLiteral("Cannot save %1: %2.").arg(QDir::toNativeSeparators(path), QString::fromStdString(written.error));
        return false;
    }
    return true;
}

// Returns null on failure with the reason in error, which may be null. An empty error text
// together with null means the import was cancelled.
std::unique_ptr<Drawing> DrawingFile::read(const QString& path, QString* error) {
    std::string bytes;
    // The limit is the one write enforces, so a drawing that could be saved is not refused here
    // for its size.
    const kycore::InputStatus status = kycore::readInputFile(QFile::encodeName(path).toStdString(), std::size_t(kMaxBytes), bytes);
    if (status == kycore::InputStatus::TooLarge) {
        if (error) *error = QStringLiteral("Cannot open %1: the file is too large to be a drawing.").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    if (status != kycore::InputStatus::Ok) {
        const QString why = status == kycore::InputStatus::Missing      ? QStringLiteral("No such file or directory")
                            : status == kycore::InputStatus::NotRegular ? QStringLiteral("it is not a regular file.")
                                                                        : QStringLiteral("it cannot be read.");
        if (error) *error = QStringLiteral("Cannot open %1: %2").arg(QDir::toNativeSeparators(path), why);
        return nullptr;
    }
    // The path goes along because parse needs the folder for relative model, texture and picture
    // paths.
    return parse(QByteArray(bytes.data(), qsizetype(bytes.size())), path, error);
}

// Returns a complete drawing or null, never a partly read one. It opens the model files the text
// names, so the result depends on more than the bytes passed in.
std::unique_ptr<Drawing> DrawingFile::parse(const QByteArray& bytes, const QString& path, QString* error) {
    const QString shown = QDir::toNativeSeparators(path);
    // Ends the reading at once, for problems that leave no sense in going on. Smaller ones go to
    // the Reader and are turned into a refusal at the next checkpoint.
    const auto refuse = [&](const QString& why) -> std::unique_ptr<Drawing> {
        if (error) *error = QStringLiteral("Cannot open %1: %2").arg(shown, why);
        return nullptr;
    };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    // Broken JSON, a list at the top level and a missing format mark give the user the same
    // message, since each means the file is something else.
    if (doc.isNull() || !doc.isObject()) return refuse(QStringLiteral("it is not a Zem drawing."));
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != kFormat) return refuse(QStringLiteral("it is not a Zem drawing."));
    const QJsonValue version = root.value(QStringLiteral("version"));
    // The version has to be a whole number from 1 up: 1.5 fails the comparison with its floor, 0
    // is too small and the text "2" is no number.
    if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble()) || version.toInt() < 1)
        return refuse(QStringLiteral("its version is not valid."));
    // A newer format may hold things this reader would drop unnoticed, so it is refused instead of
    // read in part.
    if (version.toInt() > kVersion)
        return refuse(QStringLiteral("it was written by a newer version (drawing format %1).").arg(version.toInt()));

    Reader r;
    // Owned here until the last line, so each early return discards what has been read so far.
    auto d = std::make_unique<Drawing>();
    // A missing unit means metres; an unknown one is refused at once, because a wrong unit would
    // change the size of everything.
    const auto unit = drawing_units::fromShortName(r.text(root, "units", QStringLiteral("m")));
    if (!unit) return refuse(QStringLiteral("its unit is not known."));
    d->setUnit(*unit);
    const QDir dir = QFileInfo(path).absoluteDir();
    // The counterpart of storedPath: a relative path is taken from the drawing's folder, an
    // absolute one passes through unchanged, and ./ or ../ steps are folded away.
    const auto resolve = [&](const QString& stored) { return QDir::cleanPath(dir.absoluteFilePath(stored)); };

    // Materials and layers first, so objects can refer to them.
    for (const QJsonValue& v : r.array(root, "materials")) {
        const QJsonObject o = r.object(v, "materials");
        // Starts with the defaults of DrawingMaterial, which the colour readers use for missing
        // keys.
        DrawingMaterial m;
        m.name = r.text(o, "name");
        const auto kind = materialKind(r.text(o, "kind", QStringLiteral("solid")));
        if (!kind) r.fail(QStringLiteral("a material kind is not known"));
        m.kind = kind.value_or(DrawingMaterial::Kind::Solid);
        r.color(o, "diffuse", m.diffuse);
        r.color(o, "specular", m.specular);
        r.color(o, "emission", m.emission);
        m.opacity = float(r.number(o, "opacity", 1.0, 0.0, 1.0));
        m.ior = float(r.number(o, "ior", 1.5, 1.0, 4.0));
        m.roughness = float(r.number(o, "roughness", 0.6, 0.0, 1.0));
        m.metallic = float(r.number(o, "metallic", 0.0, 0.0, 1.0));
        const QString texture = r.text(o, "texture");
        // An empty path must not be resolved, since that would give the drawing's folder as the
        // texture.
        if (!texture.isEmpty()) m.texturePath = resolve(texture);
        m.textureBytes = QByteArray::fromBase64(r.text(o, "textureData").toLatin1());
        m.filePath = r.text(o, "file");
        const QByteArray ky = r.text(o, "ky").toUtf8();
        if (!ky.isEmpty()) {
            // Read into a new object and attached afterwards, because the material holds its
            // render material as shared and constant.
            auto material = std::make_shared<CKyMaterial>();
            if (CKyMaterialFile::ReadMemory(ky.constData(), std::size_t(ky.size()), dir.absolutePath().toStdU16String(), *material) !=
                CKyMaterialFile::kOk)
                r.fail(QStringLiteral("material \"%1\" is damaged").arg(m.name));
            m.ky = std::move(material);
        }
        // The bytes were stored once, inside the render material. firstPicture has to find the
        // same leaf as it did when saving, so both sides use the one function.
        if (r.flag(o, "textureInMaterial", false)) {
            const auto bytes = m.ky ? firstPicture(*m.ky) : nullptr;
            if (!bytes) r.fail(QStringLiteral("material \"%1\" lacks its picture").arg(m.name));
            else m.textureBytes = QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
        }
        // addMaterial also completes the material: without a stored render material it converts
        // one, and one under another name gets this name.
        if (!d->addMaterial(m)) r.fail(QStringLiteral("a material name is empty or used twice"));
    }
    for (const QJsonValue& v : r.array(root, "layers")) {
        const QJsonObject o = r.object(v, "layers");
        DrawingLayer l;
        l.name = r.text(o, "name");
        l.material = r.text(o, "material");
        l.color = QColor(r.text(o, "color", QStringLiteral("#c8c8c8")));
        if (!l.color.isValid()) r.fail(QStringLiteral("a layer colour is not valid"));
        l.on = r.flag(o, "on", true);
        // This test works only because the materials have been added by now.
        if (!l.material.isEmpty() && !d->material(l.material)) r.fail(QStringLiteral("layer \"%1\" names a missing material").arg(l.name));
        if (!d->addLayer(l)) r.fail(QStringLiteral("a layer name is empty or used twice"));
    }
    // First checkpoint: importing models can take long, so a file already known to be damaged is
    // refused before it starts.
    if (!r.problem.isEmpty()) return refuse(QStringLiteral("it is damaged (%1).").arg(r.problem));

    // Models, each re-imported with the placement it was saved with.
    std::vector<std::vector<DrawingObject>> imported;
    for (const QJsonValue& v : r.array(root, "models")) {
        const QJsonObject o = r.object(v, "models");
        ModelSource source;
        source.path = resolve(r.text(o, "path"));
        const QString up = r.text(o, "up", QStringLiteral("z"));
        if (up != QLatin1String("y") && up != QLatin1String("z")) r.fail(QStringLiteral("a model's up axis is not y or z"));
        source.yUp = up == QLatin1String("y");
        source.scale = r.number(o, "scale", 1.0, 1e-9, 1e9);
        source.textured = r.flag(o, "textured", false);
        // Checked for every model, so that no import starts with a path, axis or scale that was
        // not read properly.
        if (!r.problem.isEmpty()) return refuse(QStringLiteral("it is damaged (%1).").arg(r.problem));
        QString importError;
        auto model = ModelImporter::read(source.path, {source.yUp, source.scale}, &importError);
        // The importer reports a cancel as no model and no message. The error is cleared so that
        // the caller can tell this from a failure and show nothing.
        if (!model && importError.isEmpty()) {  // cancelled
            if (error) error->clear();
            return nullptr;
        }
        if (!model) return refuse(QStringLiteral("its model cannot be loaded. %1").arg(importError));
        d->noteUnreadTextures(model->unreadTextures);
        // Each pass either adds to both the drawing's models and the imported list or returns, so
        // the index is the same in both and can be used for the lookup below.
        const int index = d->addModel(source);
        for (DrawingObject& obj : model->objects) {
            obj.model = index;
            // Every part begins with the model's setting, which a saved object record may then
            // override.
            obj.textured = source.textured;
        }
        imported.push_back(std::move(model->objects));
    }

    // Saved objects, matched to the imported ones by model, index and name.
    for (const QJsonValue& v : r.array(root, "objects")) {
        const QJsonObject o = r.object(v, "objects");
        const int model = r.integer(o, "model", -1, -1, 1 << 20);
        const int index = r.integer(o, "index", -1, -1, 1 << 30);
        // A missing number reads as -1 and is caught here too. With two models, model 2 is out of
        // range. This happens when a model file has fewer parts than when the drawing was saved,
        // and the loop stops as there is nothing to apply the record to.
        if (model < 0 || model >= int(imported.size()) || index < 0 || index >= int(imported[model].size())) {
            r.fail(QStringLiteral("an object refers to a model part that does not exist"));
            break;
        }
        // The record changes the imported part in place, and values it lacks keep what the
        // importer set. Parts without a record stay as imported, and of two records for one part
        // the later wins.
        DrawingObject& obj = imported[model][index];
        obj.name = r.text(o, "name", obj.name);
        obj.layer = r.text(o, "layer", obj.layer);
        obj.material = r.text(o, "material", obj.material);
        if (!obj.material.isEmpty() && !d->material(obj.material))
            r.fail(QStringLiteral("object \"%1\" names a missing material").arg(obj.name));
        obj.props = readProps(r, o.value(QStringLiteral("props")).toObject());
        obj.groundcover = r.text(o, "groundcover");
        // The saved list replaces whatever decals the part came with, and does not add to them.
        obj.decals.clear();
        for (const QJsonValue& dv : r.array(o, "decals")) {
            const QJsonObject dj = r.object(dv, "decals");
            CKyDecal decal;
            const QByteArray picture = QByteArray::fromBase64(r.text(dj, "picture").toLatin1());
            const std::u16string file = r.text(dj, "file").toStdU16String();
            // The picture: embedded bytes when saved with them, else the file; a missing
            // picture leaves the decal without one.
            if (!picture.isEmpty()) {
                decal.SetEmbedded(1);
                decal.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(picture.constData()), std::size_t(picture.size()), file.c_str());
            } else if (!file.empty()) {
                decal.Load(file.c_str());
            }
            decal.SetProjection(r.integer(dj, "projection", 0, 0, 1));
            // The four low bits (0xf is 15) are passed with 0 before the stored ones are passed
            // with 1, so flags a new decal starts with do not mix with the saved ones.
            decal.SetFlags(0xf, 0);
            decal.SetFlags(r.integer(dj, "flags", CKyDecal::kProjectForward, 0, 0xf), 1);
            const Vec3 origin = r.vector(dj, "origin", {}), u = r.vector(dj, "axisU", {0.3048f, 0, 0}), v = r.vector(dj, "axisV", {0, 0.3048f, 0});
            const float of[3] = {origin.x, origin.y, origin.z}, uf[3] = {u.x, u.y, u.z}, vf[3] = {v.x, v.y, v.z};
            // The decal itself judges whether origin, axes and radius fit together; the reader
            // only makes sure that they are finite and that the radius is above zero.
            if (!decal.SetPlacement(of, uf, vf, float(r.number(dj, "radius", 0.1, 1e-9, 1e9)))) r.fail(QStringLiteral("a decal's placement is not valid"));
            // Missing values fall back to what the decal has at this point, so defaults are not
            // repeated here.
            decal.SetStrength(float(r.number(dj, "strength", decal.Strength(), -1e3, 1e3)));
            decal.SetBump(float(r.number(dj, "bump", decal.Bump(), -1e3, 1e3)));
            // A decal saved without masking stays unmasked.
            const QJsonObject mask = dj.value(QStringLiteral("mask")).toObject();
            decal.SetMaskType(r.integer(mask, "type", CKyImageMap::kMaskNone, 0, 2));
            // The point reader accepts any finite number, so the 0 to 1 range of a colour is
            // tested separately: a red of 1.2 is refused.
            const Vec3 maskColor = r.vector(mask, "color", {1.0f, 1.0f, 1.0f});
            if (maskColor.x < 0 || maskColor.y < 0 || maskColor.z < 0 || maskColor.x > 1 || maskColor.y > 1 || maskColor.z > 1)
                r.fail(QStringLiteral("a decal's mask colour is out of range"));
            decal.SetMaskColor(maskColor.x, maskColor.y, maskColor.z);
            decal.SetMaskSensitivity(float(r.number(mask, "sensitivity", decal.MaskSensitivity(), 0.0, 1.0)));
            decal.SetMaskBlur(float(r.number(mask, "blur", decal.MaskBlur(), 0.0, 1.0)));
            decal.SetReverseMask(r.integer(mask, "reverse", 0, 0, 1));
            decal.SetTransparentMask(r.integer(mask, "transparent", 0, 0, 1));
            const QByteArray finish = r.text(dj, "finish").toUtf8();
            // A decal saved without a finish keeps the material it was created with.
            if (!finish.isEmpty()) {
                CKyMaterial material;
                if (CKyMaterialFile::ReadMemory(finish.constData(), std::size_t(finish.size()), dir.absolutePath().toStdU16String(), material) !=
                    CKyMaterialFile::kOk)
                    r.fail(QStringLiteral("a decal's finish is damaged"));
                decal.SetMaterial(material);
            }
            obj.decals.push_back(decal);
        }
        obj.textured = r.flag(o, "textured", obj.textured);
    }
    // Objects enter the drawing only now, after their records are applied, so ids follow model and
    // part order and not the order of the records. addObject also creates a layer that the file
    // did not list.
    for (auto& objects : imported) {
        for (DrawingObject& obj : objects) {
            // An imported material the saved drawing does not know falls back to "by layer".
            if (!obj.material.isEmpty() && !d->material(obj.material)) obj.material.clear();
            d->addObject(std::move(obj));
        }
    }

    for (const QJsonValue& v : r.array(root, "lights")) {
        const QJsonObject o = r.object(v, "lights");
        DrawingLight l;
        l.name = r.text(o, "name");
        l.layer = r.text(o, "layer", QStringLiteral("Lights"));
        l.position = r.vector(o, "position", {});
        // Without an aim the light points straight down: one at (2, 3, 4) aims at (2, 3, 3).
        l.aim = r.vector(o, "aim", l.position - Vec3{0.0f, 0.0f, 1.0f});
        l.size = float(r.number(o, "size", 0.0, 0.0, 1e9));
        l.height = float(r.number(o, "height", 0.0, 0.0, 1e9));
        l.hasInfo = r.flag(o, "info", true);
        const QJsonObject info = o.value(QStringLiteral("light")).toObject();
        CKyLight& k = l.info;
        // Here and below the fallback is the value the new light already has.
        k.SetGeometry(r.integer(info, "geometry", k.Geometry(), CKyLight::kPoint, CKyLight::kFromDrawing));
        const int distribution = r.integer(info, "distribution", k.Distribution(), CKyLight::kOmni, CKyLight::kPhotometric);
        // The range from kOmni to kPhotometric includes 4, which is not accepted as a
        // distribution, so it needs a test of its own.
        if (distribution == 4) r.fail(QStringLiteral("a light distribution is not known"));
        k.SetDistribution(distribution);
        k.m_Flags = r.integer(info, "flags", k.m_Flags, 0, 0xffff);
        k.m_Flags2 = r.integer(info, "flags2", k.m_Flags2, 0, 0xffff);
        k.m_Strength = float(r.number(info, "strength", k.m_Strength, 0.0, 1e6));
        k.SetFlux(float(r.number(info, "flux", k.Flux(), 0.0, 1e12)));
        // Filled with the light's own colour first, because the reader takes its fallback from the
        // array.
        float color[3];
        k.Color(color);
        r.color(info, "color", color);
        k.SetColor(color);
        k.SetBeam(float(r.number(info, "beam", k.Beam(), 0.0, 3.1416)));
        k.SetDiffuser(float(r.number(info, "diffuser", k.Diffuser(), 0.0, 0.5)));
        k.SetChannel(r.integer(info, "channel", k.Channel(), 0, 7));
        float up[3];
        k.Up(up);
        const Vec3 upv = r.vector(info, "up", {up[0], up[1], up[2]});
        const float upf[3] = {upv.x, upv.y, upv.z};
        k.SetUp(upf);
        // A photometric file that has gone leaves the light with its other settings.
        const QString photometry = r.text(info, "photometry");
        if (!photometry.isEmpty()) k.LoadGoniometry(photometry.toStdU16String());
        k.SetName(l.name.toStdU16String());
        // The light gets a new id from the drawing's sequence, which objects and plants share.
        d->addLight(l);
    }
    for (const QJsonValue& v : r.array(root, "plants")) {
        const QJsonObject o = r.object(v, "plants");
        DrawingPlant p;
        p.path = r.text(o, "path");
        p.legacyKey = r.text(o, "key");
        p.position = r.vector(o, "position", {});
        p.rotationDeg = float(r.number(o, "rotation", 0.0, -1e6, 1e6));
        p.scale = float(r.number(o, "scale", 1.0, 1e-6, 1e6));
        p.seed = r.integer(o, "seed", 1, 0, 1 << 30);
        // A fresh plant supplies the values for keys that are missing.
        const CKyPlant defaults;
        p.values.SetAge(r.integer(o, "age", defaults.Age(), 1, 100));
        p.values.SetDiameter(float(r.number(o, "diameter", double(defaults.Diameter()), 1e-6, 1e6)));
        p.values.SetSeason(r.integer(o, "season", defaults.Season(), 0, 6));
        p.values.SetPrune(float(r.number(o, "prune", double(defaults.Prune()), 0.0, 1.0)));
        d->addPlant(p);
    }
    d->setGroundPlane(r.flag(root, "groundPlane", false));
    d->setFog(r.flag(root, "fog", false));
    for (const QJsonValue& v : r.array(root, "clippingPlanes")) {
        const QJsonObject o = r.object(v, "clippingPlanes");
        ClippingPlane c{r.vector(o, "point", {}), r.vector(o, "normal", {0.0f, 0.0f, 1.0f})};
        // Has to be tested here, as addClippingPlane would leave such a plane out without a word.
        // It also brings the normal to length 1, so the file may hold one of another length.
        if (length(c.normal) == 0.0f) r.fail(QStringLiteral("a clipping plane has no direction"));
        d->addClippingPlane(c);
    }
    const QJsonObject view = root.value(QStringLiteral("view")).toObject();
    Camera camera;
    camera.eye = r.vector(view, "eye", camera.eye);
    camera.target = r.vector(view, "target", camera.target);
    camera.fovDeg = float(r.number(view, "fov", camera.fovDeg, 1.0, 170.0));
    // With both at one point the view would have no direction.
    if (camera.eye == camera.target) r.fail(QStringLiteral("the view's eye and target are the same point"));
    d->setView(camera);
    d->setLightingScheme(r.text(root, "lightingScheme"));
    const QJsonObject document = root.value(QStringLiteral("document")).toObject();
    // When the "document" record is missing, an empty one is read in its place and each setting
    // takes its default.
    Drawing::DocumentState state;
    state.maxPass = r.integer(document, "maxPass", 0, 0, 1 << 30);
    state.denoiseFinal = r.integer(document, "denoiseFinal", 0, 0, 1);
    state.engine = r.integer(document, "engine", 0, 0, 16);
    state.maxThreads = r.integer(document, "maxThreads", 0, 0, 4096);
    state.renderFlags = r.integer(document, "renderFlags", 1, 0, 0xffff);
    state.indirectClamp = float(r.number(document, "indirectClamp", 0.0, 0.0, 1e9));
    state.lightingScheme = r.text(document, "lighting").toUtf8();
    state.autoSave = r.flag(document, "autoSave", false);
    state.autoSavePath = r.text(document, "autoSavePath");
    // Counts UTF-16 units: 255 pass and 256 are refused.
    if (state.autoSavePath.size() > 255) r.fail(QStringLiteral("the automatic save path is too long"));
    state.autoSaveInterval = r.integer(document, "autoSaveInterval", 1, 1, 100000);
    state.autoSaveFormat = r.integer(document, "autoSaveFormat", 1, 1, 9);
    // A missing record leaves the control's own defaults. The presence test lets a value of
    // another type be reported instead of passing as an empty record.
    if (document.contains(QStringLiteral("hybrid"))) {
        const QJsonValue value = document.value(QStringLiteral("hybrid"));
        if (!value.isObject()) r.fail(QStringLiteral("\"hybrid\" is not a record"));
        const QJsonObject o = value.toObject();
        CKyHybridControl& hy = state.hybrid;
        hy.m_Flags = r.integer(o, "flags", hy.m_Flags, 0, 0xFFFFFF);
        hy.m_nSkyDirect = r.integer(o, "skyDirect", hy.m_nSkyDirect, 1, 32);
        hy.m_nSunDirect = r.integer(o, "sunDirect", hy.m_nSunDirect, 1, 32);
        hy.m_nLightsDirect = r.integer(o, "lightsDirect", hy.m_nLightsDirect, 1, 32);
        hy.m_nSkyCaustics = r.integer(o, "skyCaustics", hy.m_nSkyCaustics, 1, 32);
        hy.m_nSunCaustics = r.integer(o, "sunCaustics", hy.m_nSunCaustics, 1, 32);
        hy.m_nLightsCaustics = r.integer(o, "lightsCaustics", hy.m_nLightsCaustics, 1, 16);
        hy.m_PhotonsR0 = float(r.number(o, "r0", double(hy.m_PhotonsR0), 1.0, 16.0));
        hy.m_PhotonsAlpha = float(r.number(o, "alpha", double(hy.m_PhotonsAlpha), 0.0, 1.0));
        hy.m_PhotonsA = float(r.number(o, "A", double(hy.m_PhotonsA), 0.1, 0.9));
        hy.m_PhotonsE = r.integer(o, "e", hy.m_PhotonsE, 1, 20);
    }
    // Presence itself carries meaning: without this key the state's renderView stays empty, as in
    // a drawing that has no render view.
    if (document.contains(QStringLiteral("renderView"))) {
        const QJsonValue value = document.value(QStringLiteral("renderView"));
        if (!value.isObject()) r.fail(QStringLiteral("\"renderView\" is not a record"));
        const QJsonObject o = value.toObject();
        Drawing::DocumentState::RenderView v;
        v.resolutionType = r.integer(o, "resolutionType", v.resolutionType, 1, 3);
        v.totalPixels = r.integer(o, "totalPixels", v.totalPixels, 1, 1000000000);
        // Reads a list of two numbers, both or neither: [0, 600] for "pixels" fails on the 0,
        // which is below 1, and leaves both values alone. A missing key also leaves them, without
        // a problem.
        auto pair = [&](const char* key, double& a, double& b, double lo, double hi) {
            const QJsonValue p = o.value(QLatin1String(key));
            if (p.isUndefined()) return;
            const QJsonArray list = p.toArray();
            if (!p.isArray() || list.size() != 2 || !list[0].isDouble() || !list[1].isDouble() ||
                !(list[0].toDouble() >= lo && list[0].toDouble() <= hi) || !(list[1].toDouble() >= lo && list[1].toDouble() <= hi)) {
                r.fail(QStringLiteral("the value \"%1\" is out of range").arg(QLatin1String(key)));
                return;
            }
            a = list[0].toDouble();
            b = list[1].toDouble();
        };
        // Held as doubles for the helper above, starting with the defaults so that a missing key
        // changes nothing.
        double pw = v.pixelWidth, ph = v.pixelHeight, sw = v.pageWidth, sh = v.pageHeight;
        pair("pixels", pw, ph, 1, 1000000);
        pair("page", sw, sh, 0, 1000000);
        // Sizes are rounded to whole pixels, 800.4 to 800. The limit of a million checked before
        // keeps them within an int.
        v.pixelWidth = int(std::lround(pw));
        v.pixelHeight = int(std::lround(ph));
        v.pageWidth = float(sw);
        v.pageHeight = float(sh);
        v.pageUnits = r.integer(o, "pageUnits", v.pageUnits, 0, 1);
        v.density = r.integer(o, "density", v.density, 0, 1000000);
        v.depthOfField = float(r.number(o, "depthOfField", double(v.depthOfField), 0.0, 10.0));
        v.focalDistance = float(r.number(o, "focalDistance", double(v.focalDistance), 0.0, 1e9));
        state.renderView = v;
    }
    // Storing the state does not advance the revision, as it mirrors the render document.
    d->storeDocumentState(state);
    const QJsonObject schemes = root.value(QStringLiteral("layerSchemes")).toObject();
    for (auto it = schemes.constBegin(); it != schemes.constEnd(); ++it) {
        const QJsonObject scheme = it.value().toObject();
        QMap<QString, QString> entries;
        // Material names are not checked here; a scheme may name one that has been deleted, and
        // applyLayerScheme leaves such a layer alone.
        for (auto e = scheme.constBegin(); e != scheme.constEnd(); ++e) entries.insert(e.key(), e.value().toString());
        d->restoreLayerScheme(it.key(), entries);
    }
    // The WalkAbout's stored items came with version 2.
    const QJsonValue navigation = root.value(QStringLiteral("navigation"));
    // A version 1 file that happens to have this key is read without it. The store does its own
    // checking and hands back nothing, with a reason, when it refuses the record.
    if (version.toInt() >= 2 && !navigation.isUndefined()) {
        QString problem;
        std::optional<NavStore> store;
        if (!navigation.isObject())
            problem = QStringLiteral("\"navigation\" is not a record");
        else
            store = NavStore::fromJson(navigation.toObject(), &problem);
        if (store) d->setNavigation(std::move(*store));
        else r.fail(problem);
    }
    // Last checkpoint, for whatever went wrong from the objects onward, including a bad reference
    // that ended their loop early.
    if (!r.problem.isEmpty()) return refuse(QStringLiteral("it is damaged (%1).").arg(r.problem));
    // Adding the content has advanced the revision, by setView at the least, so a caller watching
    // for unsaved changes has to start from the returned drawing's revision and not from zero.
    return d;
}
