/*
 * Has assimp parse a model file on the calling thread, then converts the resulting scene into an
 * ImportedModel that owns copies of all it needs. readHere drives the work: it refuses files it
 * cannot use, reads the scene, converts the materials, then lets SceneWalker turn meshes and
 * lights into drawing objects. Materials come first because each gets a unique name there, and the
 * walker links a mesh to its material through the list of those names. TextureFinder is shared by
 * all materials of one read, so a picture is looked up and decoded once, and failures collect in
 * the model. The scene belongs to the importer local to readHere, so nothing returned may point
 * into it.
 */
#include "ModelImporter.h"

#include <assimp/DefaultLogger.hpp>
#include <assimp/GltfMaterial.h>
#include <assimp/Importer.hpp>
#include <assimp/Logger.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QScopeGuard>
#include <QSet>

#include <kyobjects/CKyImageMap.h>
#include <kyobjects/KyLog.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// The name of the file this thread reads, for the messages of assimp's log.
thread_local std::string t_readingFile;

// assimp's log goes to the import category: its warnings say what a damaged file lacks. What
// assimp calls an error ends no read of ours (a file it cannot read is refused with its reason),
// so it is a warning here.
class AssimpLog final : public Assimp::Logger {
public:
    explicit AssimpLog(LogSeverity severity) : Assimp::Logger(severity) {}
    // Messages go to ky::log only; assimp's streams are not used.
    bool attachStream(Assimp::LogStream*, unsigned int) override { return false; }
    bool detachStream(Assimp::LogStream*, unsigned int) override { return false; }

private:
    // Checks the level before building the text, so a message that is switched off costs no
    // string. The file name is put in front only while readHere has one set on this thread;
    // otherwise the message goes out bare.
    static void write(ky::log::Level level, const char* message) {
        if (!ky::log::enabled(level, ky::log::kImport)) return;
        ky::log::write(level, ky::log::kImport, t_readingFile.empty() ? std::string(message) : t_readingFile + ": " + message);
    }
    void OnDebug(const char* message) override { write(ky::log::Level::Debug, message); }
    void OnVerboseDebug(const char* message) override { write(ky::log::Level::Debug, message); }
    void OnInfo(const char* message) override { write(ky::log::Level::Info, message); }
    void OnWarn(const char* message) override { write(ky::log::Level::Warning, message); }
    void OnError(const char* message) override { write(ky::log::Level::Warning, message); }
};

// The logger is global to the process, so it is installed once, however many threads read at the
// same time. The verbosity is fixed by the log level in force at the first read; write() still
// checks the level for each message afterwards.
void installAssimpLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        // assimp formats its verbose messages only when asked for them.
        const bool verbose = ky::log::enabled(ky::log::Level::Debug, ky::log::kImport);
        // assimp owns its logger from here on.
        Assimp::DefaultLogger::set(new AssimpLog(verbose ? Assimp::Logger::VERBOSE : Assimp::Logger::NORMAL));
    });
}

// Lower case lets "Chair.OBJ" and "chair.obj" take the same branches, since the suffix comparisons
// in these functions are against lower-case literals. Only the part after the last dot counts.
QString lowerSuffix(const QString& path) { return QFileInfo(path).suffix().toLower(); }

// assimp hands every format in its own Y-up convention (it turns Z-up 3DS and DXF files itself),
// except STL and PLY, which come as stored.
bool defaultYUp(const QString& suffix) { return suffix != QLatin1String("stl") && suffix != QLatin1String("ply"); }

// DXF states its unit in the header variable $INSUNITS.
std::optional<DrawingUnit> dxfUnit(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Only the first 256 KB are searched, so a large drawing is not loaded a second time just for
    // its header. A variable beyond that point counts as not stated.
    const QByteArray head = file.read(256 * 1024);
    const int at = head.indexOf("$INSUNITS");
    if (at < 0) return std::nullopt;
    // The cut starts at the variable's name, so index 0 is the name, 1 the group code and 2 the
    // value. "$INSUNITS", "70", "     4" gives 4 after trimming, hence millimetres; trimming also
    // drops the carriage return of CRLF files.
    const QList<QByteArray> lines = head.mid(at).split('\n');
    // $INSUNITS, group code 70, value.
    if (lines.size() < 3) return std::nullopt;
    bool ok = false;
    const int code = lines[2].trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    switch (code) {
    case 1: return DrawingUnit::Inches;
    case 2: return DrawingUnit::Feet;
    case 4: return DrawingUnit::Millimeters;
    case 5: return DrawingUnit::Centimeters;
    case 6: return DrawingUnit::Meters;
    default: return std::nullopt;
    }
}

// Reports the unit without applying it: the geometry is scaled by Options::scale alone. The suffix
// must already be lower case. Kinds of file with no branch here, and an FBX without usable
// metadata, give nothing.
std::optional<DrawingUnit> fileUnit(const aiScene* scene, const QString& path, const QString& suffix) {
    if (suffix == QLatin1String("gltf") || suffix == QLatin1String("glb")) return DrawingUnit::Meters;
    // The COLLADA reader scales its <unit> to metres.
    if (suffix == QLatin1String("dae")) return DrawingUnit::Meters;
    if (suffix == QLatin1String("dxf")) return dxfUnit(path);
    if (suffix == QLatin1String("fbx") && scene->mMetaData) {
        // The metadata getter fails when the stored type differs from the one asked for, so the
        // factor is tried as a double and then as a float. It counts centimetres per unit: 1
        // becomes 0.01 m and 2.54 becomes 0.0254 m.
        double factor = 0.0;
        float factorF = 0.0f;
        if (scene->mMetaData->Get("UnitScaleFactor", factor) && factor > 0.0)
            return drawing_units::fromMetersPerUnit(factor * 0.01);
        if (scene->mMetaData->Get("UnitScaleFactor", factorF) && factorF > 0.0f)
            return drawing_units::fromMetersPerUnit(factorF * 0.01);
    }
    return std::nullopt;
}

QString fromAi(const aiString& s) { return QString::fromUtf8(s.C_Str(), static_cast<int>(s.length)); }

// Weighted brightness, used here to test colours against thresholds. Pure green gives 0.7152 and
// pure blue only 0.0722, so a saturated blue needs a far higher value to pass the same threshold.
float luminance(const aiColor3D& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

QByteArray embeddedBytes(const aiTexture* texture) {
    if (!texture) return {};
    // Height 0 is assimp's mark for a picture still in its compressed file form; the width is then
    // its size in bytes, not pixels.
    if (texture->mHeight == 0) {
        return QByteArray(reinterpret_cast<const char*>(texture->pcData), static_cast<int>(texture->mWidth));
    }
    // Raw texels are encoded as PNG so that both kinds of embedded picture leave here as the bytes
    // of an image file, which the caller decodes in one way. If encoding yields nothing, the empty
    // result makes locate() refuse the picture.
    QImage image(static_cast<int>(texture->mWidth), static_cast<int>(texture->mHeight), QImage::Format_ARGB32);
    for (unsigned y = 0; y < texture->mHeight; ++y) {
        for (unsigned x = 0; x < texture->mWidth; ++x) {
            const aiTexel& t = texture->pcData[y * texture->mWidth + x];
            image.setPixel(static_cast<int>(x), static_cast<int>(y), qRgba(t.r, t.g, t.b, t.a));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The pictures a model's materials name: found as named, else by a name that differs only in
// case, else by the file name beside the model; each checked to decode. What cannot be found or
// read is listed once in `unread`.
class TextureFinder {
public:
    // Keeps a reference to the list of unread pictures and a bare pointer to the scene, so both
    // must outlive the finder.
    TextureFinder(const aiScene* scene, const QString& modelDir, QStringList& unread)
        : m_scene(scene), m_modelDir(modelDir), m_unread(unread) {}

    // A picture from disk has its path set and bytes empty; an embedded one has bytes and an empty
    // path. Code that asks whether there is a picture must look at both. Copies share the decoded
    // picture.
    struct Found {
        QString path;
        QByteArray bytes;
        std::shared_ptr<CKyImageMap> picture;
    };

    // Gives nothing when the material names no picture of this type, which is not reported, or
    // when the named picture cannot be used, which is. Several types may name one picture, as with
    // packed glTF maps, and then get the same cached result.
    std::optional<Found> find(const aiMaterial* in, aiTextureType type, unsigned index = 0) {
        aiString texPath;
        if (in->GetTexture(type, index, &texPath) != AI_SUCCESS || texPath.length == 0) return std::nullopt;
        const QString named = fromAi(texPath);
        if (const auto it = m_found.constFind(named); it != m_found.constEnd()) return *it;
        const std::optional<Found> found = locate(named, texPath);
        // Failures are cached too, so a missing picture named by twenty materials is searched for
        // once and listed once.
        m_found.insert(named, found);
        return found;
    }

private:
    std::optional<Found> locate(const QString& named, const aiString& texPath) {
        Found found;
        found.picture = std::make_shared<CKyImageMap>();
        // Embedded pictures are tried before the disk, because their names may be references into
        // the scene rather than paths.
        if (const aiTexture* embedded = m_scene->GetEmbeddedTexture(texPath.C_Str())) {
            found.bytes = embeddedBytes(embedded);
            if (found.bytes.isEmpty() ||
                found.picture->LoadFromMemory(reinterpret_cast<const std::uint8_t*>(found.bytes.constData()),
                                              std::size_t(found.bytes.size()), u"texture") <= 0)
                return refuse(named, QStringLiteral("cannot be read"));
            return found;
        }
        // Models often carry paths from another machine. With the model in /m, "tex\wood.jpg" is
        // tried as /m/tex/wood.jpg. Where paths start with a slash, "C:\art\wood.jpg" counts as
        // relative and becomes /m/C:/art/wood.jpg; when that is not found, the fallback below
        // tries /m/wood.jpg.
        QString p = QString(named).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (QFileInfo(p).isRelative()) p = QDir(m_modelDir).absoluteFilePath(p);
        p = QDir::cleanPath(p);
        QString path = existing(p);
        if (path.isEmpty()) path = existing(QDir(m_modelDir).absoluteFilePath(QFileInfo(p).fileName()));
        if (path.isEmpty()) return refuse(named, QStringLiteral("not found"));
        if (found.picture->Load(path.toStdU16String().c_str()) <= 0) return refuse(named, QStringLiteral("cannot be read"));
        found.path = path;
        return found;
    }

    // The file at `path`, or one whose folders and name differ from it only in case.
    static QString existing(const QString& path) {
        if (QFileInfo(path).isFile()) return path;
        // Walks down from the root one part at a time, preferring an exact match at each level and
        // otherwise taking the first entry that matches without regard to case. It does not go
        // back to try a second candidate: once a folder is chosen, the rest must lie below it.
        const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString at = QStringLiteral("/");
        for (const QString& part : parts) {
            const QDir dir(at);
            QString next = dir.filePath(part);
            if (!QFileInfo::exists(next)) {
                next.clear();
                for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                    if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                        next = dir.filePath(entry);
                        break;
                    }
                if (next.isEmpty()) return {};
            }
            at = next;
        }
        // The last part may have matched a folder, so the result is accepted only if it is a file.
        return QFileInfo(at).isFile() ? at : QString();
    }

    // Returns the empty result so that callers can record the reason and leave in one statement.
    std::optional<Found> refuse(const QString& named, const QString& why) {
        m_unread << QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(named), why);
        return std::nullopt;
    }

    const aiScene* m_scene;
    QString m_modelDir;
    QStringList& m_unread;
    // Keyed by the name exactly as the material spells it; an empty value means already tried and
    // refused.
    QHash<QString, std::optional<Found>> m_found;
};

// Mean of one channel (0 red, 1 green, 2 blue; -1 brightness) of a picture's values as stored
// (a data picture such as a roughness map is not a colour), over a grid of pixels, 0..1.
float meanOf(const CKyImageMap& picture, int channel) {
    // At most 256 samples keep the cost the same for any picture size. A width of 1024 is sampled
    // at x = 0, 64, ... 960; a width of 8 reads each column twice. The integer division keeps x
    // below the width.
    constexpr int kGrid = 16;
    const int w = std::max(1, picture.Width()), h = std::max(1, picture.Height());
    double sum = 0.0;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            unsigned char rgb[3];
            picture.PixelColor(x * w / kGrid, y * h / kGrid, rgb);
            sum += channel >= 0 ? rgb[channel] : 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
        }
    return static_cast<float>(sum / (kGrid * kGrid * 255.0));
}

// Reads the newer physically based keys first and falls back to the older ones, since formats fill
// in different sets. The flag gltf decides which colour channel of a metalness or roughness map is
// read. Where the file states no roughness or index of refraction, the default of DrawingMaterial
// stays.
DrawingMaterial convertMaterial(const aiMaterial* in, TextureFinder& textures, bool gltf) {
    DrawingMaterial m;
    aiColor3D diffuse(0.7f, 0.7f, 0.7f);
    aiColor4D base;
    if (in->Get(AI_MATKEY_BASE_COLOR, base) == AI_SUCCESS) {
        diffuse = aiColor3D(base.r, base.g, base.b);
    } else {
        in->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
    }
    m.diffuse[0] = diffuse.r;
    m.diffuse[1] = diffuse.g;
    m.diffuse[2] = diffuse.b;
    aiColor3D specular(0.0f, 0.0f, 0.0f);
    in->Get(AI_MATKEY_COLOR_SPECULAR, specular);
    // A negative factor is ignored, leaving the specular colour unscaled.
    float specularFactor = 1.0f;
    if (in->Get(AI_MATKEY_SPECULAR_FACTOR, specularFactor) == AI_SUCCESS && specularFactor >= 0.0f)
        specular = specular * specularFactor;
    m.specular[0] = specular.r;
    m.specular[1] = specular.g;
    m.specular[2] = specular.b;
    float opacity = 1.0f;
    in->Get(AI_MATKEY_OPACITY, opacity);
    float transmission = 0.0f;
    in->Get(AI_MATKEY_TRANSMISSION_FACTOR, transmission);
    // Transmission is folded into opacity, and the more transparent of the two wins: opacity 1
    // with transmission 0.9 gives 0.1, which ends as glass below.
    m.opacity = std::clamp(std::min(opacity, 1.0f - transmission), 0.0f, 1.0f);
    // Values outside 1 to 3 are discarded, not clamped, so the material keeps its default index.
    float ior = 1.5f;
    if (in->Get(AI_MATKEY_REFRACTI, ior) == AI_SUCCESS && ior >= 1.0f && ior <= 3.0f) m.ior = ior;

    // Metalness and roughness: factors, times the mean of their maps (glTF packs roughness in
    // green and metalness in blue of one picture); glossiness is the opposite of roughness.
    const auto packed = textures.find(in, aiTextureType_UNKNOWN);
    float metallic = 0.0f;
    bool hasMetallic = in->Get(AI_MATKEY_METALLIC_FACTOR, metallic) == AI_SUCCESS;
    // A map of its own wins over the packed picture. With no factor stated the map counts in full:
    // a blue mean of 0.8 gives 0.8, or 0.4 with a factor of 0.5. A map also sets hasMetallic,
    // which the choice of Metal below depends on.
    if (const auto map = textures.find(in, aiTextureType_METALNESS); map || packed) {
        metallic = (hasMetallic ? metallic : 1.0f) * meanOf(*(map ? map : packed)->picture, gltf ? 2 : -1);
        hasMetallic = true;
    }
    m.metallic = std::clamp(metallic, 0.0f, 1.0f);
    float roughness = 0.0f, shininess = 0.0f, glossiness = 0.0f;
    const bool hasRoughness = in->Get(AI_MATKEY_ROUGHNESS_FACTOR, roughness) == AI_SUCCESS;
    const auto roughnessMap = textures.find(in, aiTextureType_DIFFUSE_ROUGHNESS);
    // The first source present wins: roughness, then glossiness, then the Phong exponent. A map
    // without a factor is multiplied by 1; a factor of 0.5 over a green mean of 0.6 gives 0.3.
    if (hasRoughness || roughnessMap || packed) {
        if (!hasRoughness) roughness = 1.0f;
        if (roughnessMap || packed) roughness *= meanOf(*(roughnessMap ? roughnessMap : packed)->picture, gltf ? 1 : -1);
        m.roughness = std::clamp(roughness, 0.0f, 1.0f);
    } else if (in->Get(AI_MATKEY_GLOSSINESS_FACTOR, glossiness) == AI_SUCCESS) {
        m.roughness = std::clamp(1.0f - glossiness, 0.0f, 1.0f);
    } else if (in->Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS && shininess > 0.0f) {
        // Phong exponent to a roughness: 2 -> ~1, 1000 -> ~0.06.
        m.roughness = std::clamp(std::sqrt(2.0f / (shininess + 2.0f)), 0.02f, 1.0f);
    }

    auto colour = textures.find(in, aiTextureType_BASE_COLOR);
    if (!colour) colour = textures.find(in, aiTextureType_DIFFUSE);
    if (colour) {
        m.texturePath = colour->path;
        m.textureBytes = colour->bytes;
        aiString alphaMode;
        // Formats other than glTF normally lack this key and so never switch the cutout on. Any
        // mode but OPAQUE does, so MASK and BLEND are treated alike.
        if (in->Get(AI_MATKEY_GLTF_ALPHAMODE, alphaMode) == AI_SUCCESS && std::strcmp(alphaMode.C_Str(), "OPAQUE") != 0)
            m.textureAlphaCutout = true;
    }
    // A picture that was not found adds no map, so callers can pass the result of find()
    // unchecked.
    const auto addMap = [&](DrawingMaterial::Map::Use use, const std::optional<TextureFinder::Found>& found, float strength) {
        if (!found) return;
        DrawingMaterial::Map map;
        map.use = use;
        map.path = found->path;
        map.bytes = found->bytes;
        map.strength = strength;
        m.maps.push_back(std::move(map));
    };
    using Use = DrawingMaterial::Map::Use;
    float normalScale = 1.0f;
    in->Get(AI_MATKEY_GLTF_TEXTURE_SCALE(aiTextureType_NORMALS, 0), normalScale);
    auto normals = textures.find(in, aiTextureType_NORMALS);
    if (!normals) normals = textures.find(in, aiTextureType_NORMAL_CAMERA);
    addMap(Use::Normal, normals, normalScale);
    float bumpScale = 1.0f;
    in->Get(AI_MATKEY_BUMPSCALING, bumpScale);
    // Height is used only when no normal map was found, so a material does not get both reliefs.
    // The scale is held to -5..5: 8 becomes 5, while a negative value keeps its inverted sense.
    if (!normals) addMap(Use::Bump, textures.find(in, aiTextureType_HEIGHT), std::clamp(bumpScale, -5.0f, 5.0f));
    addMap(Use::Specular, textures.find(in, aiTextureType_SPECULAR), 1.0f);
    addMap(Use::Opacity, textures.find(in, aiTextureType_OPACITY), 1.0f);

    // The glow: the emissive colour, times its map; a map with no colour glows at full strength.
    aiColor3D emissive(0.0f, 0.0f, 0.0f);
    in->Get(AI_MATKEY_COLOR_EMISSIVE, emissive);
    auto emissionMap = textures.find(in, aiTextureType_EMISSIVE);
    if (!emissionMap) emissionMap = textures.find(in, aiTextureType_EMISSION_COLOR);
    // Emission is colour times map, so a black colour would cancel the map altogether. White also
    // passes the brightness test below, which makes the material Emissive unless it is glass.
    if (emissionMap && luminance(emissive) <= 0.0f) emissive = aiColor3D(1.0f, 1.0f, 1.0f);
    addMap(Use::Emission, emissionMap, 1.0f);
    m.emission[0] = emissive.r;
    m.emission[1] = emissive.g;
    m.emission[2] = emissive.b;

    const bool hasSpecular = luminance(specular) > 0.05f;
    // The order is the priority, as the first test that holds decides. A textured material with
    // opacity 0.5 becomes Glass, and a textured metal becomes Metal; the values and maps set above
    // stay on the material whichever kind is chosen. The texture test looks at path and bytes
    // because a picture fills only one of them.
    if (m.opacity < 0.6f) {
        m.kind = DrawingMaterial::Kind::Glass;
    } else if (luminance(emissive) > 0.05f) {
        m.kind = DrawingMaterial::Kind::Emissive;
    } else if (hasMetallic && m.metallic > 0.5f) {
        m.kind = DrawingMaterial::Kind::Metal;
    } else if (!m.texturePath.isEmpty() || !m.textureBytes.isEmpty()) {
        m.kind = DrawingMaterial::Kind::Textured;
    } else if (m.roughness < 0.25f) {
        m.kind = DrawingMaterial::Kind::Glossy;
    } else if (hasSpecular) {
        m.kind = DrawingMaterial::Kind::Plastic;
    } else {
        m.kind = DrawingMaterial::Kind::Solid;
    }
    return m;
}

struct Transform {
    aiMatrix4x4 matrix;
    aiMatrix3x3 normalMatrix;
};

class SceneWalker {
public:
    // Keeps references to the output model and the material names, so both must live until walk()
    // returns. The names must stand in the scene's material order, as they are looked up by
    // assimp's index.
    SceneWalker(const aiScene* scene, ImportedModel& out, const std::vector<QString>& materialNames,
                bool yUp, double scale, bool nodesAreLayers)
        : m_scene(scene), m_out(out), m_materialNames(materialNames), m_yUp(yUp),
          m_scale(static_cast<float>(scale)), m_nodesAreLayers(nodesAreLayers) {}

    // The root's own meshes get no layer. Each child of the root sets the layer for its whole
    // subtree: its name if it has children or if nodes are layers, otherwise empty, which leaves
    // emitMeshes to look for a "Layer:Object" name. Lights come last because they need the node
    // transforms that visit() records.
    void walk() {
        const aiNode* root = m_scene->mRootNode;
        emitMeshes(root, root->mTransformation, QString());
        for (unsigned i = 0; i < root->mNumChildren; ++i) {
            const aiNode* child = root->mChildren[i];
            const bool hasChildren = child->mNumChildren > 0;
            const QString layer = hasChildren || m_nodesAreLayers ? fromAi(child->mName) : QString();
            visit(child, root->mTransformation * child->mTransformation, layer);
        }
        collectLights();
    }

private:
    Vec3 toDrawing(const aiVector3D& v) const {
        // A quarter turn about X, so up (0,1,0) becomes (0,0,1). It is a pure rotation without
        // mirroring, so triangles keep their winding. The point (1,2,3) at scale 10 becomes
        // (10,-30,20).
        const Vec3 p = m_yUp ? Vec3{v.x, -v.z, v.y} : Vec3{v.x, v.y, v.z};
        return p * m_scale;
    }
    // Same turn as toDrawing, but directions take no scale and are brought back to unit length,
    // since node transforms may stretch them.
    Vec3 dirToDrawing(const aiVector3D& v) const {
        return normalized(m_yUp ? Vec3{v.x, -v.z, v.y} : Vec3{v.x, v.y, v.z});
    }

    void visit(const aiNode* node, const aiMatrix4x4& global, const QString& layer) {
        // Recorded for collectLights, which finds a light's node by name. When two nodes share a
        // name, the one visited later replaces the earlier.
        m_nodeTransforms.insert(fromAi(node->mName), global);
        emitMeshes(node, global, layer);
        for (unsigned i = 0; i < node->mNumChildren; ++i) {
            const aiNode* child = node->mChildren[i];
            visit(child, global * child->mTransformation, layer);
        }
    }

    void emitMeshes(const aiNode* node, const aiMatrix4x4& global, const QString& layer) {
        aiMatrix3x3 normalMatrix(global);
        // The inverse transpose keeps normals perpendicular to their surface under uneven scaling,
        // where the plain matrix would tilt them.
        normalMatrix.Inverse().Transpose();
        const QString nodeName = fromAi(node->mName);
        for (unsigned k = 0; k < node->mNumMeshes; ++k) {
            const aiMesh* mesh = m_scene->mMeshes[node->mMeshes[k]];
            // Meshes are sorted by primitive type on reading, so one without the triangle flag
            // holds nothing to draw.
            if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || mesh->mNumFaces == 0) continue;
            DrawingObject object;
            QString name = nodeName.isEmpty() ? fromAi(mesh->mName) : nodeName;
            if (name.isEmpty()) name = QStringLiteral("Object");
            // One object is made per mesh. A node "Chair" with two meshes gives "Chair 1" and
            // "Chair 2"; skipped meshes still use up their number.
            if (node->mNumMeshes > 1) name += QStringLiteral(" %1").arg(k + 1);
            object.layer = layer;
            if (object.layer.isEmpty()) {
                // "Walls:North" becomes object "North" on layer "Walls". A colon in first place is
                // left alone, as it would give an empty layer name.
                const int colon = name.indexOf(QLatin1Char(':'));
                if (colon > 0) {
                    object.layer = name.left(colon);
                    name = name.mid(colon + 1);
                }
            }
            object.name = name;
            if (mesh->mMaterialIndex < m_materialNames.size()) object.material = m_materialNames[mesh->mMaterialIndex];
            object.mesh = convertMesh(mesh, global, normalMatrix);
            // Taken before the push, so it equals the object's position in the model's list.
            object.modelIndex = static_cast<int>(m_out.objects.size());
            m_out.objects.push_back(std::move(object));
        }
    }

    // Vertices are copied one for one and in order, which is what lets the face indices be taken
    // over unchanged. Normals and texture coordinates stay empty when the mesh has none, and only
    // the first texture channel is read.
    std::shared_ptr<DrawingMesh> convertMesh(const aiMesh* in, const aiMatrix4x4& m, const aiMatrix3x3& n) const {
        auto out = std::make_shared<DrawingMesh>();
        out->positions.resize(in->mNumVertices);
        for (unsigned i = 0; i < in->mNumVertices; ++i) out->positions[i] = toDrawing(m * in->mVertices[i]);
        if (in->mNormals) {
            out->normals.resize(in->mNumVertices);
            for (unsigned i = 0; i < in->mNumVertices; ++i) out->normals[i] = dirToDrawing(n * in->mNormals[i]);
        }
        if (in->mTextureCoords[0]) {
            // Two floats per vertex in one flat array: vertex 3 has its pair at 6 and 7.
            out->uvs.resize(2 * std::size_t(in->mNumVertices));
            for (unsigned i = 0; i < in->mNumVertices; ++i) {
                out->uvs[2 * i] = in->mTextureCoords[0][i].x;
                out->uvs[2 * i + 1] = in->mTextureCoords[0][i].y;
            }
        }
        out->indices.reserve(3 * std::size_t(in->mNumFaces));
        for (unsigned f = 0; f < in->mNumFaces; ++f) {
            const aiFace& face = in->mFaces[f];
            // Each entry must be a whole triangle, so any other face is dropped; the reserve above
            // is therefore an upper bound.
            if (face.mNumIndices != 3) continue;
            out->indices.insert(out->indices.end(), face.mIndices, face.mIndices + 3);
        }
        return out;
    }

    void collectLights() {
        for (unsigned i = 0; i < m_scene->mNumLights; ++i) {
            const aiLight* in = m_scene->mLights[i];
            DrawingLight light;
            switch (in->mType) {
            case aiLightSource_POINT:
                light.info.SetGeometry(CKyLight::kPoint);
                light.info.SetDistribution(CKyLight::kOmni);
                break;
            case aiLightSource_SPOT:
                light.info.SetGeometry(CKyLight::kPoint);
                light.info.SetDistribution(CKyLight::kSpot);
                break;
            case aiLightSource_AREA:
                light.info.SetGeometry(CKyLight::kRectangle);
                light.info.SetDistribution(CKyLight::kDiffuse);
                break;
            default: continue;  // directional and ambient lights belong to the sun and sky
            }
            const QString name = fromAi(in->mName);
            // assimp ties a light to its node by name only. A light whose name was not recorded
            // gets the identity matrix and stays where the file puts it.
            const aiMatrix4x4 global = m_nodeTransforms.value(name, aiMatrix4x4());
            // The 3x3 part drops the translation, which must not shift a direction.
            aiMatrix3x3 rot(global);
            light.name = name;
            light.info.SetName(name.toStdU16String());
            light.layer = QStringLiteral("Lights");
            light.position = toDrawing(global * in->mPosition);
            const Vec3 dir = dirToDrawing(rot * in->mDirection);
            // The aim is a point, one model unit from the light along its direction. A light
            // without a direction, such as a point light, aims straight down.
            light.aim = light.position + (length(dir) > 0.0f ? dir : Vec3{0.0f, 0.0f, -1.0f}) * m_scale;
            const aiColor3D c = in->mColorDiffuse;
            // Splits the colour into hue and strength: (2, 1, 0.5) gives the colour (1, 0.5, 0.25)
            // and a flux of 2 x 4 pi, about 25.1. A black light skips this, avoiding a division by
            // zero, and keeps the default colour and flux.
            const float peak = std::max({c.r, c.g, c.b});
            if (peak > 0.0f) {
                light.info.SetColor(c.r / peak, c.g / peak, c.b / peak);
                // Intensity in candela spread over the sphere.
                light.info.SetFlux(peak * 4.0f * 3.1415927f);
            }
            if (in->mType == aiLightSource_SPOT) {
                // The beam spans the cone out to half way between inner and outer angle.
                light.info.SetBeam(std::clamp(in->mAngleInnerCone + in->mAngleOuterCone, 0.02f, 3.1f));
            }
            if (in->mType == aiLightSource_AREA) {
                light.size = in->mSize.x * m_scale;
                light.height = in->mSize.y * m_scale;
            }
            m_out.lights.push_back(light);
        }
    }

    const aiScene* m_scene;
    ImportedModel& m_out;
    const std::vector<QString>& m_materialNames;
    bool m_yUp;
    float m_scale;
    // DXF: each node below the root is a drawing layer.
    bool m_nodesAreLayers;
    // Global transform of each visited node by name, in assimp's axes and units; the turn to Z-up
    // and the scale are applied only when a light is converted.
    QHash<QString, aiMatrix4x4> m_nodeTransforms;
};

}  // namespace

// The one list behind the file filter, isSupported and the check in readHere. A format added here
// is taken as Y-up unless defaultYUp names it, and has no unit unless fileUnit handles it.
QStringList ModelImporter::supportedExtensions() {
    return {QStringLiteral("obj"), QStringLiteral("gltf"), QStringLiteral("glb"), QStringLiteral("fbx"),
            QStringLiteral("dae"), QStringLiteral("ply"), QStringLiteral("stl"), QStringLiteral("3ds"),
            QStringLiteral("dxf")};
}

QString ModelImporter::fileFilter() {
    QStringList patterns;
    for (const QString& e : supportedExtensions()) patterns << QStringLiteral("*.") + e;
    return QStringLiteral("Model Files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

// Judges by the name alone; the file is not opened and need not exist.
bool ModelImporter::isSupported(const QString& path) { return supportedExtensions().contains(lowerSuffix(path)); }

std::optional<ImportedModel> ModelImporter::readHere(const QString& path, const Options& options, QString* error,
                                                     Assimp::ProgressHandler* progress) {
    // Every failure leaves through here, so the message always names the file. A caller may pass a
    // null error pointer.
    const auto fail = [&](const QString& why) -> std::optional<ImportedModel> {
        if (error) *error = QStringLiteral("Cannot import %1: %2").arg(QDir::toNativeSeparators(path), why);
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) return fail(QStringLiteral("the file does not exist."));
    const QString suffix = lowerSuffix(path);
    if (!supportedExtensions().contains(suffix)) return fail(QStringLiteral("this kind of file is not supported."));

    installAssimpLog();
    t_readingFile = info.fileName().toStdString();
    // Clears the name on every way out, so a later message on this thread is not blamed on this
    // file.
    const auto forgetFile = qScopeGuard([] { t_readingFile.clear(); });
    Assimp::Importer importer;
    // The importer owns its handler; a caller's is given back before the importer goes.
    struct HandlerRelease {
        // Declared after the importer, so it is destroyed before it, on failure as well as
        // success. Without the reset the importer would delete a handler the caller still owns.
        Assimp::Importer& importer;
        bool installed;
        ~HandlerRelease() {
            if (installed) importer.SetProgressHandler(nullptr);
        }
    } release{importer, progress != nullptr};
    if (progress) importer.SetProgressHandler(progress);
    // Polygons are triangulated, then meshes are split by primitive type; with points and lines
    // removed in that step, triangles are what remains for the walker.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    const aiScene* scene = importer.ReadFile(QFile::encodeName(info.absoluteFilePath()).constData(),
                                             aiProcess_Triangulate | aiProcess_SortByPType);
    // A scene assimp flags as incomplete is refused like a failed read, so the code below can
    // count on a root node.
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        const QString why = QString::fromUtf8(importer.GetErrorString());
        return fail(why.isEmpty() ? QStringLiteral("the file is damaged or empty.") : why);
    }

    ImportedModel model;
    // The caller's choice of axis wins over the habit of the format. The value used is stored, so
    // the model tells how it was turned.
    model.yUp = options.yUp.value_or(defaultYUp(suffix));
    model.fileUnit = fileUnit(scene, path, suffix);

    // Materials, named uniquely.
    std::vector<QString> names(scene->mNumMaterials);
    QSet<QString> used;
    TextureFinder textures(scene, info.absolutePath(), model.unreadTextures);
    const bool gltf = suffix == QLatin1String("gltf") || suffix == QLatin1String("glb");
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
        DrawingMaterial m = convertMaterial(scene->mMaterials[i], textures, gltf);
        QString name = fromAi(scene->mMaterials[i]->GetName()).trimmed();
        if (name.isEmpty() || name == QLatin1String(AI_DEFAULT_MATERIAL_NAME)) name = QStringLiteral("Default");
        QString unique = name;
        // Objects refer to materials by name, so two may not share one. A second "Wood" becomes
        // "Wood 1"; if that is taken too, "Wood 2".
        for (int n = 1; used.contains(unique); ++n) unique = QStringLiteral("%1 %2").arg(name).arg(n);
        used.insert(unique);
        m.name = unique;
        names[i] = unique;
        model.materials.push_back(std::move(m));
    }

    SceneWalker(scene, model, names, model.yUp, options.scale, suffix == QLatin1String("dxf")).walk();
    // Lights alone do not make a model: a file without triangles is refused even if lights were
    // collected.
    if (model.objects.empty()) return fail(QStringLiteral("it holds no surfaces."));
    // Materials no object uses (assimp adds a default one) are left out.
    QSet<QString> referenced;
    for (const DrawingObject& o : model.objects) referenced.insert(o.material);
    // Removing entries shifts the positions in the list, which is harmless because objects hold
    // names. It must come after the walk, when it is known which names are in use.
    std::erase_if(model.materials, [&](const DrawingMaterial& m) { return !referenced.contains(m.name); });
    model.unreadTextures.removeDuplicates();
    return model;
}
