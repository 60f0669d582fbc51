// The recording host: a CCPServices over a small document that records every call a window
// makes, with its arguments, and answers from a script. Listing services push the scripted
// materials and layers back synchronously, as the real host does.
#pragma once

#include "support/CallLog.h"

#include "host/CCPInput.h"
#include "host/CCPServices.h"
#include "host/CObjPropInfo.h"

#include <kyobjects/CKyDoc.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zem::test {

// Every override writes the service name and its described arguments to log before answering. The
// answer comes either from a public field below or from log.answer() under that same service name,
// so the two strings in an override must stay equal. A test fills in the fields and answers, runs
// the window, then reads the log. Calls do not feed back into the scripted fields: what a window
// sets is not what it later reads.
class RecordingHost : public CCPServices {
public:
    // Defined in the .cpp, as is the destructor, because the owning members need the full form and
    // material types there.
    RecordingHost();
    // doc and the handed-over objects have one owner, and a copy would split the log from the one
    // the test reads.
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;
    virtual ~RecordingHost();

    // Declared first, so it is destroyed last, after the forms and materials owned below.
    CallLog log;

    // Scripted drawing state.
    std::unique_ptr<CKyDoc> doc;
    // This pointer and the next two are borrowed: whoever sets them keeps the objects alive and
    // frees them. Left null, they are returned to the window as null.
    CKyToolkit* toolkit = nullptr;
    CRaytraceView* renderView = nullptr;
    HWND mainWindow = nullptr;
    // At 1 both conversions return their input. It must not be 0, since DrawingUnitsToMeters
    // divides by it.
    float unitsPerMeter = 1.0f;
    // Returned by GetViewportSize as plain numbers; no real window is measured.
    int viewportWidth = 800;
    int viewportHeight = 600;
    std::u16string farmFolder;  // empty: no farm folder set up
    // One entry of the scripted list. Its name also counts as taken when MakeUniqueMaterialName
    // looks for a free one.
    struct Material {
        std::u16string name;
        // Not owned, and handed to the input object as it is, even when null.
        const CKyMaterial* material = nullptr;
        int selected = 0;
    };
    // Pushed in this order. AddMaterial does not append here, so a material added by a window
    // appears in a later listing only if the test puts it in.
    std::vector<Material> materials;
    // SetLayerMaterial leaves these pairs as they are; a listing after it still shows the scripted
    // material.
    std::vector<std::pair<std::u16string, std::u16string>> layers;  // layer, material
    // The one answer of MaterialFileName, whichever material is asked for.
    std::u16string materialFileName;
    // What windows handed over to the host: registered window holders and accepted materials.
    std::vector<std::unique_ptr<CGenericFormPtr>> registeredForms;
    // Grows only when AddMaterial is scripted to answer nonzero and got a material. Tests can
    // inspect what was handed over here without freeing it.
    std::vector<std::unique_ptr<const CKyMaterial>> acceptedMaterials;

    // Special-cased services.
    CKyDoc* GetDoc() override { log.record({"GetDoc"}); return doc.get(); }
    CKyToolkit* GetToolkit() override { log.record({"GetToolkit"}); return toolkit; }
    CRaytraceView* GetRenderView() override { log.record({"GetRenderView"}); return renderView; }
    HWND GetMainWindow() override { log.record({"GetMainWindow"}); return mainWindow; }
    // pDoc is only logged; the same factor serves any document.
    float MetersToDrawingUnits(CKyDoc* pDoc, float meters) override;
    float DrawingUnitsToMeters(CKyDoc* pDoc, float units) override;
    // Calls back into pInput before returning, so the window must be ready to receive entries
    // while its own call is still running. A null pInput is logged and gets nothing.
    void ListMaterials(CKyDoc* pDoc, CCPInput* pInput) override;
    void ListLayers(CKyDoc* pDoc, CCPInput* pInput) override;
    int MakeUniqueMaterialName(CKyDoc* pDoc, ZChar* pName, int size) override;
    void MaterialFileName(CKyDoc* pDoc, const ZChar* pMaterial, ZChar* pOut) override;
    void GetViewportSize(int& width, int& height) override;
    // pBuffer must hold kFarmChars characters. Returns 1 when a folder was copied and 0 when
    // farmFolder is empty.
    int GetFarmFolder(ZChar* pBuffer) override;

    // Every other service records its call and returns the scripted answer.
    void RenderWindowClosed(const CRaytraceView* pView) override { log.record({"RenderWindowClosed", describe(pView)}); }
    // The argument is logged but no state is kept, so IsRenderWindowOpen and the other queries do
    // not react to it.
    int SetRenderWindowMinimized(int bMinimized) override { log.record({"SetRenderWindowMinimized", describe(bMinimized)}); return log.answer("SetRenderWindowMinimized"); }
    // The host owns a registered holder; it goes with the recording host.
    void RegisterForm(int kind, CGenericFormPtr* pForm, CKyView* pView) override;
    // Does not release the holder: what RegisterForm stored stays in registeredForms, so a test
    // can still look at it after the window has closed.
    void FormClosed(CKyDoc* pDoc, int kind) override { log.record({"FormClosed", describe(pDoc), describe(kind)}); }
    int IsModelChanged() override { log.record({"IsModelChanged"}); return log.answer("IsModelChanged"); }
    int IsRenderWindowOpen() override { log.record({"IsRenderWindowOpen"}); return log.answer("IsRenderWindowOpen"); }
    // An accepted material (a nonzero answer) belongs to the host from then on.
    int AddMaterial(CKyDoc* pDoc, const CKyMaterial* pMat) override;
    // Returns at once without opening an editor. A test that needs the edited material must change
    // its own data.
    void EditMaterial(CKyDoc* pDoc, const ZChar* pName, int bCopy) override { log.record({"EditMaterial", describe(pDoc), describe(pName), describe(bCopy)}); }
    // pMaterial is not assigned, so after a nonzero answer the caller still holds the pointer it
    // passed in. It has to be initialized before the call.
    int EditNewMaterial(CKyDoc* pDoc, CKyMaterial*& pMaterial) override { log.record({"EditNewMaterial", describe(pDoc), describe(pMaterial)}); return log.answer("EditNewMaterial"); }
    int DragMaterial(CKyDoc* pDoc, const ZChar* pName) override { log.record({"DragMaterial", describe(pDoc), describe(pName)}); return log.answer("DragMaterial"); }
    void MaterialMapping(CKyDoc* pDoc, int bQuick) override { log.record({"MaterialMapping", describe(pDoc), describe(bQuick)}); }
    void AttachMaterial(CKyDoc* pDoc, const ZChar* pName) override { log.record({"AttachMaterial", describe(pDoc), describe(pName)}); }
    void SetLayerMaterial(CKyDoc* pDoc, const ZChar* pLayer, const ZChar* pMaterial) override { log.record({"SetLayerMaterial", describe(pDoc), describe(pLayer), describe(pMaterial)}); }
    // No file is read and materials stays unchanged, so the path need not exist.
    void LoadMaterialFile(CKyDoc* pDoc, const ZChar* pPath, int bReload, const ZChar* pTarget) override { log.record({"LoadMaterialFile", describe(pDoc), describe(pPath), describe(bReload), describe(pTarget)}); }
    // Writes nothing to disk; check the log entry, not the folder.
    void SaveMaterialFile(CKyDoc* pDoc, const ZChar* pMaterial, const ZChar* pPath) override { log.record({"SaveMaterialFile", describe(pDoc), describe(pMaterial), describe(pPath)}); }
    // There is no callback to push lights into, so a window waiting for a list gets none from this
    // call.
    void ListLights(CKyDoc* pDoc) override { log.record({"ListLights", describe(pDoc)}); }
    // describe() receives pIds without the count, so it cannot know how many ids follow; the count
    // is logged as its own argument.
    void SelectLights(CKyDoc* pDoc, int count, int* pIds) override { log.record({"SelectLights", describe(pDoc), describe(count), describe(pIds)}); }
    int DeleteLight(CKyDoc* pDoc, int id) override { log.record({"DeleteLight", describe(pDoc), describe(id)}); return log.answer("DeleteLight"); }
    int RemoveLightInfo(CKyDoc* pDoc, int id) override { log.record({"RemoveLightInfo", describe(pDoc), describe(id)}); return log.answer("RemoveLightInfo"); }
    // Nothing is written to light, so after a nonzero answer the caller goes on with the values it
    // passed in.
    int AimLight(CKyDoc* pDoc, int id, CKyLight& light) override { log.record({"AimLight", describe(pDoc), describe(id), describe(light)}); return log.answer("AimLight"); }
    // As with AimLight, light is not filled in: a caller that passes a default light and gets 1
    // back reads that default light.
    int GetLight(CKyDoc* pDoc, int id, CKyLight& light) override { log.record({"GetLight", describe(pDoc), describe(id), describe(light)}); return log.answer("GetLight"); }
    int SetLight(CKyDoc* pDoc, int id, const CKyLight& light) override { log.record({"SetLight", describe(pDoc), describe(id), describe(light)}); return log.answer("SetLight"); }
    int AddLight(CKyDoc* pDoc, const CKyLight& light) override { log.record({"AddLight", describe(pDoc), describe(light)}); return log.answer("AddLight"); }
    // pInfo keeps the caller's pointer, so it must be set, to null at least, before the call.
    void GetObjectProperties(CKyDoc* pDoc, CObjPropInfo*& pInfo) override { log.record({"GetObjectProperties", describe(pDoc), describe(pInfo)}); }
    void SetObjectProperties(CKyDoc* pDoc, CObjPropInfo*& pInfo) override { log.record({"SetObjectProperties", describe(pDoc), describe(pInfo)}); }
    // Unlike AddMaterial, this takes no ownership even on a nonzero answer; the decal has to be
    // freed elsewhere.
    int AddDecal(const CKyDecal*& pDecal) override { log.record({"AddDecal", describe(pDecal)}); return log.answer("AddDecal"); }
    int EditDecalPosition(int index) override { log.record({"EditDecalPosition", describe(index)}); return log.answer("EditDecalPosition"); }
    // pList is not filled in. Script a nonzero answer only when the caller's list is valid without
    // it.
    int GetDecals(CKyDecal**& pList) override { log.record({"GetDecals", describe(pList)}); return log.answer("GetDecals"); }
    // Frees nothing and does not reset pList, which matches GetDecals allocating nothing.
    void ReleaseDecals(int count, CKyDecal**& pList) override { log.record({"ReleaseDecals", describe(count), describe(pList)}); }
    void SetDecals(int count, const CKyDecal** pList) override { log.record({"SetDecals", describe(count), describe(pList)}); }
    // The path is not checked, so any text will do in a test.
    int AddPlant(const ZChar* pPath) override { log.record({"AddPlant", describe(pPath)}); return log.answer("AddPlant"); }
    int SetGroundcover(const ZChar* pPath) override { log.record({"SetGroundcover", describe(pPath)}); return log.answer("SetGroundcover"); }
    void EditPlant() override { log.record({"EditPlant"}); }
    int AddLegacyPlant(const ZChar* pFileBase, const ZChar* pKey) override { log.record({"AddLegacyPlant", describe(pFileBase), describe(pKey)}); return log.answer("AddLegacyPlant"); }
    int EditLegacyPlant() override { log.record({"EditLegacyPlant"}); return log.answer("EditLegacyPlant"); }
    int RandomizePlants() override { log.record({"RandomizePlants"}); return log.answer("RandomizePlants"); }
    int AddTexturedMesh() override { log.record({"AddTexturedMesh"}); return log.answer("AddTexturedMesh"); }
    int ConvertToAutoCADMesh() override { log.record({"ConvertToAutoCADMesh"}); return log.answer("ConvertToAutoCADMesh"); }
    // Not linked to IsGroundPlaneEnabled: after EnableGroundPlane(1) that query still gives its
    // own scripted answer. The fog pair below works the same way.
    int EnableGroundPlane(int bOn) override { log.record({"EnableGroundPlane", describe(bOn)}); return log.answer("EnableGroundPlane"); }
    int IsGroundPlaneEnabled() override { log.record({"IsGroundPlaneEnabled"}); return log.answer("IsGroundPlaneEnabled"); }
    int EnableFog(int bOn) override { log.record({"EnableFog", describe(bOn)}); return log.answer("EnableFog"); }
    int IsFogEnabled() override { log.record({"IsFogEnabled"}); return log.answer("IsFogEnabled"); }
    void AddClippingPlane() override { log.record({"AddClippingPlane"}); }
    int LoadLightingScheme(const ZChar* pName) override { log.record({"LoadLightingScheme", describe(pName)}); return log.answer("LoadLightingScheme"); }
    int SaveLightingScheme(const ZChar* pName) override { log.record({"SaveLightingScheme", describe(pName)}); return log.answer("SaveLightingScheme"); }
    int DeleteLightingScheme(const ZChar* pName) override { log.record({"DeleteLightingScheme", describe(pName)}); return log.answer("DeleteLightingScheme"); }
    // Only a number comes back, with no names. Saving or deleting a scheme above does not change
    // it.
    int ListLightingSchemes() override { log.record({"ListLightingSchemes"}); return log.answer("ListLightingSchemes"); }
    // distance is left alone: a caller passing 2.5 and getting a scripted 1 back sees success with
    // 2.5.
    int PickDistance(CKyDoc* pDoc, float& distance) override { log.record({"PickDistance", describe(pDoc), describe(distance)}); return log.answer("PickDistance"); }
    int PrepareDocument(CKyDoc* pDoc, CRaytraceView* pView, int mode) override { log.record({"PrepareDocument", describe(pDoc), describe(pView), describe(mode)}); return log.answer("PrepareDocument"); }
    // Returns immediately with no render started, so nothing later reports progress or an end to
    // the window.
    void LaunchRender(CKyDoc* pDoc, int passLimit, int a, int b) override { log.record({"LaunchRender", describe(pDoc), describe(passLimit), describe(a), describe(b)}); }
    void RefreshDocument(CKyDoc* pDoc) override { log.record({"RefreshDocument", describe(pDoc)}); }
    int StartRender(CKyView* pView, int value) override { log.record({"StartRender", describe(pView), describe(value)}); return log.answer("StartRender"); }
    void SetFrameRendering(int value) override { log.record({"SetFrameRendering", describe(value)}); }
    void SetDropDownOpen(int bOpen) override { log.record({"SetDropDownOpen", describe(bOpen)}); }
    void StartWalkAbout() override { log.record({"StartWalkAbout"}); }
    // The drawing in doc is not modified, whatever the answer says.
    int UpdateLegacyDrawing(CKyDoc* pDoc) override { log.record({"UpdateLegacyDrawing", describe(pDoc)}); return log.answer("UpdateLegacyDrawing"); }
    int SearchPathsChanged() override { log.record({"SearchPathsChanged"}); return log.answer("SearchPathsChanged"); }
    void ChannelNamesChanged() override { log.record({"ChannelNamesChanged"}); }
    int HasLayerSchemes() override { log.record({"HasLayerSchemes"}); return log.answer("HasLayerSchemes"); }
    // A service without a return value has nothing to script; the log entry is its only effect.
    void ShowLayerSchemes() override { log.record({"ShowLayerSchemes"}); }};

// Copies a UTF-16 text into a fixed buffer of `size` characters, always terminated.
void copyText(ZChar* out, int size, const std::u16string& text);

}  // namespace zem::test
