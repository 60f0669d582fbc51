/*
 * Keeps a material as a binary tree: leaves hold surface values, inner nodes a procedure with two
 * children. A cursor picks the current node, on which the value getters and setters work. The
 * cursor is kept twice, as the pointer m_pCurrent and as m_Depth with m_Path, and code that
 * changes the tree must keep both in step. Reading a value that the current node's kind lacks
 * gives a default, and writing one does nothing. Loading and saving go through CKyMaterialFile.
 */
#include "kyobjects/CKyMaterial.h"

#include "KyMaterialNode.h"
#include "kyobjects/CKyMaterialFile.h"

#include <algorithm>
#include <cmath>

using Node = CKyMaterial::Node;

namespace kymat {

// Starting values for a new procedure node. A case overrides some fields of a default
// ProcedureValues; the fields it leaves out, and types without a case, keep their initial values.
ProcedureValues procedureDefaults(int type)
{
    ProcedureValues p;
    auto scale = [&p](float x, float y, float z) {
        p.nodeScale[0] = x;
        p.nodeScale[1] = y;
        p.nodeScale[2] = z;
    };
    switch (type) {
    case CKyMaterial::kMarble:
        scale(0.3f, 0.3f, 0.3f);
        p.proportion = 0.8f;
        p.blend = 0.3f;
        p.turbulence = 0.5f;
        break;
    case CKyMaterial::kGranite:
        scale(0.02f, 0.02f, 0.02f);
        p.proportion = 0.5f;
        p.blend = 0.2f;
        break;
    case CKyMaterial::kWood:
        scale(0.05f, 0.05f, 0.05f);
        p.proportion = 0.7f;
        p.blend = 0.3f;
        p.turbulence = 0.2f;
        break;
    case CKyMaterial::kTile:
        // 0.3 m tiles with 0.01 m joints.
        scale(0.3f, 0.3f, 0.0f);
        // The tile's share of its cell: 1 - 0.01 / 0.3 is about 0.967.
        p.proportion = 1.0f - 0.01f / 0.3f;
        p.proportionY = 1.0f - 0.01f / 0.3f;
        break;
    case CKyMaterial::kBlend:
        p.proportion = 0.5f;
        break;
    case CKyMaterial::kAngularBlend:
        p.angleLimit[0] = 0.0f;
        // Radians: pi / 2, so the limits span 0 to 90 degrees.
        p.angleLimit[1] = 1.5707964f;
        p.exponent = 1.0f;
        break;
    case CKyMaterial::kFractal:
        scale(0.3f, 0.3f, 0.3f);
        p.octaves = 2;
        break;
    default:
        break;
    }
    return p;
}

} // namespace kymat

namespace {

// Read in place of values the current node's kind does not have. They are const and shared by all
// materials, so references into them can be handed out.
const kymat::LeafValues kLeafDefaults {};
const kymat::ProcedureValues kProcedureDefaults {};

bool finite(float v)
{
    return std::isfinite(v);
}

// Refuses null as well, so the setters that take an array need no check of their own.
bool finite3(const float* v)
{
    return v && finite(v[0]) && finite(v[1]) && finite(v[2]);
}

void copy3(const float* from, float* to)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

const kymat::LeafValues& leafOf(const Node& n)
{
    // Both arms are const lvalues, so the result refers to the node's own values and not to a
    // temporary. Image returns pointers that depend on this.
    return n.leaf ? n.leafValues : kLeafDefaults;
}

kymat::LeafValues* leafFor(Node& n)
{
    // The null for a procedure node is what turns the leaf setters into no-ops there.
    return n.leaf ? &n.leafValues : nullptr;
}

const kymat::ProcedureValues& procOf(const Node& n)
{
    return n.leaf ? kProcedureDefaults : n.procedure;
}

kymat::ProcedureValues* procFor(Node& n)
{
    return n.leaf ? nullptr : &n.procedure;
}

// Follows path from the root, lowest bit first: bit i picks the child taken at depth i. Depth 2
// with path 2 means the first child, then its second child. Gives null when the walk would go
// below a leaf.
Node* nodeAt(Node* root, int depth, int path)
{
    Node* n = root;
    for (int i = 0; i < depth && n; ++i)
        n = n->leaf ? nullptr : n->child[(path >> i) & 1].get();
    return n;
}

std::u16string cutName(const char16_t* name)
{
    // Null becomes an empty name. The limit counts UTF-16 units, not characters.
    if (!name)
        return {};
    std::u16string s(name);
    if (s.size() > std::size_t(CKyMaterial::kMaxName)) {
        std::size_t n = std::size_t(CKyMaterial::kMaxName);
        if (s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF)
            --n; // do not split a surrogate pair
        s.resize(n);
    }
    return s;
}

} // namespace

// ---- Lifecycle ----------------------------------------------------------------------------------

CKyMaterial::CKyMaterial() : m_pRoot(std::make_unique<Node>())
{
    // Does not own the node: m_pRoot does, and the pointer must be set again whenever that node is
    // replaced.
    m_pCurrent = m_pRoot.get();
}

CKyMaterial::CKyMaterial(const CKyMaterial& other)
    : m_EditorTemplate(other.m_EditorTemplate), m_PreviewGeometry(other.m_PreviewGeometry), m_PreviewScale(other.m_PreviewScale),
      m_PreviewEngine(other.m_PreviewEngine), m_Name(other.m_Name), m_pRoot(std::make_unique<Node>(*other.m_pRoot)),
      m_Depth(other.m_Depth), m_Path(other.m_Path), m_pThumbnailBytes(other.m_pThumbnailBytes)
{
    // The bytes are shared, not copied. They are const, and SetThumbnail puts in a new buffer
    // instead of editing the old one, so neither material disturbs the other. Pointer and length
    // only mirror the buffer.
    m_pThumbnail = m_pThumbnailBytes ? m_pThumbnailBytes->data() : nullptr;
    m_ThumbnailLength = m_pThumbnailBytes ? int(m_pThumbnailBytes->size()) : 0;
    // The tree was cloned, so the pointer in other leads into the wrong tree; the copied depth and
    // path find the matching node in this one.
    Relocate();
}

CKyMaterial& CKyMaterial::operator=(const CKyMaterial& other)
{
    if (this != &other) {
        // The copy is complete before this object changes, so an exception while copying leaves it
        // as it was.
        CKyMaterial copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CKyMaterial::CKyMaterial(CKyMaterial&& other) noexcept
    : m_EditorTemplate(other.m_EditorTemplate), m_PreviewGeometry(other.m_PreviewGeometry), m_PreviewScale(other.m_PreviewScale),
      m_PreviewEngine(other.m_PreviewEngine), m_pThumbnail(other.m_pThumbnail), m_ThumbnailLength(other.m_ThumbnailLength),
      m_Name(std::move(other.m_Name)), m_pRoot(std::move(other.m_pRoot)), m_pCurrent(other.m_pCurrent), m_Depth(other.m_Depth),
      m_Path(other.m_Path), m_pThumbnailBytes(std::move(other.m_pThumbnailBytes))
{
    // The moved-from material stays usable: a fresh single leaf.
    other.m_pRoot.reset(new Node());
    // Nodes stay at their heap address when the root changes hands, so the pointer taken from
    // other is still right for this object. The source needs a cursor into its new leaf.
    other.m_pCurrent = other.m_pRoot.get();
    other.m_Depth = other.m_Path = 0;
    other.m_pThumbnail = nullptr;
    other.m_ThumbnailLength = 0;
}

CKyMaterial& CKyMaterial::operator=(CKyMaterial&& other) noexcept
{
    if (this == &other)
        return *this;
    m_EditorTemplate = other.m_EditorTemplate;
    m_PreviewGeometry = other.m_PreviewGeometry;
    m_PreviewScale = other.m_PreviewScale;
    m_PreviewEngine = other.m_PreviewEngine;
    m_Name = std::move(other.m_Name);
    // Swapped rather than moved, so both sides keep a root. Pointer, depth and path must travel
    // with the tree they describe.
    std::swap(m_pRoot, other.m_pRoot);
    std::swap(m_pCurrent, other.m_pCurrent);
    std::swap(m_Depth, other.m_Depth);
    std::swap(m_Path, other.m_Path);
    m_pThumbnailBytes = std::move(other.m_pThumbnailBytes);
    // Derived from the buffer just moved in, since the previous pointer may lead to bytes that are
    // now freed.
    m_pThumbnail = m_pThumbnailBytes ? m_pThumbnailBytes->data() : nullptr;
    m_ThumbnailLength = m_pThumbnailBytes ? int(m_pThumbnailBytes->size()) : 0;
    other.m_pThumbnail = nullptr;
    other.m_ThumbnailLength = 0;
    return *this;
}

// m_pRoot deletes the tree here, for which Node must be a complete type.
CKyMaterial::~CKyMaterial() = default;

void CKyMaterial::Relocate()
{
    // Rebuilds the pointer from depth and path. If they lead nowhere in this tree, the cursor
    // falls back to the root.
    Node* n = nodeAt(m_pRoot.get(), m_Depth, m_Path);
    if (!n) {
        n = m_pRoot.get();
        m_Depth = m_Path = 0;
    }
    m_pCurrent = n;
}

// ---- Thumbnail and names ------------------------------------------------------------------------

void CKyMaterial::SetThumbnail(CKyMaterial* material, const unsigned char* bytes, int length)
{
    if (material)
        material->SetThumbnail(bytes, length);
}

void CKyMaterial::SetThumbnail(const unsigned char* bytes, int length)
{
    // Null or an empty range clears the thumbnail.
    if (!bytes || length <= 0) {
        m_pThumbnailBytes.reset();
        m_pThumbnail = nullptr;
        m_ThumbnailLength = 0;
        return;
    }
    // The caller keeps its buffer. The bytes are copied before the old buffer is released, so even
    // this material's own m_pThumbnail can be passed in.
    m_pThumbnailBytes = std::make_shared<const std::vector<unsigned char>>(bytes, bytes + length);
    m_pThumbnail = m_pThumbnailBytes->data();
    m_ThumbnailLength = length;
}

const char16_t* CKyMaterial::Name(int flag) const
{
    // A nonzero flag selects the name of the whole material, zero that of the current node. The
    // pointer lasts until that string changes or its owner goes away.
    return flag ? m_Name.c_str() : Current().name.c_str();
}

void CKyMaterial::SetName(const char16_t* name, int flag)
{
    if (flag)
        m_Name = cutName(name);
    else
        Current().name = cutName(name);
}

// ---- Tree ---------------------------------------------------------------------------------------

int CKyMaterial::SetMaterialTreePtr(PtrPos pos)
{
    switch (pos) {
    case kRoot:
        m_Depth = m_Path = 0;
        m_pCurrent = m_pRoot.get();
        return 1;
    case kParent:
        if (m_Depth == 0)
            return 0;
        // Drops the last step together with its bit: depth 2, path 3 becomes depth 1, path 1.
        --m_Depth;
        m_Path &= (1 << m_Depth) - 1;
        m_pCurrent = nodeAt(m_pRoot.get(), m_Depth, m_Path);
        return 1;
    case kFirstChild:
    case kSecondChild: {
        if (m_pCurrent->leaf)
            return 0;
        const int which = pos == kFirstChild ? 0 : 1;
        // The choice goes to bit m_Depth, so this must come before the depth is raised. At depth
        // 1, path 1, the second child gives 1 | 2 = 3.
        m_Path = (m_Path & ((1 << m_Depth) - 1)) | (which << m_Depth);
        ++m_Depth;
        m_pCurrent = m_pCurrent->child[which].get();
        return 1;
    }
    }
    return 0;
}

int CKyMaterial::SetMaterialTreePtr(int depth, int path)
{
    if (depth < 0 || depth > kMaxDepth)
        return 0;
    // Bits of path above depth are masked off: depth 2 with path 7 is taken as path 3. If no such
    // node exists, the cursor stays where it was.
    const int mask = depth == 0 ? 0 : int((1u << unsigned(depth)) - 1u);
    Node* n = nodeAt(m_pRoot.get(), depth, path & mask);
    if (!n)
        return 0;
    m_pCurrent = n;
    m_Depth = depth;
    m_Path = path & mask;
    return 1;
}

void CKyMaterial::GetMaterialTreePtr(int& depth, int& path) const
{
    // The pair can be given back to SetMaterialTreePtr to return to this place while the tree
    // keeps its shape.
    depth = m_Depth;
    path = m_Path;
}

int CKyMaterial::IsLeaf() const
{
    return Current().leaf ? 1 : 0;
}

int CKyMaterial::NodeType() const
{
    // -1 marks a leaf, so callers need no separate IsLeaf test.
    return Current().leaf ? -1 : Current().type;
}

int CKyMaterial::NodeCount() const
{
    return m_pRoot->count();
}

int CKyMaterial::TreeHeight() const
{
    return m_pRoot->height();
}

int CKyMaterial::CreateNode(int type, int secondDefault)
{
    Node& n = Current();
    // The current subtree sinks one level below the new node, so its height plus that level must
    // fit within kMaxDepth.
    if (m_Depth + 1 + n.height() > kMaxDepth)
        return 0;
    // Both children are made before n changes. The first takes a copy of the current subtree, the
    // second is a fresh leaf or another copy. The cursor stays on n, now their parent, with the
    // same depth and path.
    auto first = std::make_unique<Node>(n);
    auto second = secondDefault ? std::make_unique<Node>() : std::make_unique<Node>(n);
    n.leaf = false;
    n.type = type;
    // The surface values live on in the first child, so the node's own are reset.
    n.leafValues = kymat::LeafValues {};
    n.procedure = kymat::procedureDefaults(type);
    n.child[0] = std::move(first);
    n.child[1] = std::move(second);
    return 1;
}

int CKyMaterial::CollapseNode()
{
    Node& n = Current();
    if (n.leaf || !n.child[0])
        return 0;
    // Taken out first, because the assignment to slot destroys n along with its second child.
    std::unique_ptr<Node> first = std::move(n.child[0]);
    // The unique_ptr that owns the current node: m_pRoot, or a child slot of the parent. For depth
    // 3, path 5 (binary 101) the parent is at depth 2, path 5 & 3 = 1, and the slot is (5 >> 2) &
    // 1 = 1.
    std::unique_ptr<Node>& slot = m_Depth == 0
        ? m_pRoot
        : nodeAt(m_pRoot.get(), m_Depth - 1, m_Path & ((1 << (m_Depth - 1)) - 1))->child[(m_Path >> (m_Depth - 1)) & 1];
    slot = std::move(first);
    // Depth and path name the slot and not the node, so they still hold; the pointer has to
    // follow.
    m_pCurrent = slot.get();
    return 1;
}

int CKyMaterial::Replace(const CKyMaterial& other)
{
    // Tested before anything changes: a tree that would reach below kMaxDepth from here is
    // refused.
    if (m_Depth + other.m_pRoot->height() > kMaxDepth)
        return 0;
    // Cloned before the slot is overwritten, so other may be this same material.
    auto copy = std::make_unique<Node>(*other.m_pRoot);
    // Only the tree is taken over, so an unnamed root receives the name of its material, which
    // would otherwise be lost.
    if (copy->name.empty())
        copy->name = other.m_Name;
    std::unique_ptr<Node>& slot = m_Depth == 0
        ? m_pRoot
        : nodeAt(m_pRoot.get(), m_Depth - 1, m_Path & ((1 << (m_Depth - 1)) - 1))->child[(m_Path >> (m_Depth - 1)) & 1];
    slot = std::move(copy);
    m_pCurrent = slot.get();
    return 1;
}

int CKyMaterial::MatchSibling(int index)
{
    if (m_Depth == 0)
        return 0;
    // index must be the side the current node is on, 0 for the first child and 1 for the second.
    // The opposite index is refused.
    const int actual = (m_Path >> (m_Depth - 1)) & 1;
    if (index != actual)
        return 0;
    Node* parent = nodeAt(m_pRoot.get(), m_Depth - 1, m_Path & ((1 << (m_Depth - 1)) - 1));
    if (!parent || !parent->child[1 - actual])
        return 0;
    // The current node gets its own copy of the sibling, so later edits to one do not reach the
    // other. The old node is destroyed here, hence the new pointer.
    parent->child[actual] = std::make_unique<Node>(*parent->child[1 - actual]);
    m_pCurrent = parent->child[actual].get();
    return 1;
}

int CKyMaterial::Read(const char16_t* path)
{
    // The status is reduced to 1 for kOk and 0 for the rest.
    return CKyMaterialFile::Read(path, *this) == CKyMaterialFile::kOk ? 1 : 0;
}

int CKyMaterial::Write(const char16_t* path, int subtree) const
{
    // At the root the subtree is the whole material, so nothing has to be extracted.
    if (subtree && m_Depth != 0)
        return CKyMaterialFile::Write(SubtreeMaterial(), path) == CKyMaterialFile::kOk ? 1 : 0;
    return CKyMaterialFile::Write(*this, path) == CKyMaterialFile::kOk ? 1 : 0;
}

CKyMaterial CKyMaterial::SubtreeMaterial() const
{
    CKyMaterial m;
    if (m_Depth == 0) {
        // The full copy brings the thumbnail along; its cursor is then put on the root.
        m = *this;
        m.SetMaterialTreePtr(kRoot);
        return m;
    }
    // Replacing the root frees the leaf that m's cursor pointed to, so the cursor is set again at
    // once. The thumbnail is not carried over on this branch.
    m.m_pRoot = std::make_unique<Node>(Current());
    m.m_pCurrent = m.m_pRoot.get();
    m.m_Name = Current().name.empty() ? m_Name : Current().name;
    m.m_EditorTemplate = kAdvanced;
    m.m_PreviewGeometry = m_PreviewGeometry;
    m.m_PreviewScale = m_PreviewScale;
    m.m_PreviewEngine = m_PreviewEngine;
    return m;
}

// ---- Leaf values --------------------------------------------------------------------------------

// A value of the current node: its getter and a setter that takes what `accepts` lets through and
// stores it as `stored`; a node of the other kind keeps its values.
#define KY_NODE_VALUE(Type, valuesOf, valuesFor, Get, Set, field, accepts, stored) \
    Type CKyMaterial::Get() const                                                \
    {                                                                            \
        return valuesOf(Current()).field;                                        \
    }                                                                            \
    void CKyMaterial::Set(Type v)                                                \
    {                                                                            \
        if (auto* values = valuesFor(Current()); values && (accepts))            \
            values->field = (stored);                                            \
    }

// The accepts and stored arguments use v, the parameter name of the generated setter, so the two
// must match. NaN and infinity are refused and the old value stays.
#define KY_LEAF_FLOAT(Get, Set, field) KY_NODE_VALUE(float, leafOf, leafFor, Get, Set, field, finite(v), v)
#define KY_LEAF_INT(Get, Set, field) KY_NODE_VALUE(int, leafOf, leafFor, Get, Set, field, true, v)
// Flags are normalized: setting 5 reads back as 1.
#define KY_LEAF_FLAG(Get, Set, field) KY_NODE_VALUE(int, leafOf, leafFor, Get, Set, field, true, v ? 1 : 0)

void CKyMaterial::Color(float rgb[3]) const
{
    // rgb must have room for three floats; it is written without a check.
    copy3(leafOf(Current()).color, rgb);
}

void CKyMaterial::SetColor(const float rgb[3])
{
    if (kymat::LeafValues* l = leafFor(Current()); l && finite3(rgb))
        copy3(rgb, l->color);
}

void CKyMaterial::SetColor(float r, float g, float b)
{
    // Goes through the array form, so the same check applies: one NaN channel rejects the whole
    // colour.
    const float rgb[3] = {r, g, b};
    SetColor(rgb);
}

void CKyMaterial::HighlightColor(float rgb[3]) const
{
    copy3(leafOf(Current()).highlightColor, rgb);
}

void CKyMaterial::SetHighlightColor(const float rgb[3])
{
    if (kymat::LeafValues* l = leafFor(Current()); l && finite3(rgb))
        copy3(rgb, l->highlightColor);
}

void CKyMaterial::SetHighlightColor(float r, float g, float b)
{
    const float rgb[3] = {r, g, b};
    SetHighlightColor(rgb);
}

// Each line defines a getter and its setter. Finite floats and ints are stored as given, without
// clamping to a range.
KY_LEAF_FLOAT(ReflectionIntensity, SetReflectionIntensity, reflectionIntensity)
KY_LEAF_FLOAT(ReflectionSharpness, SetReflectionSharpness, reflectionSharpness)
KY_LEAF_INT(HighlightType, SetHighlightType, highlightType)
KY_LEAF_FLOAT(HighlightSaturation, SetHighlightSaturation, highlightSaturation)
KY_LEAF_FLOAT(Fresnel, SetFresnel, fresnel)
KY_LEAF_INT(ReflectionShader, SetReflectionShader, reflectionShader)
KY_LEAF_INT(ReflectiveBounces, SetReflectiveBounces, reflectiveBounces)
KY_LEAF_FLAG(ReflectiveCaustics, SetReflectiveCaustics, reflectiveCaustics)
KY_LEAF_FLAG(Glossy, SetGlossy, glossy)
KY_LEAF_FLOAT(Transparency, SetTransparency, transparency)
KY_LEAF_FLOAT(IOR, SetIOR, ior)
KY_LEAF_FLOAT(Translucency, SetTranslucency, translucency)
KY_LEAF_FLOAT(TransparencyFresnel, SetTransparencyFresnel, transparencyFresnel)
KY_LEAF_FLOAT(Dispersion, SetDispersion, dispersion)
KY_LEAF_FLOAT(Saturation, SetSaturation, saturation)
KY_LEAF_FLOAT(Glow, SetGlow, glow)
KY_LEAF_FLOAT(Scattering, SetScattering, scattering)
KY_LEAF_FLOAT(Absorption, SetAbsorption, absorption)
KY_LEAF_FLOAT(ScatteringDirection, SetScatteringDirection, scatteringDirection)
KY_LEAF_INT(ScatteringUnits, SetScatteringUnits, scatteringUnits)
KY_LEAF_INT(AbsorptionUnits, SetAbsorptionUnits, absorptionUnits)
KY_LEAF_FLAG(BlurryTransparency, SetBlurryTransparency, blurryTransparency)
KY_LEAF_FLAG(NoDaylightPortal, SetNoDaylightPortal, noDaylightPortal)

// ---- Image maps ---------------------------------------------------------------------------------

int CKyMaterial::GetImage(CKyMaterialImage& out, int pos) const
{
    // out is left untouched when there is no image to give.
    const CKyMaterialImage* image = Image(pos);
    if (!image)
        return 0;
    out = *image;
    return 1;
}

void CKyMaterial::SetImage(int pos, const CKyImageMap* image)
{
    // Does nothing on a procedure node or for a position out of range. A null image empties the
    // slot.
    kymat::LeafValues* l = leafFor(Current());
    if (!l || pos < 0 || pos >= kMaxMaps)
        return;
    if (image)
        l->maps[std::size_t(pos)].emplace(*image);
    else
        l->maps[std::size_t(pos)].reset();
}

int CKyMaterial::HasImage(int pos) const
{
    return Image(pos) ? 1 : 0;
}

const CKyMaterialImage* CKyMaterial::Image(int pos) const
{
    if (pos < 0 || pos >= kMaxMaps)
        return nullptr;
    const auto& slot = leafOf(Current()).maps[std::size_t(pos)];
    // Points into the slot itself, so it is good until that map is set or cleared or the node is
    // replaced.
    return slot ? &*slot : nullptr;
}

float CKyMaterial::MapTileWidth(int pos) const
{
    const CKyMaterialImage* image = Image(pos);
    // 0 means that there is no map at this position.
    return image ? image->TileWidth() : 0.0f;
}

float CKyMaterial::MapTileHeight(int pos) const
{
    const CKyMaterialImage* image = Image(pos);
    return image ? image->TileHeight() : 0.0f;
}

// ---- Bumps --------------------------------------------------------------------------------------

int CKyMaterial::BumpEnabled(int pattern) const
{
    if (pattern < 0 || pattern >= kBumpPatterns)
        return 0;
    return leafOf(Current()).bumps[std::size_t(pattern)].enabled;
}

void CKyMaterial::SetBumpEnabled(int pattern, int on)
{
    // The leaf test comes first, so l is not null when the slot is reached; a pattern out of range
    // is ignored.
    if (kymat::LeafValues* l = leafFor(Current()); l && pattern >= 0 && pattern < kBumpPatterns)
        l->bumps[std::size_t(pattern)].enabled = on ? 1 : 0;
}

// Shorthands for fixed patterns. The checks for range and node kind are those of BumpEnabled and
// SetBumpEnabled.
int CKyMaterial::Sandpaper() const { return BumpEnabled(kSandpaper); }
void CKyMaterial::SetSandpaper(int on) { SetBumpEnabled(kSandpaper, on); }
int CKyMaterial::Rubble() const { return BumpEnabled(kRubble); }
void CKyMaterial::SetRubble(int on) { SetBumpEnabled(kRubble, on); }
int CKyMaterial::Wrinkled() const { return BumpEnabled(kWrinkled); }
void CKyMaterial::SetWrinkled(int on) { SetBumpEnabled(kWrinkled, on); }
int CKyMaterial::Marbled() const { return BumpEnabled(kMarbled); }
void CKyMaterial::SetMarbled(int on) { SetBumpEnabled(kMarbled, on); }
int CKyMaterial::Pyramid() const { return BumpEnabled(kPyramid); }
void CKyMaterial::SetPyramid(int on) { SetBumpEnabled(kPyramid, on); }

float CKyMaterial::BumpStrength(int pattern) const
{
    if (pattern < 0 || pattern >= kBumpPatterns)
        return 0.0f;
    return leafOf(Current()).bumps[std::size_t(pattern)].strength;
}

void CKyMaterial::SetBumpStrength(int pattern, float v)
{
    if (kymat::LeafValues* l = leafFor(Current()); l && pattern >= 0 && pattern < kBumpPatterns && finite(v))
        l->bumps[std::size_t(pattern)].strength = v;
}

void CKyMaterial::BumpScale(int pattern, float xyz[3]) const
{
    if (pattern < 0 || pattern >= kBumpPatterns) {
        // Zeros are written for an unknown pattern, so the caller's array does not stay unset.
        xyz[0] = xyz[1] = xyz[2] = 0.0f;
        return;
    }
    copy3(leafOf(Current()).bumps[std::size_t(pattern)].scale, xyz);
}

void CKyMaterial::SetBumpScale(int pattern, const float xyz[3])
{
    if (kymat::LeafValues* l = leafFor(Current()); l && pattern >= 0 && pattern < kBumpPatterns && finite3(xyz))
        copy3(xyz, l->bumps[std::size_t(pattern)].scale);
}

// ---- Procedure values ---------------------------------------------------------------------------

#define KY_PROC_FLOAT(Get, Set, field) KY_NODE_VALUE(float, procOf, procFor, Get, Set, field, finite(v), v)
// The procedure macros mirror the leaf ones: on a leaf the getters give defaults and the setters
// do nothing.
#define KY_PROC_FLAG(Get, Set, field) KY_NODE_VALUE(int, procOf, procFor, Get, Set, field, true, v ? 1 : 0)

KY_PROC_FLOAT(Proportion, SetProportion, proportion)
KY_PROC_FLOAT(ProportionY, SetProportionY, proportionY)
KY_PROC_FLOAT(Blend, SetBlend, blend)
KY_PROC_FLOAT(Turbulence, SetTurbulence, turbulence)
KY_PROC_FLOAT(NodeBump, SetNodeBump, nodeBump)
KY_PROC_FLAG(Veneer, SetVeneer, veneer)
KY_PROC_FLAG(AbsoluteValue, SetAbsoluteValue, absoluteValue)
KY_PROC_FLOAT(Exponent, SetExponent, exponent)
KY_PROC_FLOAT(TileOffset, SetTileOffset, tileOffset)
KY_PROC_FLAG(UseImage, SetUseImage, useImage)
KY_PROC_FLAG(BlendMirrorTiles, SetBlendMirrorTiles, blendMirrorTiles)
KY_PROC_FLAG(BlendUseAlpha, SetBlendUseAlpha, blendUseAlpha)
KY_PROC_FLAG(BlendReverse, SetBlendReverse, blendReverse)
KY_PROC_FLOAT(BlendTileWidth, SetBlendTileWidth, blendTileWidth)
KY_PROC_FLOAT(BlendTileHeight, SetBlendTileHeight, blendTileHeight)

int CKyMaterial::Octaves() const
{
    return procOf(Current()).octaves;
}

void CKyMaterial::SetOctaves(int n)
{
    if (kymat::ProcedureValues* p = procFor(Current()))
        p->octaves = n;
}

void CKyMaterial::NodeScale(float xyz[3]) const
{
    copy3(procOf(Current()).nodeScale, xyz);
}

void CKyMaterial::SetNodeScale(const float xyz[3])
{
    if (kymat::ProcedureValues* p = procFor(Current()); p && finite3(xyz))
        copy3(xyz, p->nodeScale);
}

float CKyMaterial::AngleLimit(int i) const
{
    // The two limits are 0 and 1; another index reads as 0 and is ignored by the setter.
    if (i < 0 || i > 1)
        return 0.0f;
    return procOf(Current()).angleLimit[i];
}

void CKyMaterial::SetAngleLimit(float radians, int i)
{
    if (kymat::ProcedureValues* p = procFor(Current()); p && i >= 0 && i <= 1 && finite(radians))
        p->angleLimit[i] = radians;
}

void CKyMaterial::ColorVariation(float rgb[3]) const
{
    copy3(procOf(Current()).colorVariation, rgb);
}

void CKyMaterial::SetColorVariation(const float rgb[3])
{
    if (kymat::ProcedureValues* p = procFor(Current()); p && finite3(rgb))
        copy3(rgb, p->colorVariation);
}

void CKyMaterial::PositionVariation(float xyz[3]) const
{
    copy3(procOf(Current()).positionVariation, xyz);
}

void CKyMaterial::SetPositionVariation(const float xyz[3])
{
    if (kymat::ProcedureValues* p = procFor(Current()); p && finite3(xyz))
        copy3(xyz, p->positionVariation);
}

int CKyMaterial::BlendImage(CKyImageMap& out) const
{
    const CKyMaterialImage* image = BlendImagePtr();
    if (!image)
        return 0;
    // Assigns through a CKyImageMap reference, so out receives what that type holds.
    out = *image;
    return 1;
}

void CKyMaterial::SetBlendImage(const CKyImageMap* image)
{
    // Null on a leaf, which has no blend image to set.
    kymat::ProcedureValues* p = procFor(Current());
    if (!p)
        return;
    if (image)
        p->blendImage.emplace(*image);
    else
        p->blendImage.reset();
}

const CKyMaterialImage* CKyMaterial::BlendImagePtr() const
{
    // procOf returns a reference, so the pointer leads into the node. It is good until
    // SetBlendImage is called there or the node is replaced.
    const auto& slot = procOf(Current()).blendImage;
    return slot ? &*slot : nullptr;
}
