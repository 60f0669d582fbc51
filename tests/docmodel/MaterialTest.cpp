/*
 * Checks CKyMaterial as a binary tree of leaves and two-child procedures, edited through a cursor
 * that the material itself carries. Most tree tests build a tree from a short string of steps with
 * run(), then compare it as text through shapeOf(). The others set values, names, images or
 * thumbnails and check which node or which copy holds them. Since edits act on the node under the
 * cursor, the order of moves and edits matters throughout. Refused operations return 0 and are
 * expected to leave the tree and the cursor as they were.
 */
#include "MaterialFixtures.h"
#include "MaterialValueTables.h"

#include "kyobjects/CKyMaterial.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// The tree as text: a leaf is L followed by its red component x 10 ("L3"); a procedure is
// P<type>(first,second). Walks from the cursor down.
std::string shapeHere(CKyMaterial& m)
{
    // Each call leaves the cursor on the node where it found it, and the recursion relies on this:
    // after the first child is written, one step to the parent must lead back to this node.
    if (m.IsLeaf()) {
        float rgb[3];
        m.Color(rgb);
        // Adding 0.5 rounds to the nearest digit, so a red of 0.7 stored slightly low still gives
        // 7 and not 6.
        return "L" + std::to_string(int(rgb[0] * 10.0f + 0.5f));
    }
    std::string s = "P" + std::to_string(m.NodeType()) + "(";
    m.SetMaterialTreePtr(CKyMaterial::kFirstChild);
    s += shapeHere(m) + ",";
    m.SetMaterialTreePtr(CKyMaterial::kParent);
    // The second child is reached from the parent, so the step up before this must not be left
    // out.
    m.SetMaterialTreePtr(CKyMaterial::kSecondChild);
    s += shapeHere(m) + ")";
    m.SetMaterialTreePtr(CKyMaterial::kParent);
    return s;
}

// The whole tree (walked on a copy, from the root).
std::string shapeOf(CKyMaterial m)
{
    // A copy keeps the cursor of its source, so without this move only the subtree under the
    // cursor would be written. The caller's own cursor stays where it was.
    m.SetMaterialTreePtr(CKyMaterial::kRoot);
    return shapeHere(m);
}

// Only red tells leaves apart in the shape text; green and blue are fixed. A red of 0.1 shows as
// L1.
CKyMaterial leafWithRed(float red)
{
    CKyMaterial m;
    m.SetColor(red, 0.5f, 0.5f);
    return m;
}

// Steps, separated by spaces, each optionally prefixed with '!' when it must be refused:
//   c<t> CreateNode(t, 0)   C<t> CreateNode(t, 1)   k CollapseNode   m<i> MatchSibling(i)
//   R Replace by P0(L7,L8)   d<i> to child i   u parent   r root   s<n> colour red n / 10
void run(CKyMaterial& m, const std::string& steps)
{
    // Every step acts on the cursor left by the step before. A failed step is reported but the
    // rest still run, so the first message is the one to look at.
    std::size_t at = 0;
    while (at < steps.size()) {
        std::size_t end = steps.find(' ', at);
        if (end == std::string::npos)
            end = steps.size();
        std::string step = steps.substr(at, end - at);
        // After the last step this lies beyond the end of the string, which ends the loop.
        at = end + 1;
        const bool refused = step[0] == '!';
        if (refused)
            step.erase(0, 1);
        // All the digits after the letter form the number, so c11 creates a procedure of type 11.
        // A letter alone gets 0.
        const int arg = step.size() > 1 ? std::stoi(step.substr(1)) : 0;
        // Starts at 1 because SetColor gives no result to check; an s step then passes the
        // comparison below.
        int result = 1;
        switch (step[0]) {
        case 'c': result = m.CreateNode(arg, 0); break;
        case 'C': result = m.CreateNode(arg, 1); break;
        case 'k': result = m.CollapseNode(); break;
        case 'm': result = m.MatchSibling(arg); break;
        // Creating the node copies the 0.7 leaf into both children, and recolouring the second
        // gives P0(L7,L8). The cursor of the other material is left on its second child on purpose
        // or not, yet the whole tree is expected to arrive, so Replace doesn't start at that
        // cursor.
        case 'R': {
            CKyMaterial other = leafWithRed(0.7f);
            other.CreateNode(CKyMaterial::kMarble, 0);
            other.SetMaterialTreePtr(CKyMaterial::kSecondChild);
            other.SetColor(0.8f, 0.0f, 0.0f);
            result = m.Replace(other);
            break;
        }
        case 'd': result = m.SetMaterialTreePtr(arg ? CKyMaterial::kSecondChild : CKyMaterial::kFirstChild); break;
        case 'u': result = m.SetMaterialTreePtr(CKyMaterial::kParent); break;
        case 'r': result = m.SetMaterialTreePtr(CKyMaterial::kRoot); break;
        case 's': m.SetColor(float(arg) / 10.0f, 0.5f, 0.5f); break;
        // FAIL returns from this function only. It needs a void function, which is why run() has
        // no result.
        default: FAIL() << "unknown step " << step;
        }
        EXPECT_EQ(result, refused ? 0 : 1) << "step " << step << " of '" << steps << "'";
    }
}

// One row of the table. The steps start from a single leaf with red 0.1, so an untouched leaf
// shows as L1.
struct TreeCase {
    const char* steps;
    const char* shape;
    int depth; // cursor after the steps
    int path;
};

class MaterialTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(MaterialTree, OperationsGiveTheExpectedShapeAndCursor)
{
    const TreeCase& c = GetParam();
    CKyMaterial m = leafWithRed(0.1f);
    run(m, c.steps);
    // shapeOf works on a copy, so the position read afterwards is still the one the steps left.
    EXPECT_EQ(shapeOf(m), c.shape) << c.steps;
    // Neither -1 is a valid expectation in the table, so a value that was never written can't
    // match by chance.
    int depth = -1, path = -1;
    m.GetMaterialTreePtr(depth, path);
    EXPECT_EQ(depth, c.depth) << c.steps;
    EXPECT_EQ(path, c.path) << c.steps;
}

// In "c0 d1 c11 d1 s3" the cursor takes the second child at depth 0 and again at depth 1, so the
// path is 1 + 2 = 3; ending with d0 instead leaves bit 1 clear and gives 1. MatchSibling takes the
// index of the child the cursor is on: with the cursor on child 1, m1 works and m0 is refused. L8
// is the red of a default leaf, 0.8.
INSTANTIATE_TEST_SUITE_P(Table, MaterialTree,
    ::testing::Values(
        // Creating keeps the look: both children copy the former node.
        TreeCase {"c0", "P0(L1,L1)", 0, 0},
        // The second form keeps the former node first and starts the second as a default leaf.
        TreeCase {"C2", "P2(L1,L8)", 0, 0},
        // Collapse keeps the first child.
        TreeCase {"c3 d1 s2 r k", "L1", 0, 0},
        TreeCase {"c3 d0 s4 r k", "L4", 0, 0},
        TreeCase {"!k", "L1", 0, 0},
        // Match sibling copies the other child over the current one.
        TreeCase {"c5 d1 s2 u d0 m0", "P5(L2,L2)", 1, 0},
        TreeCase {"c5 d1 s2 m1", "P5(L1,L1)", 1, 1},
        TreeCase {"c5 d1 s2 !m0", "P5(L1,L2)", 1, 1},
        TreeCase {"!m0", "L1", 0, 0},
        // Replace puts the other tree at the current node.
        TreeCase {"c7 d1 R", "P7(L1,P0(L7,L8))", 1, 1},
        TreeCase {"R", "P0(L7,L8)", 0, 0},
        // Nested procedures and positions: path bit i = child taken at depth i.
        TreeCase {"c0 d1 c11 d0 s3", "P0(L1,P11(L3,L1))", 2, 1},
        TreeCase {"c0 d1 c11 d1 s3", "P0(L1,P11(L1,L3))", 2, 3},
        TreeCase {"c0 d1 c11 r k", "L1", 0, 0},
        TreeCase {"c0 d1 c11 u d1 k", "P0(L1,L1)", 1, 1},
        // Moving beyond the tree is refused and leaves the cursor.
        TreeCase {"!u !d0 c1 d0 !d1", "P1(L1,L1)", 1, 0}));

// The tree is P0(L1,P2(L5,L1)). Position (2, 1) means second child at the root, then first child,
// which is the leaf with red 0.5.
TEST(MaterialCursor, StoredPositionsReachTheirNodesAndBadOnesAreRefused)
{
    CKyMaterial m = leafWithRed(0.1f);
    run(m, "c0 d1 c2 d0 s5 r");
    ASSERT_EQ(m.SetMaterialTreePtr(2, 1), 1);
    float rgb[3];
    m.Color(rgb);
    EXPECT_FLOAT_EQ(rgb[0], 0.5f);
    // The packing the editor uses: depth low 16 bits, path high 16 bits.
    int depth = 0, path = 0;
    m.GetMaterialTreePtr(depth, path);
    // Here depth 2 and path 1 give 2 + 65536 = 65538; the mask and the shift below split it again.
    const int packed = depth | (path << 16);
    // Moves away first, so that the colour check can pass only if the unpacked position really
    // leads back.
    m.SetMaterialTreePtr(CKyMaterial::kRoot);
    ASSERT_EQ(m.SetMaterialTreePtr(packed & 0xFFFF, packed >> 16), 1);
    m.Color(rgb);
    EXPECT_FLOAT_EQ(rgb[0], 0.5f);

    // Depth 3 lies below the deepest leaf, and (2, 0) leads through the root's first child, which
    // is a leaf and has no children. A negative depth and one far beyond the tree are refused too.
    for (auto [d, p] : {std::pair {3, 0}, std::pair {2, 0}, std::pair {-1, 0}, std::pair {17, 0}}) {
        // Each round starts from (1, 1), a valid position other than the root, so a refusal that
        // reset or half moved the cursor would show.
        m.SetMaterialTreePtr(1, 1);
        EXPECT_EQ(m.SetMaterialTreePtr(d, p), 0) << d << "," << p;
        m.GetMaterialTreePtr(depth, path);
        EXPECT_EQ(depth, 1);
        EXPECT_EQ(path, 1);
    }
}

// Builds a chain down the second children, one level per round, until the cursor is on a leaf at
// depth kMaxDepth. The root counts as depth 0.
TEST(MaterialTreeDepth, ChildrenBeyondTheDeepestLevelAreRefused)
{
    CKyMaterial m;
    for (int d = 0; d < CKyMaterial::kMaxDepth; ++d) {
        ASSERT_EQ(m.CreateNode(CKyMaterial::kBlend, 0), 1) << d;
        ASSERT_EQ(m.SetMaterialTreePtr(CKyMaterial::kSecondChild), 1);
    }
    EXPECT_EQ(m.MaterialTreeDepth(), CKyMaterial::kMaxDepth);
    EXPECT_EQ(m.CreateNode(CKyMaterial::kBlend, 0), 0);
    EXPECT_EQ(m.IsLeaf(), 1);
    // The cursor is on the deepest leaf here, so the height is measured from the root and not from
    // the cursor.
    EXPECT_EQ(m.TreeHeight(), CKyMaterial::kMaxDepth);

    // Putting a procedure at the root above a full-height tree would go too deep as well.
    CKyMaterial deep(m);
    deep.SetMaterialTreePtr(CKyMaterial::kRoot);
    // CreateNode copies the former node into both children, which would push the whole tree one
    // level down, to kMaxDepth + 1.
    EXPECT_EQ(deep.CreateNode(CKyMaterial::kBlend, 0), 0);
    CKyMaterial small;
    small.CreateNode(CKyMaterial::kWood, 0);
    small.SetMaterialTreePtr(CKyMaterial::kFirstChild);
    // The cursor of small is at depth 1, so a tree of height kMaxDepth would end one level too
    // deep. The refusal must also leave the leaf in place.
    EXPECT_EQ(small.Replace(m), 0);
    EXPECT_EQ(small.IsLeaf(), 1);
}

// Other tests rely on these defaults: the 0.8 grey is the L8 in the tree table, and fresh
// materials serve as the reference for untouched nodes.
TEST(MaterialDefaults, NewMaterialIsAnAdvancedGreyLeaf)
{
    CKyMaterial m;
    EXPECT_EQ(m.m_EditorTemplate, CKyMaterial::kAdvanced);
    EXPECT_EQ(m.IsLeaf(), 1);
    EXPECT_EQ(m.NodeType(), -1);
    float rgb[3];
    m.Color(rgb);
    EXPECT_FLOAT_EQ(rgb[0], 0.8f);
    EXPECT_FLOAT_EQ(rgb[1], 0.8f);
    EXPECT_FLOAT_EQ(rgb[2], 0.8f);
    EXPECT_EQ(m.m_pThumbnail, nullptr);
    EXPECT_EQ(m.m_ThumbnailLength, 0);
    // Name must give an empty string and not null, since the next check builds a string from it.
    ASSERT_NE(m.Name(1), nullptr);
    EXPECT_EQ(std::u16string(m.Name(1)), u"");
    for (int i = 0; i < CKyMaterial::kMaxMaps; ++i)
        EXPECT_EQ(m.HasImage(i), 0);
}

// Both children start out equal. Only the second one is filled, then the first is compared with a
// new material and the second with the tables.
TEST(MaterialValues, EveryLeafValueIsStoredOnTheCurrentNodeOnly)
{
    CKyMaterial m;
    m.CreateNode(CKyMaterial::kMarble, 0);
    m.SetMaterialTreePtr(CKyMaterial::kSecondChild);
    kytest::setEveryLeafValue(m);
    m.SetMaterialTreePtr(CKyMaterial::kParent);
    m.SetMaterialTreePtr(CKyMaterial::kFirstChild);
    const CKyMaterial fresh;
    for (const auto& v : kytest::leafFloats())
        EXPECT_FLOAT_EQ((m.*v.get)(), (fresh.*v.get)()) << v.name << " leaked to the sibling";
    m.SetMaterialTreePtr(CKyMaterial::kParent);
    m.SetMaterialTreePtr(CKyMaterial::kSecondChild);
    for (const auto& v : kytest::leafFloats())
        EXPECT_FLOAT_EQ((m.*v.get)(), v.value) << v.name;
    for (const auto& v : kytest::leafInts())
        EXPECT_EQ((m.*v.get)(), v.value) << v.name;
    float rgb[3];
    m.HighlightColor(rgb);
    EXPECT_FLOAT_EQ(rgb[2], 0.66f);
    float scale[3];
    // These numbers come from the formulas in setEveryLeafValue: 0.1 is 0.02 * 5, so kPyramid has
    // index 4, and -2 is -1 - 1, so kRubble has index 1.
    m.BumpScale(CKyMaterial::kPyramid, scale);
    EXPECT_FLOAT_EQ(scale[1], 0.1f);
    EXPECT_FLOAT_EQ(m.BumpStrength(CKyMaterial::kRubble), -2.0f);
}

TEST(MaterialValues, ProcedureValuesLiveOnProceduresAndLeafValuesOnLeaves)
{
    CKyMaterial m;
    m.SetProportion(0.1f); // a leaf has no proportion: ignored
    EXPECT_EQ(m.CreateNode(CKyMaterial::kTile, 0), 1);
    // The starting proportion of a tile, about 0.967, comes from the node type; the 0.1 set on the
    // leaf has left no trace.
    EXPECT_FLOAT_EQ(m.Proportion(), 1.0f - 0.01f / 0.3f);
    float tile[3];
    m.NodeScale(tile);
    EXPECT_FLOAT_EQ(tile[2], 0.0f);
    kytest::setEveryProcedureValue(m);
    for (const auto& v : kytest::procedureFloats())
        EXPECT_FLOAT_EQ((m.*v.get)(), v.value) << v.name;
    for (const auto& v : kytest::procedureInts())
        EXPECT_EQ((m.*v.get)(), v.value) << v.name;
    EXPECT_FLOAT_EQ(m.AngleLimit(1), 1.25f);
    // What a procedure answers here isn't fixed by the test, only that the setter doesn't change
    // it.
    const float before = m.Transparency();
    m.SetTransparency(0.9f); // a procedure has no transparency: ignored
    EXPECT_FLOAT_EQ(m.Transparency(), before);
}

// NaN and infinity must leave the last finite value, 2.0, in place. Finite values aren't clamped.
TEST(MaterialValues, NonFiniteValuesAreIgnoredAndNamesAreCut)
{
    CKyMaterial m;
    m.SetIOR(2.0f);
    m.SetIOR(std::numeric_limits<float>::quiet_NaN());
    m.SetIOR(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(m.IOR(), 2.0f);
    m.SetIOR(3.5f); // beyond the editor's range, kept as set
    EXPECT_FLOAT_EQ(m.IOR(), 3.5f);

    const std::u16string longName(300, u'x');
    m.SetName(longName.c_str(), 1);
    // The limit counts characters without the terminator. Index 1 is the name of the material and
    // index 0 that of the current node; setting one must not touch the other.
    EXPECT_EQ(std::u16string(m.Name(1)).size(), std::size_t(CKyMaterial::kMaxName));
    m.SetName(u"Node", 0);
    EXPECT_EQ(std::u16string(m.Name(0)), u"Node");
    EXPECT_EQ(std::u16string(m.Name(1)).size(), std::size_t(CKyMaterial::kMaxName));
}

TEST(MaterialImages, PositionsHoldCopiesAndEmptyOnNull)
{
    CKyMaterial m;
    CKyMaterialImage image;
    image.SetTileWidth(0.5f);
    image.SetTileHeight(0.25f);
    m.SetImage(1, &image);
    image.SetTileWidth(9.0f); // the material holds its own copy
    EXPECT_EQ(m.HasImage(0), 0);
    EXPECT_EQ(m.HasImage(1), 1);
    EXPECT_FLOAT_EQ(m.MapTileWidth(1), 0.5f);
    EXPECT_FLOAT_EQ(m.MapTileHeight(1), 0.25f);
    CKyMaterialImage out;
    EXPECT_EQ(m.GetImage(out, 1), 1);
    EXPECT_FLOAT_EQ(out.TileWidth(), 0.5f);
    // A value unlike any stored one, so that a write into the object by the refused call would
    // show.
    out.SetTileWidth(7.0f);
    EXPECT_EQ(m.GetImage(out, 0), 0);
    EXPECT_FLOAT_EQ(out.TileWidth(), 7.0f) << "an empty position leaves the object unchanged";
    m.SetImage(1, nullptr);
    EXPECT_EQ(m.HasImage(1), 0);
    // Positions outside 0 to kMaxMaps - 1 are ignored, and the loop checks that nothing landed in
    // a valid one.
    m.SetImage(4, &image);
    m.SetImage(-1, &image);
    for (int i = 0; i < CKyMaterial::kMaxMaps; ++i)
        EXPECT_EQ(m.HasImage(i), 0);
}

// The cursor stays on the second child after these steps, so a later SetColor on the copy changes
// that leaf: L3 becomes L9 in the copy alone.
TEST(MaterialCopies, ACopyIsIndependentAndKeepsTheCursor)
{
    CKyMaterial m = leafWithRed(0.1f);
    run(m, "c0 d1 s3");
    m.SetName(u"Brick", 1);
    m.m_EditorTemplate = CKyMaterial::kTextured;
    m.m_PreviewGeometry = CKyMaterial::kCube;
    m.m_PreviewScale = 0.4572f;
    m.m_PreviewEngine = 1;
    const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    {
        std::vector<unsigned char> buffer(jpeg, jpeg + sizeof jpeg);
        CKyMaterial::SetThumbnail(&m, buffer.data(), int(buffer.size()));
        buffer.assign(buffer.size(), 0); // the preview frees its buffer: the material copied it
    }
    // Must hold before going on, since the comparison after it reads that many bytes through the
    // pointer.
    ASSERT_EQ(m.m_ThumbnailLength, int(sizeof jpeg));
    EXPECT_EQ(std::vector<unsigned char>(m.m_pThumbnail, m.m_pThumbnail + m.m_ThumbnailLength),
        std::vector<unsigned char>(jpeg, jpeg + sizeof jpeg));

    CKyMaterial copy(m);
    EXPECT_EQ(copy.MaterialTreeDepth(), 1);
    EXPECT_EQ(copy.MaterialTreePath(), 1);
    copy.SetColor(0.9f, 0.0f, 0.0f);
    EXPECT_EQ(shapeOf(m), "P0(L1,L3)");
    EXPECT_EQ(shapeOf(copy), "P0(L1,L9)");
    EXPECT_EQ(std::u16string(copy.Name(1)), u"Brick");
    EXPECT_EQ(copy.m_EditorTemplate, CKyMaterial::kTextured);
    EXPECT_EQ(copy.m_PreviewGeometry, CKyMaterial::kCube);
    EXPECT_FLOAT_EQ(copy.m_PreviewScale, 0.4572f);
    EXPECT_EQ(copy.m_PreviewEngine, 1);
    EXPECT_EQ(copy.m_ThumbnailLength, m.m_ThumbnailLength);

    CKyMaterial assigned;
    assigned = copy;
    // Clears the thumbnail of the source after the assignment; the assigned material must still
    // have its own bytes.
    copy.SetThumbnail(nullptr, 0);
    EXPECT_EQ(copy.m_pThumbnail, nullptr);
    EXPECT_EQ(assigned.m_ThumbnailLength, int(sizeof jpeg));
    EXPECT_EQ(shapeOf(assigned), "P0(L1,L9)");

    CKyMaterial moved(std::move(assigned));
    EXPECT_EQ(shapeOf(moved), "P0(L1,L9)");
    EXPECT_EQ(assigned.IsLeaf(), 1) << "a moved-from material is a usable leaf";
}

// The last step leaves the cursor on the inner procedure P2. Below the root, the result takes the
// node's name and the default template; at the root it keeps the material's own name and template.
TEST(MaterialSubtree, TheSubtreeIsAMaterialNamedAfterItsNode)
{
    CKyMaterial m = leafWithRed(0.1f);
    run(m, "c0 d1 c2 d0 s6 u");
    m.SetName(u"Whole", 1);
    m.SetName(u"Part", 0);
    m.m_EditorTemplate = CKyMaterial::kGlossy;
    CKyMaterial part = m.SubtreeMaterial();
    EXPECT_EQ(shapeOf(part), "P2(L6,L1)");
    EXPECT_EQ(std::u16string(part.Name(1)), u"Part");
    EXPECT_EQ(part.m_EditorTemplate, CKyMaterial::kAdvanced);
    m.SetMaterialTreePtr(CKyMaterial::kRoot);
    CKyMaterial whole = m.SubtreeMaterial();
    EXPECT_EQ(shapeOf(whole), "P0(L1,P2(L6,L1))");
    EXPECT_EQ(std::u16string(whole.Name(1)), u"Whole");
    EXPECT_EQ(whole.m_EditorTemplate, CKyMaterial::kGlossy);
}

} // namespace

namespace {

// Replacing the root changes the tree and the node's name only. The material's own name, template,
// preview settings and thumbnail stay, although the loaded material has its own name and template.
TEST(MaterialReplace, AtTheRootTheMaterialKeepsItsIdentity)
{
    CKyMaterial m = leafWithRed(0.1f);
    m.SetName(u"Kept", 1);
    m.m_EditorTemplate = CKyMaterial::kGlass;
    m.m_PreviewGeometry = CKyMaterial::kCube;
    const unsigned char thumb[] = {1, 2, 3};
    m.SetThumbnail(thumb, 3);
    CKyMaterial loaded = leafWithRed(0.5f);
    loaded.SetName(u"Loaded", 1);
    loaded.m_EditorTemplate = CKyMaterial::kMetal;
    ASSERT_EQ(m.Replace(loaded), 1);
    EXPECT_EQ(shapeOf(m), "L5");
    EXPECT_EQ(std::u16string(m.Name(1)), u"Kept");
    EXPECT_EQ(std::u16string(m.Name(0)), u"Loaded") << "the node is named after what was loaded";
    EXPECT_EQ(m.m_EditorTemplate, CKyMaterial::kGlass);
    EXPECT_EQ(m.m_PreviewGeometry, CKyMaterial::kCube);
    EXPECT_EQ(m.m_ThumbnailLength, 3);
    // Replacing a material's node by the material itself works on a copy of its tree.
    m.CreateNode(CKyMaterial::kWood, 0);
    m.SetMaterialTreePtr(CKyMaterial::kSecondChild);
    // The source here contains the node being replaced. With P2(L5,L5) put at its own second child
    // the result is P2(L5,P2(L5,L5)), one level deeper and not endless.
    ASSERT_EQ(m.Replace(m), 1);
    EXPECT_EQ(shapeOf(m), "P2(L5,P2(L5,L5))");
}

} // namespace
