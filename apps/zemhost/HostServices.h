// The host's implementation of the services the windows call. UI thread only.
// One object per open drawing; the main window owns it and hands it to the control panel bridge.
#pragma once

#include "host/CCPServices.h"

class HostWindow;

class HostServices final : public CCPServices {
public:
    explicit HostServices(HostWindow* window);
    HostServices(const HostServices&) = delete;
    HostServices& operator=(const HostServices&) = delete;
    ~HostServices();

    CKyDoc* GetDoc() override;
    CKyToolkit* GetToolkit() override { return nullptr; }
    HWND GetMainWindow() override;
    float MetersToDrawingUnits(CKyDoc* pDoc, float meters) override;
    float DrawingUnitsToMeters(CKyDoc* pDoc, float units) override;
    void GetViewportSize(int& width, int& height) override;
    void StartWalkAbout() override {}

    // The remaining services act on drawing content this host does not hold yet; they answer
    // "nothing done".
    CRaytraceView* GetRenderView() override { return nullptr; }
    void RenderWindowClosed(const CRaytraceView*) override { }
    int SetRenderWindowMinimized(int) override { return 0; }
    void RegisterForm(int, CGenericFormPtr*, CKyView*) override { }
    void FormClosed(CKyDoc*, int) override { }
    int IsModelChanged() override { return 0; }
    int IsRenderWindowOpen() override { return 0; }
    void ListMaterials(CKyDoc*, CCPInput*) override { }
    void ListLayers(CKyDoc*, CCPInput*) override { }
    int MakeUniqueMaterialName(CKyDoc*, ZChar*, int) override { return 0; }
    int AddMaterial(CKyDoc*, const CKyMaterial*) override { return 0; }
    void EditMaterial(CKyDoc*, const ZChar*, int) override { }
    int EditNewMaterial(CKyDoc*, CKyMaterial*&) override { return 0; }
    int DragMaterial(CKyDoc*, const ZChar*) override { return 0; }
    void MaterialMapping(CKyDoc*, int) override { }
    void AttachMaterial(CKyDoc*, const ZChar*) override { }
    void SetLayerMaterial(CKyDoc*, const ZChar*, const ZChar*) override { }
    void LoadMaterialFile(CKyDoc*, const ZChar*, int, const ZChar*) override { }
    void SaveMaterialFile(CKyDoc*, const ZChar*, const ZChar*) override { }
    void MaterialFileName(CKyDoc*, const ZChar*, ZChar*) override { }
    void ListLights(CKyDoc*) override { }
    void SelectLights(CKyDoc*, int, int*) override { }
    int DeleteLight(CKyDoc*, int) override { return 0; }
    int RemoveLightInfo(CKyDoc*, int) override { return 0; }
    int AimLight(CKyDoc*, int, CKyLight&) override { return 0; }
    int GetLight(CKyDoc*, int, CKyLight&) override { return 0; }
    int SetLight(CKyDoc*, int, const CKyLight&) override { return 0; }
    int AddLight(CKyDoc*, const CKyLight&) override { return 0; }
    void GetObjectProperties(CKyDoc*, CObjPropInfo*&) override { }
    void SetObjectProperties(CKyDoc*, CObjPropInfo*&) override { }
    int AddDecal(const CKyDecal*&) override { return 0; }
    int EditDecalPosition(int) override { return 0; }
    int GetDecals(CKyDecal**&) override { return 0; }
    void ReleaseDecals(int, CKyDecal**&) override { }
    void SetDecals(int, const CKyDecal**) override { }
    int AddPlant(const ZChar*) override { return 0; }
    int SetGroundcover(const ZChar*) override { return 0; }
    void EditPlant() override { }
    int AddLegacyPlant(const ZChar*, const ZChar*) override { return 0; }
    int EditLegacyPlant() override { return 0; }
    int RandomizePlants() override { return 0; }
    int AddTexturedMesh() override { return 0; }
    int ConvertToAutoCADMesh() override { return 0; }
    int EnableGroundPlane(int) override { return 0; }
    int IsGroundPlaneEnabled() override { return 0; }
    int EnableFog(int) override { return 0; }
    int IsFogEnabled() override { return 0; }
    void AddClippingPlane() override { }
    int LoadLightingScheme(const ZChar*) override { return 0; }
    int SaveLightingScheme(const ZChar*) override { return 0; }
    int DeleteLightingScheme(const ZChar*) override { return 0; }
    int ListLightingSchemes() override { return 0; }
    int PickDistance(CKyDoc*, float&) override { return 0; }
    int PrepareDocument(CKyDoc*, CRaytraceView*, int) override { return 0; }
    void LaunchRender(CKyDoc*, int, int, int) override { }
    void RefreshDocument(CKyDoc*) override { }
    int StartRender(CKyView*, int) override { return 0; }
    void SetFrameRendering(int) override { }
    int GetFarmFolder(ZChar*) override { return 0; }
    void SetDropDownOpen(int) override { }
    int UpdateLegacyDrawing(CKyDoc*) override { return 0; }
    int SearchPathsChanged() override { return 0; }
    void ChannelNamesChanged() override { }
    int HasLayerSchemes() override { return 0; }
    void ShowLayerSchemes() override { }

    // Drawing units per meter of the open drawing (1 when the drawing is in meters).
    float m_UnitsPerMeter = 1.0f;

private:
    HostWindow* m_pWindow;
};
