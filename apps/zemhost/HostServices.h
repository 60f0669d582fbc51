// The host's implementation of the services the windows call, acting on the drawing of the main
// window. UI thread only. The main window owns it and hands it to the control-panel bridge;
// registered window holders are owned here until their windows have reported closing.
#pragma once

#include "Vec3.h"

#include "host/CCPServices.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class HostWindow;
class NavHost;
class Drawing;
struct DrawingObject;

class HostServices final : public CCPServices {
public:
    explicit HostServices(HostWindow* window);
    HostServices(const HostServices&) = delete;
    HostServices& operator=(const HostServices&) = delete;
    ~HostServices();

    CKyDoc* GetDoc() override;
    CKyToolkit* GetToolkit() override;
    CRaytraceView* GetRenderView() override;
    void RenderWindowClosed(const CRaytraceView* pView) override;
    int SetRenderWindowMinimized(int bMinimized) override;
    HWND GetMainWindow() override;
    void RegisterForm(int kind, CGenericFormPtr* pForm, CKyView* pView) override;
    void FormClosed(CKyDoc* pDoc, int kind) override;
    int IsModelChanged() override;
    int IsRenderWindowOpen() override;
    float MetersToDrawingUnits(CKyDoc* pDoc, float meters) override;
    float DrawingUnitsToMeters(CKyDoc* pDoc, float units) override;
    void ListMaterials(CKyDoc* pDoc, CCPInput* pInput) override;
    void ListLayers(CKyDoc* pDoc, CCPInput* pInput) override;
    int MakeUniqueMaterialName(CKyDoc* pDoc, ZChar* pName, int size) override;
    int AddMaterial(CKyDoc* pDoc, const CKyMaterial* pMat) override;
    void EditMaterial(CKyDoc* pDoc, const ZChar* pName, int bCopy) override;
    int EditNewMaterial(CKyDoc* pDoc, CKyMaterial*& pMaterial) override;
    int DragMaterial(CKyDoc* pDoc, const ZChar* pName) override;
    void MaterialMapping(CKyDoc* pDoc, int bQuick) override;
    void AttachMaterial(CKyDoc* pDoc, const ZChar* pName) override;
    void SetLayerMaterial(CKyDoc* pDoc, const ZChar* pLayer, const ZChar* pMaterial) override;
    void LoadMaterialFile(CKyDoc* pDoc, const ZChar* pPath, int bReload, const ZChar* pTarget) override;
    void SaveMaterialFile(CKyDoc* pDoc, const ZChar* pMaterial, const ZChar* pPath) override;
    void MaterialFileName(CKyDoc* pDoc, const ZChar* pMaterial, ZChar* pOut) override;
    void ListLights(CKyDoc* pDoc) override;
    void SelectLights(CKyDoc* pDoc, int count, int* pIds) override;
    int DeleteLight(CKyDoc* pDoc, int id) override;
    int RemoveLightInfo(CKyDoc* pDoc, int id) override;
    int AimLight(CKyDoc* pDoc, int id, CKyLight& light) override;
    int GetLight(CKyDoc* pDoc, int id, CKyLight& light) override;
    int SetLight(CKyDoc* pDoc, int id, const CKyLight& light) override;
    int AddLight(CKyDoc* pDoc, const CKyLight& light) override;
    void GetObjectProperties(CKyDoc* pDoc, CObjPropInfo*& pInfo) override;
    void SetObjectProperties(CKyDoc* pDoc, CObjPropInfo*& pInfo) override;
    int AddDecal(const CKyDecal*& pDecal) override;
    int EditDecalPosition(int index) override;
    int GetDecals(CKyDecal**& pList) override;
    void ReleaseDecals(int count, CKyDecal**& pList) override;
    void SetDecals(int count, const CKyDecal** pList) override;
    int AddPlant(const ZChar* pPath) override;
    int SetGroundcover(const ZChar* pPath) override;
    void EditPlant() override;
    int AddLegacyPlant(const ZChar* pFileBase, const ZChar* pKey) override;
    int EditLegacyPlant() override;
    int RandomizePlants() override;
    int AddTexturedMesh() override;
    int ConvertToAutoCADMesh() override;
    int EnableGroundPlane(int bOn) override;
    int IsGroundPlaneEnabled() override;
    int EnableFog(int bOn) override;
    int IsFogEnabled() override;
    void AddClippingPlane() override;
    int LoadLightingScheme(const ZChar* pName) override;
    int SaveLightingScheme(const ZChar* pName) override;
    int DeleteLightingScheme(const ZChar* pName) override;
    int ListLightingSchemes() override;
    int PickDistance(CKyDoc* pDoc, float& distance) override;
    int PrepareDocument(CKyDoc* pDoc, CRaytraceView* pView, int mode) override;
    void LaunchRender(CKyDoc* pDoc, int passLimit, int a, int b) override;
    void RefreshDocument(CKyDoc* pDoc) override;
    int StartRender(CKyView* pView, int value) override;
    void SetFrameRendering(int value) override;
    int GetFarmFolder(ZChar* pBuffer) override;
    void SetDropDownOpen(int bOpen) override;
    void GetViewportSize(int& width, int& height) override;
    void StartWalkAbout() override;
    int UpdateLegacyDrawing(CKyDoc* pDoc) override;
    int SearchPathsChanged() override;
    void ChannelNamesChanged() override;
    int HasLayerSchemes() override;
    void ShowLayerSchemes() override;

    // The main window's Render menu.
    void renderViewport();
    void showCurrentRendering();
    // The window installed a new drawing: registered state that described the old one goes.
    void drawingReplaced();
    // The render view when one has been made, else null.
    CRaytraceView* existingRenderView() const { return m_renderView.get(); }
    // An undo step put an earlier state back: the next render prepares the document again.
    void documentRestored();
    // The render document is about to be replaced: render windows close and the render view goes.
    void releaseRenderView();

    // Folder of the saved lighting schemes ("*.ZemLighting"), per user.
    static QString lightingSchemeFolder();
    // The name of the material listed as selected by the next ListMaterials; empty for none.
    const QString& selectedMaterial() const { return m_selectedMaterial; }

    bool isFrameRendering() const { return m_frameRendering != 0; }
    bool isDropDownOpen() const { return m_dropDownOpen; }
    bool isRenderWindowMinimized() const { return m_renderWindowMinimized; }
    int registeredFormCount() const { return int(m_forms.size()); }
    // The navigation objects of the WalkAbout windows, oldest first; each goes once its window
    // has closed.
    const std::vector<std::unique_ptr<NavHost>>& navHosts() const { return m_navHosts; }

private:
    struct RegisteredForm {
        int kind = 0;
        CGenericFormPtr* holder = nullptr;
        CKyView* view = nullptr;
    };

    Drawing& drawing();
    // A change made: the window follows and it becomes one undo step of that name.
    void changed(const QString& what = QString());
    // The one selected object, or null.
    const DrawingObject* singleSelection();
    // Places a decal on the surface the user picks on the object; false when cancelled. With
    // pictureAspect set its height follows its picture's aspect (a new decal); else its size is kept.
    bool placeDecal(int objectId, CKyDecal& decal, bool pictureAspect = false);
    // The objects a command acts on: the selection, or the objects the user picks now.
    std::optional<std::vector<int>> selectedOrPicked(const QString& prompt);
    void releaseClosedForms(int kind);

    HostWindow* m_pWindow;
    std::unique_ptr<CRaytraceView> m_renderView;
    std::vector<RegisteredForm> m_forms;
    std::vector<std::unique_ptr<NavHost>> m_navHosts;
    // Materials the tabs built and the host accepted through AddMaterial: the host owns them from
    // then on (the tab still reads one while listing it); the drawing keeps its own copy.
    std::vector<std::unique_ptr<const CKyMaterial>> m_acceptedMaterials;
    // Decal arrays handed out by GetDecals and not yet given back.
    std::vector<CKyDecal**> m_decalArrays;
    QString m_selectedMaterial;
    std::uint64_t m_preparedRevision = ~std::uint64_t(0);
    bool m_renderWindowOpen = false;
    bool m_renderWindowMinimized = false;
    bool m_dropDownOpen = false;
    int m_frameRendering = 0;
    float m_mappingTileSize = 1.0f;
};
