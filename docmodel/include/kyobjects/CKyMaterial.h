// A material: a tree of nodes with a current-node cursor. A node is either a leaf (a plain
// material: colour, reflection, transparency, up to four image maps, five bump patterns) or a
// procedure (marble, granite, wood, tile, blend, angular blend, fractal, ...) that mixes its
// two children. Every property operation reads or writes the CURRENT node; the cursor starts
// at the root and is moved with SetMaterialTreePtr.
//
// A value object: windows construct, copy and destroy their own materials; the document keeps
// its own copies. Copying is cheap (the preview copies the edited material at every change):
// the tree is copied, image pixels, embedded picture bytes and the thumbnail are shared and
// immutable. Not synchronised: one thread at a time per object; distinct copies may live on
// distinct threads.
//
// Units and conventions (what the renderer reads):
// - Colours are three floats 0..1 as the colour picker shows them (sRGB-encoded display
//   values; convert to linear before shading).
// - Lengths in metres, angles in radians, fractions 0..1 unless a getter says otherwise.
// - Leaf operations on a procedure node, and procedure operations on a leaf, change nothing
//   and read the defaults. Float setters ignore values that are not finite.
// - Tree depth is at most kMaxDepth (a position's path has one bit per level).
#pragma once

#include "CKyImageMap.h"
#include "CKyMaterialImage.h"
#include "KyVersion.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KY_EXPORT CKyMaterial {
public:
    // Editor that opens the material (m_EditorTemplate). 9 (the editor's empty entry) is kept
    // as it is and opens the advanced editor.
    enum EditorTemplate {
        kAdvanced = 0, kMetal = 1, kGlass = 2, kTextured = 3, kClearFinish = 4,
        kSolidColor = 5, kPlastic = 6, kGlossy = 7, kTextureSet = 8
    };
    // Object the material preview shows (m_PreviewGeometry).
    enum PreviewGeometry { kSphere = 0, kCube = 1, kSlab = 2 };
    // Cursor moves (SetMaterialTreePtr).
    enum PtrPos { kRoot = 0, kParent = 1, kFirstChild = 2, kSecondChild = 3 };
    // Procedure types (NodeType). Any other type is a generic "Procedure" that shows its first
    // child.
    enum NodeTypes {
        kMarble = 0, kGranite = 1, kWood = 2, kTile = 3, kBlend = 5, kAngularBlend = 7, kFractal = 11
    };
    // Colour of highlights (HighlightType).
    enum KyHighlightType { kWhite = 0, kMetallic = 1, kCustom = 2 };
    // Bump patterns of a leaf (index of the bump operations).
    enum BumpPattern { kSandpaper = 0, kRubble = 1, kWrinkled = 2, kMarbled = 3, kPyramid = 4 };
    static constexpr int kBumpPatterns = 5;
    static constexpr int kMaxMaps = 4;  // image map positions 0..3
    static constexpr int kMaxDepth = 16; // deepest node: depth 16 (root = 0)
    static constexpr int kMaxName = 255; // characters of a name (buffers of 256 with terminator)

    // A single leaf, template kAdvanced, colour (0.8, 0.8, 0.8), no name.
    CKyMaterial();
    CKyMaterial(const CKyMaterial&);
    CKyMaterial& operator=(const CKyMaterial&);
    CKyMaterial(CKyMaterial&&) noexcept;
    CKyMaterial& operator=(CKyMaterial&&) noexcept;
    virtual ~CKyMaterial();

    // ---- Public data --------------------------------------------------------------------------
    int m_EditorTemplate = kAdvanced; // EditorTemplate
    int m_PreviewGeometry = kSphere;  // PreviewGeometry
    float m_PreviewScale = 0.5f;      // metres: radius of the preview sphere, half edge of the cube
    int m_PreviewEngine = 0;          // nonzero: the preview renders with the path tracer
    // Thumbnail (JPEG bytes). Read-only for callers: SetThumbnail changes them. Null / 0 = none.
    const unsigned char* m_pThumbnail = nullptr;
    int m_ThumbnailLength = 0;

    // Stores a copy of the bytes as the material's thumbnail; null or length <= 0 removes it.
    static void SetThumbnail(CKyMaterial* material, const unsigned char* bytes, int length);
    void SetThumbnail(const unsigned char* bytes, int length);

    // ---- Identity -----------------------------------------------------------------------------
    // flag 1: the material's name; flag 0: the current node's name (the name a subtree is saved
    // under). Never null; empty when unnamed. Valid until the name changes.
    const char16_t* Name(int flag) const;
    // Names are cut to kMaxName characters; null clears.
    void SetName(const char16_t* name, int flag);

    // ---- Tree -----------------------------------------------------------------------------------
    // Moves the cursor: root, parent (stays at the root), first or second child (stays on a
    // leaf). Returns 1 when it moved to the asked node, 0 when it stayed.
    int SetMaterialTreePtr(PtrPos pos);
    // Moves to a stored position: depth (0 = root) and path, bit i of the path being the child
    // taken at depth i (0 first, 1 second). Returns 1; 0 when no node is there (cursor unchanged).
    int SetMaterialTreePtr(int depth, int path);
    // The current position; windows pack it as depth | (path << 16).
    void GetMaterialTreePtr(int& depth, int& path) const;
    int MaterialTreeDepth() const { return m_Depth; }
    int MaterialTreePath() const { return m_Path; }

    int IsLeaf() const;
    // Procedure type of the current node (NodeTypes or any other value); -1 for a leaf.
    int NodeType() const;
    // Number of nodes and height (0 for a single leaf) of the whole tree.
    int NodeCount() const;
    int TreeHeight() const;

    // Turns the current node into a procedure of `type`. secondDefault = 0: both children are
    // copies of the former node, so the material looks as before until edited; 1: the first
    // child is the former node, the second a default leaf. The procedure starts with the
    // defaults of its type. The cursor stays on the new procedure. Returns 0 (nothing changed)
    // when the children would lie deeper than kMaxDepth.
    int CreateNode(int type, int secondDefault);
    // Replaces the procedure at the current node by its first child (with that child's subtree).
    // Returns 0 on a leaf (nothing changed).
    int CollapseNode();
    // Puts a copy of the other material's whole tree at the current node. The node takes the
    // other's root name, or its material name when that is empty. At the root the material's
    // own name, template, preview settings and thumbnail stay. Returns 0 when the result would
    // be deeper than kMaxDepth.
    int Replace(const CKyMaterial& other);
    // Makes the current node a copy of its sibling. `index` is the current node's place under
    // its parent (0 first child, 1 second); returns 0 at the root or when index does not match.
    int MatchSibling(int index);

    // Reads a material file (*.KyMaterial) into this material: all or nothing. On success the
    // whole material (tree, names, template, preview settings, thumbnail) is the file's and the
    // cursor is at the root; returns 1. A missing, broken, truncated, oversized or foreign file
    // returns 0 and leaves the material as it was.
    int Read(const char16_t* path);
    // Writes a material file. subtree = 1: the current node's subtree as a material of its own
    // (named after the node, or the material when the node has no name; template kAdvanced; no
    // thumbnail) - at the root that is the whole material; 0: always the whole material. The file
    // is written beside the target and renamed into place. Returns 1 when written, 0 otherwise
    // (an existing file is then untouched).
    int Write(const char16_t* path, int subtree) const;
    // A copy of the current node's subtree as a material (what Write(path, 1) writes).
    CKyMaterial SubtreeMaterial() const;

    // ---- Leaf: colour and reflection -------------------------------------------------------------
    void Color(float rgb[3]) const;                 // base (diffuse) colour; default 0.8 grey
    void SetColor(const float rgb[3]);
    void SetColor(float r, float g, float b);
    float ReflectionIntensity() const;              // 0..1 share of light reflected; default 0
    void SetReflectionIntensity(float v);
    float ReflectionSharpness() const;              // 0..1, 1 = mirror; roughness = 1 - sharpness; default 0.9
    void SetReflectionSharpness(float v);
    int HighlightType() const;                      // KyHighlightType; default kWhite
    void SetHighlightType(int type);
    void HighlightColor(float rgb[3]) const;        // highlight colour for kCustom; default white
    void SetHighlightColor(const float rgb[3]);
    void SetHighlightColor(float r, float g, float b);
    float HighlightSaturation() const;              // 0..1 strength of the highlight tint; default 1
    void SetHighlightSaturation(float v);
    float Fresnel() const;                          // 0..1 rise of reflection toward grazing angles; default 0
    void SetFresnel(float v);
    // 0 Balanced, 1 Glossy, 2 No Light Source Reflections, 3 No Light Source Reflection or
    // Highlight, 4 No Highlight, 5 Monte Carlo; default 0.
    int ReflectionShader() const;
    void SetReflectionShader(int shader);
    int ReflectiveBounces() const;                  // 0 = the document's setting, 1..5 bounces
    void SetReflectiveBounces(int bounces);
    int ReflectiveCaustics() const;                 // nonzero: reflections cast caustics
    void SetReflectiveCaustics(int on);
    int Glossy() const;                             // nonzero: glossy (clear-coated) reflection
    void SetGlossy(int on);

    // ---- Leaf: transparency, glow and sub-surface --------------------------------------------------
    float Transparency() const;                     // 0..1 share of light transmitted; default 0
    void SetTransparency(float v);
    float IOR() const;                              // index of refraction (UI 1..3, kept as set); default 1.5
    void SetIOR(float v);
    float Translucency() const;                     // 0..1 diffuse transmission; default 0
    void SetTranslucency(float v);
    float TransparencyFresnel() const;              // 0..2 Fresnel weight of transmission; default 1
    void SetTransparencyFresnel(float v);
    float Dispersion() const;                       // 0..1 spread of the IOR over wavelengths; default 0
    void SetDispersion(float v);
    float Saturation() const;                       // 0..1 saturation of transmitted colour; default 1
    void SetSaturation(float v);
    // Emission: luminance = Glow^4 x 200000 cd/m^2 (glow <= 1); default 0.
    float Glow() const;
    void SetGlow(float v);
    float Scattering() const;                       // 0..1 sub-surface scattering density; default 0
    void SetScattering(float v);
    float Absorption() const;                       // 0..1 sub-surface absorption density; default 0
    void SetAbsorption(float v);
    float ScatteringDirection() const;              // -1 backward .. 1 forward (phase asymmetry); default 0
    void SetScatteringDirection(float v);
    // Length unit the scattering / absorption densities refer to: 0 mm, 1 cm, 2 m; default 1.
    int ScatteringUnits() const;
    void SetScatteringUnits(int units);
    int AbsorptionUnits() const;
    void SetAbsorptionUnits(int units);
    int BlurryTransparency() const;                 // nonzero: roughness also blurs refraction
    void SetBlurryTransparency(int on);
    int NoDaylightPortal() const;                   // nonzero: transparent surface is no daylight portal
    void SetNoDaylightPortal(int on);

    // ---- Leaf: image maps at positions 0..3 ---------------------------------------------------------
    // Copies the map at pos into `out`; 0 (out unchanged) when the position is empty or invalid.
    int GetImage(CKyMaterialImage& out, int pos) const;
    // Stores a copy of `image` at pos; null empties the position. Positions are kept as set (the
    // windows keep them filled from 0 without gaps); an invalid position changes nothing.
    void SetImage(int pos, const CKyImageMap* image);
    int HasImage(int pos) const;
    // Read-only view of the map at pos (null when empty), for renderers.
    const CKyMaterialImage* Image(int pos) const;
    float MapTileWidth(int pos) const;              // metres; 0 when empty
    float MapTileHeight(int pos) const;

    // ---- Leaf: bump patterns (index = BumpPattern) --------------------------------------------------
    int Sandpaper() const; void SetSandpaper(int on);
    int Rubble() const;    void SetRubble(int on);
    int Wrinkled() const;  void SetWrinkled(int on);
    int Marbled() const;   void SetMarbled(int on);
    int Pyramid() const;   void SetPyramid(int on);
    int BumpEnabled(int pattern) const;             // the five flags above by index
    void SetBumpEnabled(int pattern, int on);
    float BumpStrength(int pattern) const;          // UI -5..5; default 1
    void SetBumpStrength(int pattern, float v);
    void BumpScale(int pattern, float xyz[3]) const; // metres per pattern cell; default 0.01 each
    void SetBumpScale(int pattern, const float xyz[3]);

    // ---- Procedure values ----------------------------------------------------------------------
    // Share of the first child (marble, granite, wood: 1 - feature size; tile: 1 - joint x / tile
    // x; blend: amount of the second child, 0..1).
    float Proportion() const;
    void SetProportion(float v);
    float ProportionY() const;                      // tile: 1 - joint y / tile y
    void SetProportionY(float v);
    float Blend() const;                            // 0..1 softness of the pattern's edges
    void SetBlend(float v);
    float Turbulence() const;                       // 0..1 (more accepted) distortion of the pattern
    void SetTurbulence(float v);
    float NodeBump() const;                         // -1..2 bump along the pattern's edges
    void SetNodeBump(float v);
    int Octaves() const;                            // fractal: 1..100 noise octaves
    void SetOctaves(int n);
    int Veneer() const;                             // nonzero: the pattern is cut as veneer (2-D)
    void SetVeneer(int on);
    int AbsoluteValue() const;                      // fractal: use |noise| (billowy)
    void SetAbsoluteValue(int on);
    void NodeScale(float xyz[3]) const;             // metres of one pattern cell (tile: x, y, z = 0)
    void SetNodeScale(const float xyz[3]);
    // Angular blend: i = 0 start, 1 stop; radians between the surface normal and the up axis
    // (0..pi/2) over which the first child blends into the second.
    float AngleLimit(int i) const;
    void SetAngleLimit(float radians, int i);
    float Exponent() const;                         // angular blend: 0..10 shape of the ramp
    void SetExponent(float v);
    float TileOffset() const;                       // tile: 0..1 shift of every other row
    void SetTileOffset(float v);
    void ColorVariation(float rgb[3]) const;        // tile: 0..1 random colour change per tile
    void SetColorVariation(const float rgb[3]);
    void PositionVariation(float xyz[3]) const;     // tile: metres of random shift per tile
    void SetPositionVariation(const float xyz[3]);
    // Blend: nonzero = the blend image's brightness (or alpha) decides instead of Proportion.
    int UseImage() const;
    void SetUseImage(int on);
    // Copies the blend image into `out`; 0 when the node has none (out unchanged).
    int BlendImage(CKyImageMap& out) const;
    void SetBlendImage(const CKyImageMap* image);   // null removes it
    const CKyMaterialImage* BlendImagePtr() const;  // read-only, null when none
    int BlendMirrorTiles() const; void SetBlendMirrorTiles(int on);
    int BlendUseAlpha() const;    void SetBlendUseAlpha(int on);
    int BlendReverse() const;     void SetBlendReverse(int on);
    float BlendTileWidth() const;  void SetBlendTileWidth(float metres);  // default 0.3048
    float BlendTileHeight() const; void SetBlendTileHeight(float metres); // default 0.3048

    struct Node;

private:
    friend class CKyMaterialFile;
    Node& Current() { return *m_pCurrent; }
    const Node& Current() const { return *m_pCurrent; }
    void Relocate();

    std::u16string m_Name;
    std::unique_ptr<Node> m_pRoot;
    Node* m_pCurrent = nullptr;
    int m_Depth = 0;
    int m_Path = 0;
    std::shared_ptr<const std::vector<unsigned char>> m_pThumbnailBytes;
};
