// The host-services interface: everything a window asks of the drawing goes through here.
// Declared by this library, implemented by the host; called only on the user-interface thread.
// The library never owns or deletes the object. The order of the virtual operations is shared
// with the host and must not change; reserved slots keep the places of operations no window calls.
#pragma once

#include "ZemTypes.h"

// Forward declarations are enough, since the interface uses these types only through pointers and
// references.
class CKyDoc;
class CKyToolkit;
class CKyView;
class CKyMaterial;
class CKyLight;
class CKyDecal;
class CRaytraceView;
class CGenericFormPtr;
class CCPInput;
struct CObjPropInfo;

// An implementer must define every pure operation. Reserved slots have empty bodies, so they can
// be left alone without making the class abstract.
class CCPServices {
public:
    virtual CKyDoc* GetDoc() = 0;
    virtual CKyToolkit* GetToolkit() = 0;
    virtual CRaytraceView* GetRenderView() = 0;
    // The number in a reserved name is its position counted from zero: three operations stand
    // before this one. This gives a quick check that nothing has been inserted or removed further
    // up.
    virtual void Reserved03() {}
    virtual void RenderWindowClosed(const CRaytraceView* pView) = 0;
    virtual int SetRenderWindowMinimized(int bMinimized) = 0;
    virtual void Reserved06() {}
    virtual HWND GetMainWindow() = 0;
    virtual void RegisterForm(int kind, CGenericFormPtr* pForm, CKyView* pView) = 0;
    virtual void FormClosed(CKyDoc* pDoc, int kind) = 0;
    virtual int IsModelChanged() = 0;
    virtual int IsRenderWindowOpen() = 0;
    virtual float MetersToDrawingUnits(CKyDoc* pDoc, float meters) = 0;
    virtual float DrawingUnitsToMeters(CKyDoc* pDoc, float units) = 0;
    virtual void Reserved14() {}
    // The host answers through pInput, calling its Material once for each entry, rather than
    // returning a list.
    virtual void ListMaterials(CKyDoc* pDoc, CCPInput* pInput) = 0;
    // Works as ListMaterials does, but through pInput's Layer.
    virtual void ListLayers(CKyDoc* pDoc, CCPInput* pInput) = 0;
    virtual void Reserved17() {}
    // pName is writable, so the host can put the changed name into the caller's buffer; size must
    // describe that same buffer.
    virtual int MakeUniqueMaterialName(CKyDoc* pDoc, ZChar* pName, int size) = 0;
    virtual int AddMaterial(CKyDoc* pDoc, const CKyMaterial* pMat) = 0;
    virtual void Reserved20() {}
    virtual void Reserved21() {}
    virtual void EditMaterial(CKyDoc* pDoc, const ZChar* pName, int bCopy) = 0;
    // The pointer is passed by reference, so the host can replace it; read it again after the
    // call.
    virtual int EditNewMaterial(CKyDoc* pDoc, CKyMaterial*& pMaterial) = 0;
    virtual int DragMaterial(CKyDoc* pDoc, const ZChar* pName) = 0;
    virtual void MaterialMapping(CKyDoc* pDoc, int bQuick) = 0;
    virtual void AttachMaterial(CKyDoc* pDoc, const ZChar* pName) = 0;
    virtual void SetLayerMaterial(CKyDoc* pDoc, const ZChar* pLayer, const ZChar* pMaterial) = 0;
    virtual void LoadMaterialFile(CKyDoc* pDoc, const ZChar* pPath, int bReload, const ZChar* pTarget) = 0;
    virtual void SaveMaterialFile(CKyDoc* pDoc, const ZChar* pMaterial, const ZChar* pPath) = 0;
    // pOut is a buffer of zem::kPathChars characters.
    virtual void MaterialFileName(CKyDoc* pDoc, const ZChar* pMaterial, ZChar* pOut) = 0;
    virtual void ListLights(CKyDoc* pDoc) = 0;
    // The array carries no length of its own, so count must match the number of ids behind pIds.
    virtual void SelectLights(CKyDoc* pDoc, int count, int* pIds) = 0;
    virtual int DeleteLight(CKyDoc* pDoc, int id) = 0;
    virtual int RemoveLightInfo(CKyDoc* pDoc, int id) = 0;
    // The light is not const: the host may change the caller's object here, as in GetLight.
    // SetLight and AddLight only read it.
    virtual int AimLight(CKyDoc* pDoc, int id, CKyLight& light) = 0;
    virtual int GetLight(CKyDoc* pDoc, int id, CKyLight& light) = 0;
    virtual int SetLight(CKyDoc* pDoc, int id, const CKyLight& light) = 0;
    virtual int AddLight(CKyDoc* pDoc, const CKyLight& light) = 0;
    virtual void Reserved39() {}
    // Both property calls take the pointer by reference, so a pointer saved before either call may
    // no longer be the current one.
    virtual void GetObjectProperties(CKyDoc* pDoc, CObjPropInfo*& pInfo) = 0;
    virtual void SetObjectProperties(CKyDoc* pDoc, CObjPropInfo*& pInfo) = 0;
    // The host may change which decal the caller's pointer refers to, but cannot change the decal
    // through it.
    virtual int AddDecal(const CKyDecal*& pDecal) = 0;
    virtual int EditDecalPosition(int index) = 0;
    // Returns the number of decals of the selected object; the array stays the host's.
    virtual int GetDecals(CKyDecal**& pList) = 0;
    // Takes a list of the type GetDecals hands out, together with its count. The pointer is again
    // a reference and may differ afterwards.
    virtual void ReleaseDecals(int count, CKyDecal**& pList) = 0;
    // The decals are read-only here, though the array that holds the pointers is not.
    virtual void SetDecals(int count, const CKyDecal** pList) = 0;
    virtual int AddPlant(const ZChar* pPath) = 0;
    virtual int SetGroundcover(const ZChar* pPath) = 0;
    virtual void EditPlant() = 0;
    virtual void Reserved50() {}
    virtual void Reserved51() {}
    virtual int AddLegacyPlant(const ZChar* pFileBase, const ZChar* pKey) = 0;
    virtual int EditLegacyPlant() = 0;
    virtual int RandomizePlants() = 0;
    virtual int AddTexturedMesh() = 0;
    virtual int ConvertToAutoCADMesh() = 0;
    virtual int EnableGroundPlane(int bOn) = 0;
    virtual int IsGroundPlaneEnabled() = 0;
    virtual int EnableFog(int bOn) = 0;
    virtual int IsFogEnabled() = 0;
    virtual void AddClippingPlane() = 0;
    virtual int LoadLightingScheme(const ZChar* pName) = 0;
    virtual int SaveLightingScheme(const ZChar* pName) = 0;
    virtual int DeleteLightingScheme(const ZChar* pName) = 0;
    virtual int ListLightingSchemes() = 0;
    // distance is in drawing units.
    virtual int PickDistance(CKyDoc* pDoc, float& distance) = 0;
    virtual int PrepareDocument(CKyDoc* pDoc, CRaytraceView* pView, int mode) = 0;
    virtual void LaunchRender(CKyDoc* pDoc, int passLimit, int a, int b) = 0;
    virtual void RefreshDocument(CKyDoc* pDoc) = 0;
    virtual int StartRender(CKyView* pView, int value) = 0;
    virtual void SetFrameRendering(int value) = 0;
    virtual void Reserved72() {}
    virtual void Reserved73() {}
    virtual void Reserved74() {}
    virtual void Reserved75() {}
    // pBuffer holds zem::kFarmChars characters; null only asks whether a folder is set up.
    virtual int GetFarmFolder(ZChar* pBuffer) = 0;
    virtual void SetDropDownOpen(int bOpen) = 0;
    // Both results come back through the references; there is no return value to tell of a
    // failure.
    virtual void GetViewportSize(int& width, int& height) = 0;
    virtual void StartWalkAbout() = 0;
    virtual void Reserved80() {}
    virtual int UpdateLegacyDrawing(CKyDoc* pDoc) = 0;
    virtual int SearchPathsChanged() = 0;
    virtual void ChannelNamesChanged() = 0;
    virtual int HasLayerSchemes() = 0;
    // A new operation belongs after this one. Placed anywhere earlier, it would shift the later
    // slots, and the host and library would call different functions for the same position.
    virtual void ShowLayerSchemes() = 0;

protected:
    CCPServices() = default;
    // Copying is protected, so code that holds only the interface cannot copy or assign through
    // it, while an implementing class still can.
    CCPServices(const CCPServices&) = default;
    CCPServices& operator=(const CCPServices&) = default;
    // Protected, so deleting through a CCPServices pointer does not compile outside the class
    // hierarchy, in keeping with the host's ownership. It is not virtual either, so it takes no
    // slot in the shared order.
    ~CCPServices() = default;
};
