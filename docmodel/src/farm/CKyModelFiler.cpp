// Model and view files: a binary container of checksummed sections (docs/formats.md, "Model
// and view files"). The scene's values travel as XML written by the library's own writers
// (lighting scheme, material files), the geometry as raw little-endian arrays.
#include "kyobjects/CKyModelFiler.h"

#include "kycore/InputFile.h"

#include "core/AtomicFile.h"
#include "core/Base64.h"
#include "farm/KyByteWriter.h"
#include "farm/KyModelFormat.h"
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyLight.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMaterialFile.h"
#include "kyobjects/CKyMaterialImage.h"
#include "kyobjects/CKyMesh.h"
#include "kyobjects/CKyNativeImageProgress.h"
#include "kyobjects/CKyView.h"
#include "kyobjects/CKyXmlWriter.h"
#include "kyobjects/KyText.h"
#include "xml/KyXmlImpl.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using ky::kMaxPhotometryBytes;
using ky::kModelMagic;
using ky::kViewMagic;

std::string utf8(std::u16string_view text) { return ky::toUtf8(text); }

// Joins n floats with single spaces, the one separator that Attributes::reals accepts when the
// model is read. Nine significant digits are enough to bring a 32-bit float back to the same
// value, so 0.1f is written as 0.100000001.
std::string floatList(const float* v, int n)
{
    std::ostringstream out;
    out.precision(9);
    for (int i = 0; i < n; ++i)
        out << (i ? " " : "") << v[i];
    return out.str();
}

// The payload has no field names or tags, so the order of the writes is the format and
// readViewPayload has to follow it call for call. A field put in the middle would shift everything
// behind it; the vertical shift could be added only because it comes last.
void viewPayload(ky::ByteWriter& w, const CKyView& view)
{
    float v3[3];
    int a = 0, b = 0;
    w.i32(view.Projection());
    view.EyePoint(v3);
    w.floats(v3, 3);
    view.ViewDirection(v3);
    w.floats(v3, 3);
    view.UpVector(v3);
    w.floats(v3, 3);
    w.f32(view.FieldOfView());
    w.f32(view.ParallelWidth());
    w.f32(view.EyeDistance());
    w.i32(view.ResolutionType());
    view.Resolution(a, b);
    w.i32(a);
    w.i32(b);
    view.PixelRes(a, b);
    w.i32(a);
    w.i32(b);
    w.i32(view.TotalPixels());
    w.i32(view.PageUnits());
    float page[2];
    view.PageSize(page[0], page[1]);
    w.floats(page, 2);
    w.i32(view.Density());
    w.i32(view.PanoramaWidth());
    w.f32(view.DepthOfField());
    w.f32(view.FocalDistance());
    w.f32(view.NearClippingPlane());
    w.f32(view.FarClippingPlane());
    w.i32(view.UseRegion());
    float region[4];
    view.Region(region[0], region[1], region[2], region[3]);
    w.floats(region, 4);
    w.f32(view.Brightness());
    w.f32(view.Burn());
    w.f32(view.Saturation());
    w.f32(view.WorldAvgLum());
    // No count is written before the multipliers, so a change of kNumChannelMultipliers changes
    // the layout of every view and model file.
    for (int i = 0; i < CKyView::kNumChannelMultipliers; ++i)
        w.f32(view.ChannelMultiplier(i));
    w.i32(view.BackgroundOverride());
    w.i32(view.BgType());
    view.BgColor(v3);
    w.floats(v3, 3);
    w.text(utf8(view.BgImage()));
    w.f32(view.VerticalShift());
}

// Writes one mesh as a fixed head, then its arrays back to back without lengths. readMesh works
// out the array sizes from the two counts and the texture byte, so these have to agree with what
// follows.
void meshPayload(ky::ByteWriter& w, const CKyMesh& mesh)
{
    // The word is rebuilt from three queries instead of being copied, so it can hold only these
    // three bits. readMesh refuses a mesh with another bit set.
    std::uint32_t flags = 0;
    if (mesh.IsFaceted())
        flags |= CKyMesh::kFaceted;
    if (mesh.IsDoubleSided())
        flags |= CKyMesh::kDoubleSided;
    if (mesh.IsPrototype())
        flags |= CKyMesh::kPrototype;
    w.u32(flags);
    w.i32(mesh.Layer());
    w.text(utf8(mesh.Name()));
    const CKyObjectProps& p = mesh.ObjectProps();
    // The order of the twelve switches is part of the format and is repeated in readMesh, which
    // also refuses a value other than 0 or 1.
    for (int v : {p.m_DaylightPortal, p.m_Thin, p.m_Caustics, p.m_Alpha, p.m_Faceted, p.m_LuminaireGlow,
                  p.m_LuminaireNoShadows, p.m_LuminaireNoLighting, p.m_ReverseNormals, p.m_MonteCarlo, p.m_Gather,
                  p.m_NoTransparentAlpha})
        w.i32(v);
    w.f32(p.m_Tesselation);
    // Texture coordinates are there for the whole mesh or not at all. One byte says which, since
    // an empty array leaves no trace of its own in the payload.
    const bool hasTex = !mesh.TexCoords().empty();
    w.u32(static_cast<std::uint32_t>(mesh.NumVertices()));
    w.u32(static_cast<std::uint32_t>(mesh.NumFaces()));
    w.u8(hasTex ? 1 : 0);
    w.floats(mesh.Positions());
    w.floats(mesh.Normals());
    if (hasTex)
        w.floats(mesh.TexCoords());
    w.ints(mesh.Indices());
    w.ints(mesh.FaceMaterials());
}

// Marks every map of the current node and below that was loaded from a file as embedded.
void embedPictures(CKyMaterial& m)
{
    // Works on the material's current node. A leaf has four image positions; an inner node has a
    // blend image and up to two children, which are visited by moving the current node.
    if (m.IsLeaf()) {
        for (int pos = 0; pos < 4; ++pos) {
            const CKyMaterialImage* image = m.Image(pos);
            // An image without file bytes has nothing to embed and stays as it is. Image hands out
            // a const pointer, so the mark is set on a copy that is then put back in the same
            // position.
            if (image && !image->Embedded() && image->FileBytes()) {
                CKyMaterialImage copy(*image);
                copy.SetEmbedded(1);
                m.SetImage(pos, &copy);
            }
        }
        return;
    }
    if (const CKyMaterialImage* blend = m.BlendImagePtr(); blend && !blend->Embedded() && blend->FileBytes()) {
        CKyMaterialImage copy(*blend);
        copy.SetEmbedded(1);
        m.SetBlendImage(&copy);
    }
    // Each successful step down is paired with a step back to the parent. Without it the second
    // child would be looked up from inside the first, and the caller would get the material back
    // on a different node. A failed step did not move, so it needs no return.
    for (CKyMaterial::PtrPos child : {CKyMaterial::kFirstChild, CKyMaterial::kSecondChild}) {
        if (m.SetMaterialTreePtr(child)) {
            embedPictures(m);
            m.SetMaterialTreePtr(CKyMaterial::kParent);
        }
    }
}

// Parses the text into a document of its own and copies its root element under parent; the copy is
// needed because that document ends with this function. Text that does not parse adds nothing and
// gives false.
bool appendXml(pugi::xml_node parent, const std::string& text)
{
    pugi::xml_document part;
    if (!part.load_buffer(text.data(), text.size()))
        return false;
    parent.append_copy(part.document_element());
    return true;
}

// Writes one light as an element whose attribute names readLight asks for by the same spelling;
// apart from the optional Photometry child, an attribute left out here makes the reader refuse the
// scene.
void lightElement(pugi::xml_node parent, const CKyLight& light, bool embed)
{
    pugi::xml_node e = parent.append_child("Light");
    float v[3], size[2];
    e.append_attribute("name") = utf8(light.Name()).c_str();
    e.append_attribute("geometry") = light.Geometry();
    e.append_attribute("distribution") = light.Distribution();
    e.append_attribute("flags") = light.m_Flags;
    e.append_attribute("flags2") = light.m_Flags2;
    e.append_attribute("strength") = floatList(&light.m_Strength, 1).c_str();
    // Values returned by a getter are first kept in a local, since floatList takes an address.
    const float flux = light.Flux();
    e.append_attribute("flux") = floatList(&flux, 1).c_str();
    light.Color(v);
    e.append_attribute("color") = floatList(v, 3).c_str();
    const float beam = light.Beam(), diffuser = light.Diffuser(), length = light.Length();
    e.append_attribute("beam") = floatList(&beam, 1).c_str();
    e.append_attribute("diffuser") = floatList(&diffuser, 1).c_str();
    e.append_attribute("channel") = light.Channel();
    light.Position(v);
    e.append_attribute("position") = floatList(v, 3).c_str();
    light.Direction(v);
    e.append_attribute("direction") = floatList(v, 3).c_str();
    light.Up(v);
    e.append_attribute("up") = floatList(v, 3).c_str();
    light.Size(size);
    e.append_attribute("size") = floatList(size, 2).c_str();
    e.append_attribute("length") = floatList(&length, 1).c_str();
    e.append_attribute("photometricFile") = utf8(light.FileName()).c_str();
    // Without embedding only the file name is stored, and readLight looks for that file when the
    // model is opened.
    if (!embed || light.FileName().empty())
        return;
    const std::filesystem::path file = ky::toPath(light.FileName());
    std::string content;
    // A file that cannot be read or is over the limit is no error here: the light is simply
    // written without the child, as if it were not embedded. The byte length is stored beside the
    // base64 text so that the reader can check the decoded size.
    if (kycore::readInputFile(file, std::size_t(kMaxPhotometryBytes), content) == kycore::InputStatus::Ok) {
        pugi::xml_node p = e.append_child("Photometry");
        p.append_attribute("length") = static_cast<unsigned long long>(content.size());
        p.text() = ky::base64Encode(content.data(), content.size()).c_str();
    }
}

}  // namespace

CKyModelFiler::CKyModelFiler(CKyDoc* pDoc) : m_pDoc(pDoc) {}

// Builds a view file: eight bytes of magic, the version, a section count of 1 and the VIEW
// section. The payload is finished first because the section is written from its complete bytes.
std::string CKyModelFiler::ViewBytes(const CKyView& view)
{
    ky::ByteWriter payload;
    viewPayload(payload, view);
    ky::ByteWriter w;
    w.raw(std::string_view(kViewMagic, 8));
    w.u32(kViewVersion);
    w.u32(1);
    w.section("VIEW", payload.bytes());
    return w.take();
}

// Gives 1 once the file is written and 0 for a missing path or view or a failed write. No error
// text is kept.
int CKyModelFiler::WriteView(const char16_t* path, const CKyView* pView)
{
    if (!path || !*path || !pView)
        return 0;
    return ky::writeFileAtomically(ky::toPath(path), ViewBytes(*pView)) ? 1 : 0;
}

// Builds the whole model in memory in the order ReadBytes demands: scene XML, camera, one section
// per mesh, instances. Without a document the result is empty.
std::string CKyModelFiler::ModelBytes(const CKyView* pView) const
{
    if (!m_pDoc)
        return {};
    const CKyDoc& doc = *m_pDoc;
    pugi::xml_document xml;
    pugi::xml_node root = xml.append_child("ZemModel");
    root.append_attribute("version") = kModelVersion;
    pugi::xml_node s = root.append_child("Settings");
    s.append_attribute("name") = utf8(doc.GetName()).c_str();
    s.append_attribute("renderFlags") = doc.m_RenderFlags;
    s.append_attribute("maxPass") = doc.GetMaxPass();
    s.append_attribute("denoiseFinal") = doc.DenoiseFinal();
    s.append_attribute("engine") = doc.Engine();
    s.append_attribute("maxThreads") = doc.MaxThreads();
    s.append_attribute("indirectClamp") = doc.IndirectClamp();
    s.append_attribute("frameNumber") = doc.m_FrameNumber;
    s.append_attribute("lightingPreset") = doc.m_LightingPreset;
    s.append_attribute("lightingPresetName") = utf8(doc.LightingPresetName()).c_str();
    const CKyHybridControl h = doc.HybridControl();
    pugi::xml_node hy = root.append_child("Hybrid");
    hy.append_attribute("flags") = h.m_Flags;
    const int counts[6] = {h.m_nSkyDirect, h.m_nSunDirect, h.m_nLightsDirect, h.m_nSkyCaustics, h.m_nSunCaustics,
                           h.m_nLightsCaustics};
    // Six counts share one attribute, in the order of the counts array, which readScene repeats.
    // Only the first is written without a space before it, giving for example "4 4 2 0 1 0".
    std::string countText;
    for (int c : counts)
        countText += (countText.empty() ? "" : " ") + std::to_string(c);
    hy.append_attribute("samples") = countText.c_str();
    const float photons[3] = {h.m_PhotonsR0, h.m_PhotonsAlpha, h.m_PhotonsA};
    hy.append_attribute("photons") = floatList(photons, 3).c_str();
    hy.append_attribute("photonsE") = h.m_PhotonsE;

    pugi::xml_node layers = root.append_child("Layers");
    for (int i = 0; i < doc.NumLayers(); ++i)
        layers.append_child("Layer").append_attribute("name") = utf8(doc.LayerName(i)).c_str();

    // The document writes its lighting into a separate writer, whose root element is then copied
    // in. readScene looks for it under the name ZemLighting.
    CKyXmlWriter scheme;
    if (scheme.Init(u"lighting.ZemLighting") && doc.WriteLightingScheme(scheme))
        root.append_copy(scheme.impl()->doc.document_element());

    pugi::xml_node materials = root.append_child("Materials");
    for (int i = 0; i < doc.NumMaterials(); ++i) {
        // The export works on a copy, because embedPictures moves the current node and replaces
        // images while the document is only being read here.
        CKyMaterial material(*doc.Material(i));
        if (m_bExport) {
            // embedPictures covers the current node and what lies below it, so the walk has to
            // begin at the root.
            material.SetMaterialTreePtr(CKyMaterial::kRoot);
            embedPictures(material);
        }
        appendXml(materials, CKyMaterialFile::ToXml(material));
    }
    pugi::xml_node lights = root.append_child("Lights");
    for (int i = 0; i < doc.NumLights(); ++i)
        lightElement(lights, *doc.Light(i), m_bExport != 0);

    // Raw format leaves out indentation. The encoding is fixed because readScene loads the text as
    // UTF-8 without guessing.
    std::ostringstream text;
    xml.save(text, "", pugi::format_raw, pugi::encoding_utf8);

    // The VIEW section is compulsory, so a call without a view stores one constructed from the
    // document.
    const CKyView fallback(m_pDoc);
    ky::ByteWriter viewBytes;
    viewPayload(viewBytes, pView ? *pView : fallback);

    ky::ByteWriter w;
    w.raw(std::string_view(kModelMagic, 8));
    w.u32(kModelVersion);
    // The three fixed sections are SCNX, VIEW and INST, so a document with two meshes announces 5.
    // The reader takes exactly this many sections and refuses bytes left over.
    w.u32(static_cast<std::uint32_t>(3 + doc.NumMeshes()));
    w.section("SCNX", text.str());
    w.section("VIEW", viewBytes.bytes());
    for (int i = 0; i < doc.NumMeshes(); ++i) {
        ky::ByteWriter mesh;
        meshPayload(mesh, *doc.Mesh(i));
        w.section("MESH", mesh.bytes());
    }
    ky::ByteWriter inst;
    inst.u32(static_cast<std::uint32_t>(doc.Instances().size()));
    for (const KyMeshInstance& instance : doc.Instances()) {
        // A pointer means nothing in a file, so the instance stores its mesh's place among the
        // MESH sections, which are written in the same order. A mesh that is not in the document
        // leaves -1, which readInstances sees as a huge unsigned index and refuses.
        int index = -1;
        for (int i = 0; i < doc.NumMeshes(); ++i)
            if (doc.Mesh(i) == instance.m_pMesh)
                index = i;
        inst.i32(index);
        inst.floats(instance.m_Transform, 16);
    }
    w.section("INST", inst.bytes());
    return w.take();
}

// Gives 1 on success; otherwise 0, with the reason in m_Error. The model is complete in memory
// before the target is touched, so a cancelled save leaves an existing file as it was.
int CKyModelFiler::Write(const char16_t* path, const CKyView* pView, CKyNativeImageProgress* pProgress)
{
    m_Error.clear();
    if (!m_pDoc) {
        m_Error = "no document";
        return 0;
    }
    if (!path || !*path) {
        m_Error = "no file name";
        return 0;
    }
    // A progress object cancels by returning zero from Update. It is asked before the model is
    // built and again before it is written; the answers to the later failed and finished reports
    // are ignored, since the outcome is settled by then.
    if (pProgress && !pProgress->Update(CKyNativeImageProgress::kStarted, 0.0f)) {
        m_Error = "cancelled";
        return 0;
    }
    const std::string bytes = ModelBytes(pView);
    if (pProgress && !pProgress->Update(CKyNativeImageProgress::kProgress, 0.5f)) {
        m_Error = "cancelled";
        return 0;
    }
    const std::filesystem::path target = ky::toPath(path);
    if (!ky::writeFileAtomically(target, bytes)) {
        m_Error = "cannot write " + target.string();
        if (pProgress)
            pProgress->Update(CKyNativeImageProgress::kFailed, 0.0f);
        return 0;
    }
    if (pProgress)
        pProgress->Update(CKyNativeImageProgress::kFinished, 1.0f);
    return 1;
}
