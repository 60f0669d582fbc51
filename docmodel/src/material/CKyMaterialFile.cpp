/*
 * Converts a material to and from XML: a tree of Procedure and Leaf elements, with maps, bump
 * records and an optional thumbnail as child elements. One template per record lists its
 * attributes and runs with either Attributes, which parses and checks, or AttributeWriter, so both
 * directions share names and order. Reading goes from Read through ReadMemory to the recursive
 * readNode and readMap, and fills a fresh material that replaces the caller's only once everything
 * has succeeded. Writing goes from Write through ToXml to writeNode and writeMap. Pictures travel
 * as base64 inside the document or as file names looked up in several places.
 */
#include "kyobjects/CKyMaterialFile.h"

#include "../image/KyImageCodec.h"
#include "core/Base64.h"
#include "KyMaterialNode.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyToolkit.h"
#include "kyobjects/KyText.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

using Node = CKyMaterial::Node;

namespace {

// ---- Values as text -----------------------------------------------------------------------------

std::string floatText(float v)
{
    char buffer[32];
    // Nine significant digits are enough for a float to come back bit for bit; 0.1f becomes
    // "0.100000001". The longest result, sign and exponent included, fits well within the 32
    // bytes.
    std::snprintf(buffer, sizeof buffer, "%.9g", double(v));
    return buffer;
}

std::string tripleText(const float* v)
{
    return floatText(v[0]) + " " + floatText(v[1]) + " " + floatText(v[2]);
}

// Succeeds only if the whole text is one finite number, with trailing spaces allowed: "1.5 " gives
// 1.5, "1.5x" fails. On failure out keeps its value, which lets callers hold a default there.
bool parseFloat(const char* text, float& out)
{
    // strtof sets errno on a range error but does not clear it on success, so a stale ERANGE would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    if (end == text || errno == ERANGE || !std::isfinite(v))
        return false;
    while (*end == ' ')
        ++end;
    if (*end != '\0')
        return false;
    out = v;
    return true;
}

// Stricter than parseFloat: a trailing space fails too. Empty text also fails, so callers can pass
// the value of an attribute that may be missing, which pugixml returns as "", without testing for
// it first.
bool parseInt(const char* text, int& out)
{
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // long has 64 bits on some platforms, where strtol accepts values that an int cannot hold,
    // hence the explicit bounds. The lower one is written as a subtraction because 2147483648 does
    // not fit a 32-bit long.
    if (end == text || *end != '\0' || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L)
        return false;
    out = int(v);
    return true;
}

bool parseTriple(const char* text, float* out)
{
    // The numbers are collected here and copied out only when all three are good, so a text such
    // as "0.5 0.25 x" does not leave out half changed.
    float v[3];
    const char* p = text;
    for (int i = 0; i < 3; ++i) {
        errno = 0;
        char* end = nullptr;
        // strtof skips leading white space itself, so the separators need no handling: in "0.5
        // 0.25 1" each call starts where the previous number ended.
        v[i] = std::strtof(p, &end);
        if (end == p || errno == ERANGE || !std::isfinite(v[i]))
            return false;
        p = end;
    }
    while (*p == ' ')
        ++p;
    if (*p != '\0')
        return false;
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
    return true;
}

// Reads optional attributes into a value; any malformed one marks the whole read as failed.
class Attributes {
public:
    explicit Attributes(const pugi::xml_node& node) : m_Node(node) {}
    // Failures accumulate, so a caller can read a whole list of attributes and test once at the
    // end.
    bool ok() const { return m_Ok; }
    void fail() { m_Ok = false; }

    // The two value overloads carry the names that AttributeWriter also offers, so the shared
    // attribute templates compile against both classes.
    void value(const char* name, float& v) { get(name, v); }
    void value(const char* name, int& v) { get(name, v); }
    void get(const char* name, float& v)
    {
        // An absent attribute is no error: v keeps what the record was constructed with. Only one
        // that is present and does not parse fails the read.
        if (auto a = m_Node.attribute(name); a && !parseFloat(a.value(), v))
            m_Ok = false;
    }
    void get(const char* name, int& v)
    {
        if (auto a = m_Node.attribute(name); a && !parseInt(a.value(), v))
            m_Ok = false;
    }
    void flag(const char* name, int& v)
    {
        // Works on a copy so that a number other than 0 or 1 is not stored: "2" parses as an int
        // but marks the read as failed and leaves v alone.
        int x = v;
        get(name, x);
        if (x != 0 && x != 1)
            m_Ok = false;
        else
            v = x;
    }
    void triple(const char* name, float* v)
    {
        if (auto a = m_Node.attribute(name); a && !parseTriple(a.value(), v))
            m_Ok = false;
    }
    void text(const char* name, std::u16string& v, std::size_t maxLength)
    {
        auto a = m_Node.attribute(name);
        if (!a)
            return;
        std::u16string s;
        // The limit counts UTF-16 units after conversion, not UTF-8 bytes. A text that is too long
        // or does not convert is refused, not cut.
        if (!ky::fromUtf8Exact(a.value(), s) || s.size() > maxLength)
            m_Ok = false;
        else
            v = std::move(s);
    }

private:
    pugi::xml_node m_Node;
    bool m_Ok = true;
};

// ---- Writing ------------------------------------------------------------------------------------

void set(pugi::xml_node& n, const char* name, float v)
{
    n.append_attribute(name).set_value(floatText(v).c_str());
}

void set(pugi::xml_node& n, const char* name, int v)
{
    n.append_attribute(name).set_value(v);
}

void set3(pugi::xml_node& n, const char* name, const float* v)
{
    n.append_attribute(name).set_value(tripleText(v).c_str());
}

void setText(pugi::xml_node& n, const char* name, const std::u16string& v)
{
    n.append_attribute(name).set_value(ky::toUtf8(v).c_str());
}

// Writes attributes through the calls Attributes reads them with, so that one list of a record's
// attributes serves reading and writing.
class AttributeWriter {
public:
    explicit AttributeWriter(pugi::xml_node& node) : m_Node(node) {}
    void value(const char* name, float v) { set(m_Node, name, v); }
    void value(const char* name, int v) { set(m_Node, name, v); }
    void flag(const char* name, int v) { set(m_Node, name, v); }
    void triple(const char* name, const float* v) { set3(m_Node, name, v); }
    // The last parameter exists only to match Attributes::text; the length is checked on reading.
    void text(const char* name, const std::u16string& v, std::size_t) { setText(m_Node, name, v); }

private:
    pugi::xml_node& m_Node;
};

// Rewrites every "file" attribute below `node` that names a picture inside `folder` as a name
// relative to it.
void relativizePictureNames(pugi::xml_node node, const std::filesystem::path& folder)
{
    // A name is tested wherever it occurs, since the recursion passes through procedures, leaves
    // and blend images alike, whatever the element is called.
    for (pugi::xml_node child : node.children()) {
        if (pugi::xml_attribute file = child.attribute("file")) {
            // The comparison is purely textual and does not touch the disk. Normalising first
            // turns "/m/wood/../wood/oak.png" into "/m/wood/oak.png", so that it still matches the
            // folder "/m/wood".
            const std::filesystem::path name = std::filesystem::path(file.value()).lexically_normal();
            if (name.is_absolute()) {
                const std::filesystem::path relative = name.lexically_relative(folder);
                // With the folder "/m/wood", "/m/wood/tex/oak.png" becomes "tex/oak.png", while
                // "/m/oak.png" would give "../oak.png" and stays absolute. The result is empty
                // when the two paths have no common root, such as different drives.
                if (!relative.empty() && *relative.begin() != ".." && relative.is_relative())
                    file.set_value(relative.generic_string().c_str());
            }
        }
        relativizePictureNames(child, folder);
    }
}

} // namespace

// A friend of CKyImageMap and CKyMaterial: the map and node (de)serialisation lives here.
struct KyMaterialFileAccess {
    // A map's attributes, in the order they are written; Io is Attributes or AttributeWriter.
    template <typename Io, typename Map>
    static void mapAttributes(Io& io, Map& m)
    {
        // These strings are the file format. Renaming one makes the reader ignore the attribute in
        // existing files without an error, because absent attributes keep their defaults and
        // unknown ones are not looked at.
        io.text("file", m.m_FileName, CKyMaterialFile::kMaxPathLength);
        io.flag("linked", m.m_Linked);
        io.flag("embedded", m.m_Embedded);
        io.value("mapType", m.m_MapType);
        io.value("strength", m.m_Strength);
        io.value("bump", m.m_Bump);
        io.value("normalBump", m.m_NormalBump);
        io.value("displacementHeight", m.m_DisplacementHeight);
        io.value("facetSize", m.m_FacetSize);
        io.value("zOffset", m.m_ZOffset);
        io.value("tileWidth", m.m_TileWidth);
        io.value("tileHeight", m.m_TileHeight);
        io.flag("mirrorTiles", m.m_MirrorTiles);
        io.value("rotation", m.m_Rotation);
        io.value("offsetX", m.m_OffsetX);
        io.value("offsetY", m.m_OffsetY);
        io.flag("colorChannel", m.m_ColorChannel);
        io.flag("specularChannel", m.m_SpecularChannel);
        io.flag("specularColorChannel", m.m_SpecularColorChannel);
        io.flag("transparencyChannel", m.m_TransparencyChannel);
        io.flag("transparentColorChannel", m.m_TransparentColorChannel);
        io.flag("invertChannels", m.m_InvertChannels);
        io.value("maskType", m.m_MaskType);
        io.triple("maskColor", m.m_MaskColor);
        io.value("maskBlur", m.m_MaskBlur);
        io.value("maskSensitivity", m.m_MaskSensitivity);
        io.flag("reverseMask", m.m_ReverseMask);
        io.flag("transparentMask", m.m_TransparentMask);
    }

    static void writeMap(pugi::xml_node& n, const CKyImageMap& m)
    {
        AttributeWriter out(n);
        mapAttributes(out, m);
        // A linked map is complete with its attributes; the picture itself stays in its own file.
        if (!m.m_Embedded)
            return;
        // Sharing ownership lets the map's own bytes and those read from disk below go through the
        // same code, and leaves the const map unchanged.
        std::shared_ptr<const std::vector<std::uint8_t>> bytes = m.m_pFileBytes;
        std::string type = m.m_PictureType;
        if (!bytes && !m.m_FileName.empty()) {
            // A map without its picture's bytes (its file was missing when read): embed the file
            // as it is now, if it has come back.
            std::vector<std::uint8_t> fileBytes;
            if (kyimg::readFile(ky::toPath(m.m_FileName), CKyImageMap::kMaxFileBytes, fileBytes) == kyimg::ReadStatus::Ok
                && !fileBytes.empty()) {
                // The type must describe the bytes just read, not what the map recorded earlier,
                // so it is derived again from the data and the name.
                type = kyimg::extensionOf(kyimg::pictureFormat(fileBytes.data(), fileBytes.size(), ky::toUtf8(m.m_FileName)));
                bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(fileBytes));
            }
        }
        // With nothing to embed, the element keeps its embedded flag but gets no Picture child.
        // readMap then looks for the picture by name and preserves the flag, so a later save can
        // try again.
        if (!bytes || bytes->empty())
            return;
        pugi::xml_node picture = n.append_child("Picture");
        picture.append_attribute("type").set_value(type.c_str());
        // This is the size before base64 encoding; readMap compares it with the number of decoded
        // bytes.
        picture.append_attribute("length").set_value(static_cast<unsigned long long>(bytes->size()));
        picture.append_child(pugi::node_pcdata).set_value(ky::base64Encode(bytes->data(), bytes->size(), 76).c_str());
    }

    // Fills a map from its element. Embedded pictures must decode; a linked picture that cannot
    // be found leaves the map without pixels. Returns kOk or the failure.
    static CKyMaterialFile::Result readMap(const pugi::xml_node& n, const std::u16string& folder, CKyImageMap& m)
    {
        Attributes a(n);
        mapAttributes(a, m);
        if (!a.ok())
            return CKyMaterialFile::kBroken;

        pugi::xml_node picture = n.child("Picture");
        if (picture) {
            if (picture.next_sibling("Picture"))
                return CKyMaterialFile::kBroken;
            int declared = -1;
            // Checked before decoding, so that the declared size, which also limits the decoder,
            // is positive and within the map's own maximum.
            if (!parseInt(picture.attribute("length").value(), declared) || declared <= 0
                || std::size_t(declared) > CKyImageMap::kMaxFileBytes)
                return CKyMaterialFile::kBroken;
            std::vector<std::uint8_t> bytes;
            // The declared length has to match exactly: with length="100", a text that decodes to
            // 99 bytes makes the file broken.
            if (!ky::base64Decode(picture.text().get(), std::size_t(declared), true, bytes) || bytes.size() != std::size_t(declared))
                return CKyMaterialFile::kBroken;
            // A copy, because the pointer passed to the load must stay valid even if the load
            // assigns the map's own name.
            const std::u16string name = m.m_FileName;
            // Bytes present are kept as embedded whatever the flag says: nothing read is lost
            // at the next save.
            m.m_Embedded = 1;
            const int result = m.LoadFromMemory(bytes.data(), bytes.size(), name.c_str());
            if (result != CKyImageMap::kLoaded)
                return CKyMaterialFile::kBadPicture;
            return CKyMaterialFile::kOk;
        }
        // No picture and no name is a valid map that simply has no image.
        if (m.m_FileName.empty())
            return CKyMaterialFile::kOk;
        // A linked picture: where it was, else beside the material file.
        const std::u16string name = m.m_FileName;
        // A relative name is relative to the material's folder before anything else.
        std::vector<std::u16string> candidates;
        // For the folder "/m" and the name "tex/oak.png" the order is "/m/tex/oak.png",
        // "tex/oak.png" as it stands, "/m/oak.png", then the result of the search. An absolute
        // name skips the first of these.
        const std::filesystem::path p = ky::toPath(name);
        if (!folder.empty() && p.is_relative())
            candidates.push_back(ky::fromPath(ky::toPath(folder) / p));
        candidates.push_back(name);
        if (!folder.empty())
            candidates.push_back(ky::fromPath(ky::toPath(folder) / p.filename()));
        // Then the document model's file search (the "Search" folders, the data folders).
        if (const std::filesystem::path found = CKyToolkit().FindPath(name); !found.empty())
            candidates.push_back(ky::fromPath(found));
        // Load works on the same map, so the flag read from the file is kept aside and put back
        // after the attempts.
        const int embedded = m.m_Embedded;
        // The first candidate that loads wins, and its path replaces the stored name, so a later
        // save records where the picture was found. If none loads the result is still kOk, and a
        // missing picture does not prevent the material from opening.
        for (const std::u16string& candidate : candidates) {
            if (m.Load(candidate.c_str()) == CKyImageMap::kLoaded) {
                m.m_FileName = candidate;
                break;
            }
        }
        m.m_Embedded = embedded;
        return CKyMaterialFile::kOk;
    }
};

namespace {

// A leaf's and a procedure's own attributes, in the order they are written.
template <typename Io, typename Leaf>
void leafAttributes(Io& io, Leaf& l)
{
    // Bumps and maps are absent here because they are child elements; writeNode and readNode
    // handle them.
    io.triple("color", l.color);
    io.value("reflectionIntensity", l.reflectionIntensity);
    io.value("reflectionSharpness", l.reflectionSharpness);
    io.value("highlightType", l.highlightType);
    io.triple("highlightColor", l.highlightColor);
    io.value("highlightSaturation", l.highlightSaturation);
    io.value("fresnel", l.fresnel);
    io.value("reflectionShader", l.reflectionShader);
    io.value("reflectiveBounces", l.reflectiveBounces);
    io.flag("reflectiveCaustics", l.reflectiveCaustics);
    io.flag("glossy", l.glossy);
    io.value("transparency", l.transparency);
    io.value("ior", l.ior);
    io.value("translucency", l.translucency);
    io.value("transparencyFresnel", l.transparencyFresnel);
    io.value("dispersion", l.dispersion);
    io.value("saturation", l.saturation);
    io.value("glow", l.glow);
    io.value("scattering", l.scattering);
    io.value("absorption", l.absorption);
    io.value("scatteringDirection", l.scatteringDirection);
    io.value("scatteringUnits", l.scatteringUnits);
    io.value("absorptionUnits", l.absorptionUnits);
    io.flag("blurryTransparency", l.blurryTransparency);
    io.flag("noDaylightPortal", l.noDaylightPortal);
}

template <typename Io, typename Procedure>
void procedureAttributes(Io& io, Procedure& p)
{
    io.value("proportion", p.proportion);
    io.value("proportionY", p.proportionY);
    io.value("blend", p.blend);
    io.value("turbulence", p.turbulence);
    io.value("nodeBump", p.nodeBump);
    io.value("octaves", p.octaves);
    io.flag("veneer", p.veneer);
    io.flag("absoluteValue", p.absoluteValue);
    io.triple("nodeScale", p.nodeScale);
    // The two entries of one array are stored as separate attributes, unlike the triples, which
    // share one.
    io.value("angleStart", p.angleLimit[0]);
    io.value("angleStop", p.angleLimit[1]);
    io.value("exponent", p.exponent);
    io.value("tileOffset", p.tileOffset);
    io.triple("colorVariation", p.colorVariation);
    io.triple("positionVariation", p.positionVariation);
    io.flag("useImage", p.useImage);
    io.flag("blendMirrorTiles", p.blendMirrorTiles);
    io.flag("blendUseAlpha", p.blendUseAlpha);
    io.flag("blendReverse", p.blendReverse);
    io.value("blendTileWidth", p.blendTileWidth);
    io.value("blendTileHeight", p.blendTileHeight);
}

template <typename Io, typename Bump>
void bumpAttributes(Io& io, Bump& b)
{
    // The pattern number is not part of this list: readNode needs it first, to choose the record
    // that these attributes fill.
    io.flag("enabled", b.enabled);
    io.value("strength", b.strength);
    io.triple("scale", b.scale);
}

// Appends the node and everything below it to parent, in depth-first order.
void writeNode(pugi::xml_node parent, const Node& node)
{
    if (node.leaf) {
        pugi::xml_node n = parent.append_child("Leaf");
        const kymat::LeafValues& l = node.leafValues;
        setText(n, "name", node.name);
        AttributeWriter out(n);
        leafAttributes(out, l);
        // Disabled patterns are written too, so their strength and scale survive a save.
        for (int i = 0; i < CKyMaterial::kBumpPatterns; ++i) {
            const kymat::BumpValues& b = l.bumps[std::size_t(i)];
            pugi::xml_node e = n.append_child("Bump");
            set(e, "pattern", i);
            AttributeWriter bumpOut(e);
            bumpAttributes(bumpOut, b);
        }
        for (int i = 0; i < CKyMaterial::kMaxMaps; ++i) {
            // Empty slots are left out, but each map carries its slot number: maps in slots 0 and
            // 3 return to 0 and 3, not to 0 and 1.
            if (!l.maps[std::size_t(i)])
                continue;
            pugi::xml_node e = n.append_child("Map");
            set(e, "slot", i);
            KyMaterialFileAccess::writeMap(e, *l.maps[std::size_t(i)]);
        }
        return;
    }
    pugi::xml_node n = parent.append_child("Procedure");
    const kymat::ProcedureValues& p = node.procedure;
    set(n, "type", node.type);
    setText(n, "name", node.name);
    AttributeWriter out(n);
    procedureAttributes(out, p);
    // Written ahead of the children, though readNode recognises it by name and accepts it at any
    // position.
    if (p.blendImage) {
        pugi::xml_node e = n.append_child("BlendImage");
        KyMaterialFileAccess::writeMap(e, *p.blendImage);
    }
    // A procedure must have both children, as they are dereferenced without a test. Their order
    // matters, since readNode assigns them to child 0 and 1 by position.
    writeNode(n, *node.child[0]);
    writeNode(n, *node.child[1]);
}

// Shared by the whole recursion: nodes counts across all branches, not per level.
struct ReadContext {
    std::u16string folder;
    int nodes = 0;
};

// Fills node from its element and calls itself for the children of a procedure. On failure node
// may be partly filled, so callers must discard it, as ReadMemory does.
CKyMaterialFile::Result readNode(const pugi::xml_node& e, int depth, ReadContext& ctx, Node& node)
{
    // The depth limit bounds the recursion and the count bounds the total work. The root has depth
    // 0, so a depth equal to kMaxDepth is still accepted, and so is a count equal to kMaxNodes.
    if (depth > CKyMaterial::kMaxDepth || ++ctx.nodes > CKyMaterialFile::kMaxNodes)
        return CKyMaterialFile::kBroken;
    Attributes a(e);
    // A bad name is not reported here; it shows in the ok() test that follows the leaf or
    // procedure attributes.
    a.text("name", node.name, std::size_t(CKyMaterial::kMaxName));
    if (std::strcmp(e.name(), "Leaf") == 0) {
        node.leaf = true;
        kymat::LeafValues& l = node.leafValues;
        leafAttributes(a, l);
        if (!a.ok())
            return CKyMaterialFile::kBroken;
        for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
            // Comments and stray text between elements are skipped; an unknown element is an error
            // further down.
            if (c.type() != pugi::node_element)
                continue;
            if (std::strcmp(c.name(), "Bump") == 0) {
                int pattern = -1;
                // The number comes from the file and becomes an array index, so it must be in
                // range first. A missing pattern attribute fails as well.
                if (!parseInt(c.attribute("pattern").value(), pattern) || pattern < 0 || pattern >= CKyMaterial::kBumpPatterns)
                    return CKyMaterialFile::kBroken;
                kymat::BumpValues& b = l.bumps[std::size_t(pattern)];
                Attributes ba(c);
                bumpAttributes(ba, b);
                if (!ba.ok())
                    return CKyMaterialFile::kBroken;
            } else if (std::strcmp(c.name(), "Map") == 0) {
                int slot = -1;
                // An occupied slot is refused, so two Map elements with the same number make the
                // file broken instead of one replacing the other.
                if (!parseInt(c.attribute("slot").value(), slot) || slot < 0 || slot >= CKyMaterial::kMaxMaps
                    || l.maps[std::size_t(slot)])
                    return CKyMaterialFile::kBroken;
                CKyMaterialImage map;
                // The result is passed on unchanged, so that the caller can tell a picture that
                // does not decode from a broken file.
                if (auto r = KyMaterialFileAccess::readMap(c, ctx.folder, map); r != CKyMaterialFile::kOk)
                    return r;
                l.maps[std::size_t(slot)].emplace(std::move(map));
            } else {
                return CKyMaterialFile::kBroken;
            }
        }
        return CKyMaterialFile::kOk;
    }
    if (std::strcmp(e.name(), "Procedure") != 0)
        return CKyMaterialFile::kBroken;
    node.leaf = false;
    // Required, in contrast to the optional attributes: without a type the procedure has no
    // meaningful default.
    if (!parseInt(e.attribute("type").value(), node.type))
        return CKyMaterialFile::kBroken;
    kymat::ProcedureValues& p = node.procedure;
    procedureAttributes(a, p);
    if (!a.ok())
        return CKyMaterialFile::kBroken;
    int children = 0;
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (std::strcmp(c.name(), "BlendImage") == 0) {
            if (p.blendImage)
                return CKyMaterialFile::kBroken;
            CKyMaterialImage map;
            if (auto r = KyMaterialFileAccess::readMap(c, ctx.folder, map); r != CKyMaterialFile::kOk)
                return r;
            p.blendImage.emplace(std::move(map));
            continue;
        }
        // Whatever is not a BlendImage counts as a child node, and a third one is refused before
        // it could be stored beyond the array. A wrong element name is caught by the recursive
        // call.
        if (children == 2)
            return CKyMaterialFile::kBroken;
        auto child = std::make_unique<Node>();
        if (auto r = readNode(c, depth + 1, ctx, *child); r != CKyMaterialFile::kOk)
            return r;
        node.child[children++] = std::move(child);
    }
    // Exactly two children are demanded, which keeps the condition that writeNode depends on.
    return children == 2 ? CKyMaterialFile::kOk : CKyMaterialFile::kBroken;
}

} // namespace

CKyMaterialFile::Result CKyMaterialFile::Read(const char16_t* path, CKyMaterial& material)
{
    if (!path || !*path)
        return kCannotOpen;
    const std::filesystem::path p = ky::toPath(path);
    std::error_code ec;
    // The error_code overload reports failure without throwing, so a path that is missing,
    // unreadable or a directory ends as kCannotOpen.
    if (!std::filesystem::is_regular_file(p, ec))
        return kCannotOpen;
    // Turns away a large file before it is read. If the size cannot be determined, readFile still
    // applies the same limit.
    if (const auto size = std::filesystem::file_size(p, ec); !ec && size > kMaxFileBytes)
        return kTooLarge;
    std::vector<std::uint8_t> bytes;
    switch (kyimg::readFile(p, kMaxFileBytes, bytes)) {
    case kyimg::ReadStatus::CannotRead:
        return kCannotOpen;
    case kyimg::ReadStatus::TooLarge:
        return kTooLarge;
    case kyimg::ReadStatus::Ok:
        break;
    }
    // The parent folder is where relative picture names are resolved. A bare file name has an
    // empty parent, and readMap then skips the folder candidates.
    return ReadMemory(bytes.data(), bytes.size(), ky::fromPath(p.parent_path()), material);
}

CKyMaterialFile::Result CKyMaterialFile::ReadMemory(const void* data, std::size_t length, const std::u16string& folder, CKyMaterial& material)
{
    if (!data || length == 0)
        return kNotXml;
    if (length > kMaxFileBytes)
        return kTooLarge;
    pugi::xml_document doc;
    // No DOCTYPE or entity expansion: pugixml never fetches or expands external content.
    const pugi::xml_parse_result parsed = doc.load_buffer(data, length, pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        return kNotXml;
    const pugi::xml_node root = doc.document_element();
    // Well-formed XML of another kind is reported apart from text that is not XML at all.
    if (std::strcmp(root.name(), "KyMaterial") != 0)
        return kForeign;
    int version = 0;
    // A missing or non-numeric version is a broken file, while a readable but different number is
    // kWrongVersion. The test comes before other content is interpreted.
    if (!parseInt(root.attribute("version").value(), version))
        return kBroken;
    if (version != kVersion)
        return kWrongVersion;

    // Everything is read into this object, so each early return below leaves the caller's material
    // untouched.
    CKyMaterial fresh;
    Attributes a(root);
    a.text("name", fresh.m_Name, std::size_t(CKyMaterial::kMaxName));
    a.get("template", fresh.m_EditorTemplate);
    a.get("previewGeometry", fresh.m_PreviewGeometry);
    a.get("previewScale", fresh.m_PreviewScale);
    a.get("previewEngine", fresh.m_PreviewEngine);
    if (!a.ok())
        return kBroken;

    ReadContext ctx {folder, 0};
    bool haveTree = false;
    bool haveThumbnail = false;
    // The thumbnail and the tree may come in either order, but each at most once.
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (std::strcmp(c.name(), "Thumbnail") == 0) {
            if (haveThumbnail)
                return kBroken;
            haveThumbnail = true;
            int declared = -1;
            // The limit is checked before decoding, and since declared is an int, the size passed
            // to SetThumbnail fits one too.
            if (!parseInt(c.attribute("length").value(), declared) || declared <= 0 || std::size_t(declared) > kMaxThumbnailBytes)
                return kBroken;
            std::vector<std::uint8_t> bytes;
            if (!ky::base64Decode(c.text().get(), std::size_t(declared), true, bytes) || bytes.size() != std::size_t(declared))
                return kBroken;
            fresh.SetThumbnail(bytes.data(), int(bytes.size()));
            continue;
        }
        // Any element other than Thumbnail is taken for the root node; readNode rejects it if it
        // is neither a Leaf nor a Procedure.
        if (haveTree)
            return kBroken;
        haveTree = true;
        auto node = std::make_unique<Node>();
        if (auto r = readNode(c, 0, ctx, *node); r != kOk)
            return r;
        fresh.m_pRoot = std::move(node);
        // A plain pointer into the tree. The node lives on the heap, so its address does not
        // change when ownership moves to the caller's material.
        fresh.m_pCurrent = fresh.m_pRoot.get();
    }
    if (!haveTree)
        return kBroken;
    // Depth and path describe the position of the current node, which has just been set to the
    // root, so both must be zero.
    fresh.m_Depth = fresh.m_Path = 0;
    material = std::move(fresh);
    return kOk;
}

std::string CKyMaterialFile::ToXml(const CKyMaterial& material)
{
    // An empty folder switches off the rewriting of picture names, so they are written as the
    // material holds them.
    return ToXml(material, std::u16string());
}

std::string CKyMaterialFile::ToXml(const CKyMaterial& material, const std::u16string& folder)
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("UTF-8");
    pugi::xml_node root = doc.append_child("KyMaterial");
    set(root, "version", kVersion);
    setText(root, "name", material.m_Name);
    set(root, "template", material.m_EditorTemplate);
    set(root, "previewGeometry", material.m_PreviewGeometry);
    set(root, "previewScale", material.m_PreviewScale);
    set(root, "previewEngine", material.m_PreviewEngine);
    // An empty thumbnail must not be written, because ReadMemory refuses a length of zero.
    if (material.m_pThumbnailBytes && !material.m_pThumbnailBytes->empty()) {
        pugi::xml_node t = root.append_child("Thumbnail");
        t.append_attribute("length").set_value(static_cast<unsigned long long>(material.m_pThumbnailBytes->size()));
        t.append_child(pugi::node_pcdata)
            .set_value(ky::base64Encode(material.m_pThumbnailBytes->data(), material.m_pThumbnailBytes->size(), 76).c_str());
    }
    // The material must have a root node here; it is dereferenced without a test.
    writeNode(root, *material.m_pRoot);
    // Done on the finished XML, not on the material, which is const and keeps its absolute names.
    if (!folder.empty())
        relativizePictureNames(root, std::filesystem::path(ky::toUtf8(folder)).lexically_normal());
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

CKyMaterialFile::Result CKyMaterialFile::Write(const CKyMaterial& material, const char16_t* path)
{
    if (!path || !*path)
        return kCannotWrite;
    // The complete text exists before the target is touched. Picture names are not made relative
    // to the new file's folder, as no folder is passed.
    const std::string xml = ToXml(material);
    return kyimg::writeFileAtomically(ky::toPath(path), xml.data(), xml.size()) ? kOk : kCannotWrite;
}
