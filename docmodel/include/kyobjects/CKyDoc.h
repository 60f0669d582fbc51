// A render document: the scene of one drawing as the renderer sees it (geometry the host
// fills, lights, sun, sky, backgrounds, global illumination, fog, channels) and the render
// settings. The main document is owned by the host (CCPServices::GetDoc, fetched anew before
// each access); the material preview builds a private one.
//
// Threads: the user-interface thread reads and writes everything. While a view of the document
// renders, the render thread reads the automatic-save members and the frame number inside
// CKyView::Notify; geometry changes (RemoveAllGeometry, NewMesh, NewInstance, Prep) and the
// engine or indirect-lighting switches are made only while nothing renders.
//
// Units: metres, radians, colours RGB 0..1. Background targets: 0 visible, 1 reflected,
// 2 refracted, 3 the sky. Lighting channels 0 ... 7; channel name 8 is the background's.
// Operations given an index or target out of range do nothing (setters) or return 0 / an
// empty text (getters).
#pragma once

#include "CKyHybridControl.h"
#include "CKyLight.h"
#include "CKyMesh.h"
#include "CKySun.h"
#include "KyLightingSettings.h"
#include "KyText.h"
#include "KyVersion.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CKyImageMap;
class CKyMaterial;
class CKyXmlReader;
class CKyXmlWriter;

// One placement of a mesh under a transform (column-major 4 x 4, metres).
struct KyMeshInstance {
    const CKyMesh* m_pMesh = nullptr;
    float m_Transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

class KY_EXPORT CKyDoc {
public:
    // Values of Engine.
    static constexpr int kEngineStandard = 0;
    static constexpr int kEnginePathTracer = 1;
    static constexpr int kEngineHybrid = 4;
    // Bits of m_RenderFlags.
    static constexpr std::int32_t kUseMaterials = 1;
    static constexpr std::int32_t kUseObjectColors = 2;
    static constexpr std::int32_t kNoPlants = 4;
    // Values of m_LightingPreset.
    static constexpr int kPresetStudio = 0;
    static constexpr int kPresetExterior = 3;
    static constexpr int kPresetInteriorDaylight = 7;
    static constexpr int kPresetInteriorLighting = 10;
    static constexpr int kPresetCustom = 12;
    // Values of m_AutoSaveFormat (writer numbers of the render window's save command).
    static constexpr int kSaveJpeg = 1, kSaveTiff = 2, kSaveTiffAlpha = 3, kSavePng = 4, kSavePngAlpha = 5,
                         kSaveHdr = 6, kSaveExr = 7, kSaveExrAlpha = 8, kSaveNative = 9;
    // Values of GetSkyType: the sky of the sun's position, an HDR picture, a colour (gradient)
    // with an optional picture, and the picture sky of older files (read as colour and picture).
    static constexpr int kSkyAuto = 1, kSkyHdr = 2, kSkyColorAndImage = 3, kSkyImage = 4;
    // Values of GetBackgroundType: a colour (with an optional picture), a picture (older files),
    // an HDR picture around the scene, an HDR picture mapped planar or cylindrical.
    static constexpr int kBgColor = 0, kBgImage = 1, kBgHdrSpherical = 2, kBgHdrMapped = 3;
    // Targets of the background values: the visible, reflected and refracted backgrounds and the
    // sky.
    static constexpr int kTargetVisible = 0, kTargetReflected = 1, kTargetRefracted = 2, kTargetSky = 3;
    // Lighting-scheme file format version written by WriteLightingScheme.
    static constexpr int kLightingSchemeVersion = 1;

    // A new document: default render settings, no geometry, the Exterior lighting preset.
    CKyDoc();
    CKyDoc(const CKyDoc&) = delete;
    CKyDoc& operator=(const CKyDoc&) = delete;
    virtual ~CKyDoc();

    // The drawing's display name.
    const std::u16string& GetName() const { return m_Name; }
    void SetName(std::u16string name) { m_Name = std::move(name); }

    // ---- Public members the windows read and write directly ----
    // Render options: kUseMaterials, kUseObjectColors, kNoPlants.
    std::int32_t m_RenderFlags = kUseMaterials;
    // Automatic saving during a render: switch, file (at most 255 characters and a terminator;
    // use SetAutoSavePath to store a text safely), interval in passes (>= 1) and writer number
    // (kSaveJpeg ... kSaveNative).
    std::int32_t m_bAutoSave = 0;
    KyChar m_AutoSavePath[kKyNameChars] = {};
    std::int32_t m_AutoSaveInterval = 1;
    std::int32_t m_AutoSaveFormat = kSaveJpeg;
    // The lighting preset: kPresetStudio ... kPresetCustom, and the name of the applied stored
    // scheme (empty for built-in presets and custom lighting; at most 255 characters).
    std::int32_t m_LightingPreset = kPresetExterior;
    KyChar m_LightingPresetName[kKyNameChars] = {};
    // Animation frame being rendered (set to n for a frame's render, 0 otherwise).
    std::int32_t m_FrameNumber = 0;

    // Stores an automatic-save path; false (nothing changed) when it is longer than 255
    // characters.
    bool SetAutoSavePath(std::u16string_view path);
    std::u16string_view AutoSavePath() const { return ky::textOf(m_AutoSavePath, kKyNameChars); }
    // Stores the preset name, cut to 255 characters; false when it had to be cut.
    bool SetLightingPresetName(std::u16string_view name);
    std::u16string_view LightingPresetName() const { return ky::textOf(m_LightingPresetName, kKyNameChars); }

    // ---- Render settings ----
    // Passes to render; 0 = until the user stops.
    int GetMaxPass() const { return m_MaxPass; }
    void SetMaxPass(int passes) { m_MaxPass = passes; }
    // 1: images written without the render window (automatic saves, production frames, farm
    // tasks) are the denoised image of their last pass (CKyView::SetDenoise).
    int DenoiseFinal() const { return m_DenoiseFinal; }
    void SetDenoiseFinal(int on) { m_DenoiseFinal = on ? 1 : 0; }
    int Engine() const { return m_Engine; }
    void SetEngine(int engine) { m_Engine = engine; }
    // Worker threads the renderer may use; 0 = all cores.
    int MaxThreads() const { return m_MaxThreads; }
    void SetMaxThreads(int threads) { m_MaxThreads = threads < 0 ? 0 : threads; }
    // Path Tracer and Hybrid: the largest value (cd/m^2) a sample's light after its first diffuse
    // or glossy bounce may reach; 0 = no clamp. Biased: it darkens indirect light to remove
    // fireflies. Negative and non-finite values are taken as 0.
    float IndirectClamp() const { return m_IndirectClamp; }
    void SetIndirectClamp(float limit) { m_IndirectClamp = std::isfinite(limit) && limit > 0.0f ? limit : 0.0f; }
    CKyHybridControl HybridControl() const { return m_Hybrid; }
    void SetHybridControl(const CKyHybridControl& record) { m_Hybrid = record; }

    // ---- Statistics ----
    // Rays traced by renders of this document so far.
    std::int64_t RaysCast() const { return m_RaysCast; }
    void AddRaysCast(std::int64_t rays) { m_RaysCast += rays; }
    void ResetRaysCast() { m_RaysCast = 0; }
    // Faces stored (each mesh once), faces drawn (instances counted) and lights, as of Prep.
    int NumFaces() const { return m_NumFaces; }
    int NumApparentFaces() const { return m_NumApparentFaces; }
    int NumLights() const { return static_cast<int>(m_Lights.size()); }
    // Bounds of everything drawn, as of Prep; false (and min = max = 0) when empty.
    bool Extents(float min[3], float max[3]) const;

    // ---- Geometry the host fills ----
    // Removes every mesh and instance.
    void RemoveAllGeometry();
    // A new, empty mesh owned by the document (Begin it, fill it, End it).
    CKyMesh* NewMesh();
    // Draws a mesh of this document once more under a transform (column-major 4 x 4).
    // False when the mesh is not this document's or the transform is not finite.
    bool NewInstance(const CKyMesh* pMesh, const float transform[16]);
    int NumMeshes() const { return static_cast<int>(m_Meshes.size()); }
    const CKyMesh* Mesh(int i) const;
    const std::vector<KyMeshInstance>& Instances() const { return m_Instances; }
    // Layer names; mesh layer indices point into them (0 is the default layer "0").
    int AddLayer(std::u16string_view name);
    int NumLayers() const { return static_cast<int>(m_Layers.size()); }
    const std::u16string& LayerName(int i) const;
    // Prepares the document after a geometry change: closes open meshes, counts faces and
    // computes the extents. Returns the number of meshes that are usable.
    int Prep();

    // ---- Materials (the document keeps its own copies; faces refer to them by index) ----
    // Appends a copy; returns its index.
    int NewMaterial(const CKyMaterial& material);
    // Replaces material index with a copy of material; false when index is out of range.
    // The preview calls it on the render thread inside Notify, while the renderer waits.
    bool SetMaterial(int index, const CKyMaterial& material);
    int NumMaterials() const { return static_cast<int>(m_Materials.size()); }
    const CKyMaterial* Material(int index) const;
    void RemoveAllMaterials();
    // Decodes every image map of every material that has no pixels yet: from its embedded
    // bytes, else from its file (found with CKyToolkit::FindPath). Called before each render.
    // Returns the number of maps that could not be loaded.
    int LoadAllMaterials();

    // ---- Lights (the host adds the drawing's lights for rendering) ----
    int AddLight(const CKyLight& light);
    void RemoveAllLights() { m_Lights.clear(); }
    const CKyLight* Light(int i) const;
    bool SetLight(int i, const CKyLight& light);

    // ---- Sun, sky, lights, global illumination ----
    CKySun* Sun() { return &m_Sun; }
    const CKySun* Sun() const { return &m_Sun; }
    int GetSunOn() const { return m_L.m_SunOn; }
    void SetSunOn(int on) { m_L.m_SunOn = on; }
    int GetSkyOn() const { return m_L.m_SkyOn; }
    void SetSkyOn(int on) { m_L.m_SkyOn = on; }
    int GetSkyType() const { return m_L.m_SkyType; }
    void SetSkyType(int type) { m_L.m_SkyType = type; }
    int GetSkyVisibilityOn() const { return m_L.m_SkyVisibilityOn; }
    void SetSkyVisibilityOn(int on) { m_L.m_SkyVisibilityOn = on; }
    int GetSkyReflectedOn() const { return m_L.m_SkyReflectedOn; }
    void SetSkyReflectedOn(int on) { m_L.m_SkyReflectedOn = on; }
    int GetSkyStudioOn() const { return m_L.m_SkyStudioOn; }
    void SetSkyStudioOn(int on) { m_L.m_SkyStudioOn = on; }
    const std::u16string& GetHdrFilename() const { return m_L.m_HdrFilename; }
    void SetHdrFilename(std::u16string_view file) { m_L.m_HdrFilename = std::u16string(file); }
    float GetSkyIntensity() const { return m_L.m_SkyIntensity; }
    void SetSkyIntensity(float value) { m_L.m_SkyIntensity = value; }
    float GetSkylightSaturation() const { return m_L.m_SkylightSaturation; }
    void SetSkylightSaturation(float value) { m_L.m_SkylightSaturation = value; }
    int GetSkyChannel() const { return m_L.m_SkyChannel; }
    void SetSkyChannel(int channel) { m_L.m_SkyChannel = channel; }
    float GetHdrIntensity() const { return m_L.m_HdrIntensity; }
    void SetHdrIntensity(float value) { m_L.m_HdrIntensity = value; }
    float GetHdrBlur() const { return m_L.m_HdrBlur; }
    void SetHdrBlur(float value) { m_L.m_HdrBlur = value; }
    int GetLuminairesOn() const { return m_L.m_LuminairesOn; }
    void SetLuminairesOn(int on) { m_L.m_LuminairesOn = on; }
    int GetIndirectLightingOn() const { return m_L.m_IndirectLightingOn; }
    void SetIndirectLightingOn(int mode) { m_L.m_IndirectLightingOn = mode; }
    int GetNumIndirectBounces() const { return m_L.m_NumIndirectBounces; }
    void SetNumIndirectBounces(int bounces) { m_L.m_NumIndirectBounces = bounces; }
    int GetAmbientType() const { return m_L.m_AmbientType; }
    void SetAmbientType(int type) { m_L.m_AmbientType = type; }
    float GetAmbientMultiplier() const { return m_L.m_AmbientMultiplier; }
    void SetAmbientMultiplier(float value) { m_L.m_AmbientMultiplier = value; }
    int GetMonteCarloReflectionsOn() const { return m_L.m_MonteCarloReflectionsOn; }
    void SetMonteCarloReflectionsOn(int on) { m_L.m_MonteCarloReflectionsOn = on; }
    int GetCausticsDisabled() const { return m_L.m_CausticsDisabled; }
    void SetCausticsDisabled(int disabled) { m_L.m_CausticsDisabled = disabled; }
    int NoTransparentAlpha() const { return m_L.m_NoTransparentAlpha; }
    void SetNoTransparentAlpha(int on) { m_L.m_NoTransparentAlpha = on; }
    int GetAutoDaylightPortalsOn() const { return m_L.m_AutoDaylightPortalsOn; }
    void SetAutoDaylightPortalsOn(int on) { m_L.m_AutoDaylightPortalsOn = on; }
    int GetReflectiveBounces() const { return m_L.m_ReflectiveBounces; }
    void SetReflectiveBounces(int bounces) { m_L.m_ReflectiveBounces = bounces; }
    int GetRefractiveBounces() const { return m_L.m_RefractiveBounces; }
    void SetRefractiveBounces(int bounces) { m_L.m_RefractiveBounces = bounces; }
    int GetLightsPerPass() const { return m_L.m_LightsPerPass; }
    void SetLightsPerPass(int lights) { m_L.m_LightsPerPass = lights; }
    float GetColorBleed() const { return m_L.m_ColorBleed; }
    void SetColorBleed(float value) { m_L.m_ColorBleed = value; }

    // ---- Channels and fog ----
    int NumLightingChannels() const { return m_L.m_NumLightingChannels; }
    void SetNumLightingChannels(int count) { m_L.m_NumLightingChannels = count; }
    const std::u16string& ChannelName(int i) const;
    void SetChannelName(int i, std::u16string_view name);
    int GlowChannel() const { return m_L.m_GlowChannel; }
    void SetGlowChannel(int channel) { m_L.m_GlowChannel = channel; }
    int IsFogEnabled() const { return m_L.m_FogEnabled; }
    void EnableFog(int on) { m_L.m_FogEnabled = on; }
    float FogDensity() const { return m_L.m_FogDensity; }
    void SetFogDensity(float value) { m_L.m_FogDensity = value; }
    float FogAbsorption() const { return m_L.m_FogAbsorption; }
    void SetFogAbsorption(float value) { m_L.m_FogAbsorption = value; }
    float FogScatterDirection() const { return m_L.m_FogScatterDirection; }
    void SetFogScatterDirection(float value) { m_L.m_FogScatterDirection = value; }
    void FogColor(float out[3]) const;
    void SetFogColor(const float rgb[3]);
    void SetFogColor(float r, float g, float b);

    // ---- Backgrounds (target 0 visible, 1 reflected, 2 refracted, 3 sky) ----
    int GetBackgroundType(int target) const;
    void SetBackgroundType(int type, int target);
    int GetUseBackgroundImage(int target) const;
    void SetUseBackgroundImage(int on, int target);
    float GetBgMultiplier(int target) const;
    void SetBgMultiplier(float value, int target);
    int GetCustomVisibleSkyOn() const { return m_L.m_CustomVisibleSkyOn; }
    void SetCustomVisibleSkyOn(int mode) { m_L.m_CustomVisibleSkyOn = mode; }
    int GetCustomReflectedSkyOn() const { return m_L.m_CustomReflectedSkyOn; }
    void SetCustomReflectedSkyOn(int mode) { m_L.m_CustomReflectedSkyOn = mode; }
    int GetCustomRefractedSkyOn() const { return m_L.m_CustomRefractedSkyOn; }
    void SetCustomRefractedSkyOn(int mode) { m_L.m_CustomRefractedSkyOn = mode; }
    int GetBackgroundColorType(int target) const;
    void SetBackgroundColorType(int type, int target);
    // Colour index 0 bottom (the solid colour), 1 middle, 2 top.
    void GetBackgroundColor(float rgb[3], int index, int target) const;
    void SetBackgroundColor(const float rgb[3], int index, int target);
    // Elevation (radians) at which gradient colour index is reached.
    float GetGradientAngle(int index, int target) const;
    void SetGradientAngle(float angle, int index, int target);
    // The background picture: its file name (found with CKyToolkit::FindFile), and the map
    // itself (a copy, with its pixels when it was loaded) for the renderer; null when none.
    const std::u16string& GetBackgroundImage(int target) const;
    void SetBackgroundImage(const CKyImageMap& image, int target);
    void SetBackgroundImageFile(std::u16string_view file, int target);
    const CKyImageMap* BackgroundImageMap(int target) const;
    // 0 planar, 1 cylindrical, 2 spherical.
    int GetBackgroundProjection(int target) const;
    void SetBackgroundProjection(int projection, int target);
    float GetBgImageRotation(int target) const;
    void SetBgImageRotation(float angle, int target);
    // Cylinder bottom (index 0) and top (1) elevation.
    float GetBgImageAngle(int index, int target) const;
    void SetBgImageAngle(int index, float angle, int target);
    float GetBgWidthAngle(int target) const;
    void SetBgWidthAngle(float angle, int target);
    float GetBgImageXScale(int target) const;
    void SetBgImageXScale(float value, int target);
    float GetBgImageYScale(int target) const;
    void SetBgImageYScale(float value, int target);
    float GetBgImageXOffset(int target) const;
    void SetBgImageXOffset(float value, int target);
    float GetBgImageYOffset(int target) const;
    void SetBgImageYOffset(float value, int target);
    const std::u16string& GetBgHdrFilename(int target) const;
    void SetBgHdrFilename(std::u16string_view file, int target);
    float GetBgHdrRotation(int target) const;
    void SetBgHdrRotation(float angle, int target);
    float GetBgHdrBlur(int target) const;
    void SetBgHdrBlur(float value, int target);
    float GetBgHdrSaturation(int target) const;
    void SetBgHdrSaturation(float value, int target);

    // ---- Presets and lighting schemes ----
    // Applies a built-in preset (kPresetStudio, kPresetExterior, kPresetInteriorDaylight,
    // kPresetInteriorLighting; docs/lighting-presets.md says what each sets). -1 applies the
    // document's m_LightingPreset. Any other code (custom or a stored scheme) changes nothing.
    // Returns nonzero when a preset was applied.
    int SetLightingFromPreset(int preset);
    // Writes every lighting, sun, sky, background, fog and channel value into the writer's
    // document (docs/formats.md, "Lighting schemes"). Nonzero on success; the file itself is
    // written by CKyXmlWriter::Close.
    int WriteLightingScheme(CKyXmlWriter& writer) const;
    // Reads a scheme written by WriteLightingScheme. All or nothing: a file that is not a
    // lighting scheme, of a newer version, or with any value missing, malformed or out of
    // range is refused (returns 0) and the document stays exactly as it was.
    int ReadLightingScheme(CKyXmlReader& reader);
    // Every lighting value at once (what a scheme holds besides the sun).
    const KyLightingSettings& LightingSettings() const { return m_L; }
    void SetLightingSettings(const KyLightingSettings& settings) { m_L = settings; }

private:
    KyBackground* background(int target);
    const KyBackground* background(int target) const;

    std::u16string m_Name;
    int m_MaxPass = 0;
    int m_DenoiseFinal = 0;
    float m_IndirectClamp = 0.0f;
    int m_Engine = kEngineStandard;
    int m_MaxThreads = 0;
    CKyHybridControl m_Hybrid;
    std::int64_t m_RaysCast = 0;
    int m_NumFaces = 0;
    int m_NumApparentFaces = 0;
    bool m_bHasExtents = false;
    float m_ExtentsMin[3] = {0, 0, 0};
    float m_ExtentsMax[3] = {0, 0, 0};
    std::vector<std::unique_ptr<CKyMesh>> m_Meshes;
    std::vector<KyMeshInstance> m_Instances;
    std::vector<std::u16string> m_Layers;
    std::vector<CKyLight> m_Lights;
    std::vector<std::unique_ptr<CKyMaterial>> m_Materials;
    std::shared_ptr<const CKyImageMap> m_BgImageMaps[4];
    KyLightingSettings m_L;
    CKySun m_Sun;
};
