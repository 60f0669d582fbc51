// A view of a document: camera, image size, tone, display state and the render it holds.
// Constructed on a document (which must outlive it); copyable: a copy has the same settings
// and starts without a render of its own. CRaytraceView (render window bridge) and
// CMaterialPreviewView (material preview) derive from it and override Notify.
//
// Threads: settings are read and written on the user-interface thread. While the view renders,
// the renderer calls Notify on its own render thread and waits for the answer; inside Notify
// the callee may call Resolution, PixelColor, the image writers and DisplayRaytracingInWindow.
//
// Units: metres, radians. Image rows count from the bottom (row 0 is the bottom row).
#pragma once

#include "KyVersion.h"

#include <cstdint>
#include <string>
#include <vector>

#include <kycore/Luminance.h>
#include <string>
#include <string_view>

class CKyDoc;
class CKyNativeImageProgress;
namespace kycore {
struct Result;
}
struct CKyRaytraceNotify;

class KY_EXPORT CKyView {
public:
    // Values of ResolutionType.
    static constexpr int kResolutionViewport = 1;  // TotalPixels shaped like the viewport
    static constexpr int kResolutionPixels = 2;    // PixelRes
    static constexpr int kResolutionPrint = 3;     // PageSize x Density
    // Values of PageUnits.
    static constexpr int kInches = 0;
    static constexpr int kCentimeters = 1;
    // Values of Projection.
    static constexpr int kParallel = 1;         // orthographic, ParallelWidth wide
    static constexpr int kPerspective = 2;      // pinhole camera (FieldOfView)
    static constexpr int kPerspectiveOut = 4;   // perspective; the eye is backed out of the model first
    static constexpr int kPanorama = 5;         // full 360 x 180 degree spherical image
    // Second argument of SetPerspectiveCamera.
    static constexpr int kCameraDirection = 0;  // the second vector is the view direction
    static constexpr int kCameraTarget = 1;     // the second vector is the target point
    // Values of BgType (the view's own background when BackgroundOverride is on).
    static constexpr int kBgColor = 0;
    static constexpr int kBgImage = 1;
    static constexpr int kBgHdr = 2;

    explicit CKyView(CKyDoc* pDoc);
    CKyView(const CKyView& other);
    CKyView& operator=(const CKyView& other);
    virtual ~CKyView();

    // Render notification, called by the renderer on its render thread after batches of
    // scanlines and at the end of every pass; the renderer waits for the answer. Return
    // nonzero to go on, 0 to stop after this notification. The base view goes on.
    virtual int Notify(CKyRaytraceNotify* pNotify);

    // The document this view shows.
    CKyDoc* Doc() const { return m_pDoc; }

    // ---- Rendering (operations of the renderer) ----
    // Starts rendering on the library's threads; nonzero when it started.
    int StartRaytracing();
    void StopRaytracing();
    // Continues accumulating passes after a stop at a pass end; nonzero on success.
    int ResumeRaytracing();
    // Nonzero while a render runs (becomes 0 once Notify has returned 0 and the render ended).
    int IsRaytracing() const;
    // Why the last start was refused (an image larger than this machine can hold); empty when
    // it started or failed for another reason.
    std::string LastRenderError() const;
    // Why the last WriteHdrFile, WriteExrFile or WriteNativeFile failed (for example "the disk
    // is full"); empty after a write that succeeded.
    std::string LastWriteError() const;
    // The next pass starts from an empty image.
    void ClearRaytracingBuffer();
    // The pass count starts again at 1 with the current image discarded at the next pass.
    void ResetPass();
    // Nonzero when the view holds an image.
    int RaytraceImageExists() const;
    // Last completed pass, elapsed rendering time (ms) and the pass being rendered.
    int Pass() const;
    int Elapsed() const;
    int CurrentPass() const;
    // Rays cast into the current image (since its render was started afresh; continued runs
    // add to it), live while the render runs; 0 without a render. Caller's (UI) thread.
    std::int64_t RaysCastThisImage() const;
    // Luminance histogram of the image as displayed (channel multipliers applied), from the
    // film's linear values, or the denoised image's while that is shown; bins between low and high cd/m^2, or the image's own decades when
    // low is 0. Empty (no counts) without an image. Any thread.
    kycore::LuminanceHistogram LuminanceHistogram(int bins, float low = 0.0f, float high = 0.0f) const;
    // cd/m^2 at the ends of the false-colour display (display mode 2).
    void SetFalseColourRange(float low, float high);
    // The layer names WriteExrFile gives the image's lighting channels and background (UTF-8),
    // made unique when channels share a name; empty without an image.
    std::vector<std::string> ExrLayerNames() const;
    // 1: keep the current exposure (tone operator state) for the following renders; 0: free.
    void LockToneOp(int lock) { m_ToneLocked = lock; }
    int ToneLocked() const { return m_ToneLocked; }
    // Colour of image pixel (x, y), y = 0 the bottom row: out[0..2] red, green, blue (may lie
    // outside 0..1) and out[3] transparency t (alpha = 1 - t). withAlpha 0: t is 0.
    void PixelColor(int x, int y, float out[4], int withAlpha) const;
    // Pixel inspection: colour (4 floats r, g, b, alpha 0..1 as displayed) and value (3 floats:
    // the unscaled radiance). Returns > 0 for a valid pixel. The last two arguments are 0.
    int Pixel(int x, int y, float colour[4], float value[3], int reserved1, int reserved2) const;
    // Draws the current image into a window (a handle carrying a widget); false when nothing
    // was drawn.
    bool DisplayRaytracingInWindow(void* window);
    // Image files of the current image; nonzero on success.
    int WriteHdrFile(const char16_t* path);
    int WriteExrFile(const char16_t* path, int withAlpha);
    int WriteNativeFile(const char16_t* path, CKyNativeImageProgress* pProgress);
    // Reopens a native image written by WriteNativeFile: the film, its tone and channel
    // multipliers and its size (Resolution), so the view can show, re-weight and resume it. Nonzero on success; a damaged
    // or foreign file is refused and the view keeps what it held. Not while rendering.
    int ReadNativeFile(const char16_t* path);

    // ---- Image size ----
    // The size of the image rendered, pixels.
    void Resolution(int& width, int& height) const;
    void SetResolution(int width, int height);
    int ResolutionType() const { return m_ResolutionType; }
    void SetResolutionType(int type) { m_ResolutionType = type; }
    // Pixel budget for kResolutionViewport.
    int TotalPixels() const { return m_TotalPixels; }
    void SetTotalPixels(int pixels) { m_TotalPixels = pixels; }
    // Explicit size for kResolutionPixels.
    void PixelRes(int& width, int& height) const;
    void SetPixelRes(int width, int height);
    // Print size for kResolutionPrint: units, page width/height in those units, pixels per unit.
    int PageUnits() const { return m_PageUnits; }
    void SetPageUnits(int units) { m_PageUnits = units; }
    void PageSize(float& width, float& height) const;
    void SetPageSize(float width, float height);
    int Density() const { return m_Density; }
    void SetDensity(int pixelsPerUnit) { m_Density = pixelsPerUnit; }
    // Width in pixels of a panorama (its height is half of it).
    int PanoramaWidth() const { return m_PanoramaWidth; }
    void SetPanoramaWidth(int pixels) { m_PanoramaWidth = pixels; }

    // ---- Camera ----
    int Projection() const { return m_Projection; }
    void SetProjection(int projection) { m_Projection = projection; }
    void EyePoint(float out[3]) const;
    void SetEyePoint(const float eye[3]);
    // Unit view direction.
    void ViewDirection(float out[3]) const;
    void SetViewDirection(const float direction[3]);
    void UpVector(float out[3]) const;
    void SetUpVector(const float up[3]);
    // Full horizontal angle of view across the image width, radians (perspective).
    float FieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float radians) { m_FieldOfView = radians; }
    // Width of the view in metres (parallel projection).
    float ParallelWidth() const { return m_ParallelWidth; }
    void SetParallelWidth(float meters) { m_ParallelWidth = meters; }
    // Vertical lens shift (perspective): the image's centre lies this far above the view axis on
    // an image plane one metre in front of the eye (the tangent of the angle the picture moves up;
    // negative moves it down). A two-point view keeps the camera level and shifts instead of
    // tilting, so verticals stay vertical. 0 = none.
    float VerticalShift() const { return m_VerticalShift; }
    void SetVerticalShift(float shift) { m_VerticalShift = shift; }
    // Distance from the eye to the point looked at, metres; -1 when unknown.
    float EyeDistance() const { return m_EyeDistance; }
    void SetEyeDistance(float meters) { m_EyeDistance = meters; }
    // Sets a perspective camera: eye point, second vector, up vector and the horizontal field of
    // view (radians). With kCameraDirection (the default) the second vector is the view
    // direction (the material preview's form); with kCameraTarget it is the point looked at
    // (the render farm's animation form), which also sets EyeDistance. The projection becomes
    // kPerspective unless it is kPerspectiveOut. A zero direction or up vector is refused.
    void SetPerspectiveCamera(const float eye[3], const float second[3], const float up[3], float fieldOfView,
                              int secondIs = kCameraDirection);
    // For an eye inside the box [min, max], the (negative) distance along direction to the
    // point where the line through the eye leaves the box behind the eye; the caller moves the
    // eye by that amount (minus a margin) to stand outside the model. For an eye outside the
    // box: the distance to where the line enters the box ahead (positive), or a very large
    // positive value when the line misses the box or the box lies behind.
    static float BackEyepointOutOfModel(const float eye[3], const float direction[3], const float min[3],
                                        const float max[3]);

    // ---- Lens ----
    // Depth-of-field strength 0 (none) ... 10 and focal distance in metres.
    float DepthOfField() const { return m_DepthOfField; }
    void SetDepthOfField(float value) { m_DepthOfField = value; }
    float FocalDistance() const { return m_FocalDistance; }
    void SetFocalDistance(float meters) { m_FocalDistance = meters; }
    // Clipping distances in metres from the eye; a value <= 0 means no clipping.
    float NearClippingPlane() const { return m_NearClip; }
    void SetNearClippingPlane(float meters) { m_NearClip = meters; }
    float FarClippingPlane() const { return m_FarClip; }
    void SetFarClippingPlane(float meters) { m_FarClip = meters; }
    // Render only a region: fractions 0..1 of the image, y from the bottom.
    int UseRegion() const { return m_UseRegion; }
    void SetUseRegion(int on) { m_UseRegion = on; }
    void Region(float& startX, float& stopX, float& startY, float& stopY) const;
    void SetRegion(float startX, float stopX, float startY, float stopY);
    // Varies the sample pattern of the next renders (0, the default, is every render's usual
    // pattern): renders of one view with different seeds add up to a render of their passes.
    unsigned SampleSeed() const { return m_SampleSeed; }
    void SetSampleSeed(unsigned seed) { m_SampleSeed = seed; }

    // ---- Tone and display ----
    // Exposure adjustments of the displayed and saved image: brightness -1 ... 1 (0 neutral),
    // burn (highlight compression) -1 ... 1 (0 neutral), saturation 0 ... 3 (1 neutral).
    float Brightness() const { return m_Brightness; }
    void SetBrightness(float value) { m_Brightness = value; }
    float Burn() const { return m_Burn; }
    void SetBurn(float value) { m_Burn = value; }
    float Saturation() const { return m_Saturation; }
    void SetSaturation(float value) { m_Saturation = value; }
    // Scene-average luminance the tone operator aims at (cd/m2); 0 = measured from the image.
    float WorldAvgLum() const { return m_WorldAvgLum; }
    void SetWorldAvgLum(float luminance) { m_WorldAvgLum = luminance; }
    // Weight of lighting channel i (0 ... 7) and of the background (8) in the image; 1 neutral.
    // Out-of-range channels read 0 and are not written.
    float ChannelMultiplier(int i) const;
    void SetChannelMultiplier(int i, float value);
    static constexpr int kNumChannelMultipliers = 9;
    // Display zoom (1 = one image pixel per screen pixel) and pan offset in image pixels.
    float Magnification() const { return m_Magnification; }
    void SetMagnification(float value) { m_Magnification = value; }
    void Offset(int& ox, int& oy) const;
    void SetOffset(int ox, int oy);
    // 0 normal, 1 show the alpha channel.
    // Display modes: the image, its alpha channel, its luminance in false colour.
    static constexpr int kDisplayImage = 0;
    static constexpr int kDisplayAlpha = 1;
    static constexpr int kDisplayFalseColour = 2;
    int DisplayMode() const { return m_DisplayMode; }
    void SetDisplayMode(int mode) { m_DisplayMode = mode; }
    // 1: the image shown, inspected and written (HDR, EXR, 8-bit) is the denoised one, made at
    // pass ends while there is time, at the last pass and whenever it is asked for while no
    // render runs; the rendered image itself stays as it is (native images keep it). EXR files
    // then hold both (docs/formats.md).
    int Denoise() const { return m_Denoise; }
    void SetDenoise(int on);
    // 1: the image written (files, PixelColor) is the denoised one of the last pass even while
    // the display shows the rendered image (set before a render starts; not copied).
    void SetDenoiseFiles(int on);
    // Makes the denoised image of the image as it is now; call while no render runs or inside
    // Notify at a pass end. Nonzero when there is one.
    int UpdateDenoisedImage();

    // ---- The view's own background ----
    // 1: this view shows its own background instead of the document's visible background.
    int BackgroundOverride() const { return m_BgOverride; }
    void SetBackgroundOverride(int on) { m_BgOverride = on; }
    // kBgColor, kBgImage or kBgHdr; the colour and the picture file.
    int BgType() const { return m_BgType; }
    void SetBgType(int type) { m_BgType = type; }
    void BgColor(float out[3]) const;
    void SetBgColor(const float rgb[3]);
    const std::u16string& BgImage() const { return m_BgImage; }
    void SetBgImage(std::u16string_view file) { m_BgImage = std::u16string(file); }

    // Image-written mark: set by whoever saves the current image, cleared when a new render
    // starts.
    int m_bSaved = 0;

protected:
    // The renderer's state for this view (its session, film and display image); created by
    // StartRaytracing, never shared by copies.
    struct RenderState;
    RenderState* renderState() const { return m_pRender; }

private:
    void copySettings(const CKyView& other);
    void releaseRenderState();
    int startRender(bool resume);
    int keepWriteError(const kycore::Result& result);

    CKyDoc* m_pDoc = nullptr;
    unsigned m_SampleSeed = 0;
    RenderState* m_pRender = nullptr;
    std::string m_WriteError;

    int m_Width = 640;
    int m_Height = 480;
    int m_ResolutionType = kResolutionViewport;
    int m_TotalPixels = 480000;
    int m_PixelWidth = 800;
    int m_PixelHeight = 600;
    int m_PageUnits = kInches;
    float m_PageWidth = 8.0f;
    float m_PageHeight = 6.0f;
    int m_Density = 100;
    int m_PanoramaWidth = 2000;

    int m_Projection = kPerspective;
    float m_Eye[3] = {10.0f, -10.0f, 5.0f};
    float m_Direction[3] = {-0.6396021f, 0.6396021f, -0.4264014f};
    float m_Up[3] = {0.0f, 0.0f, 1.0f};
    float m_FieldOfView = 0.7853982f;
    float m_ParallelWidth = 10.0f;
    float m_EyeDistance = -1.0f;
    float m_VerticalShift = 0.0f;

    float m_DepthOfField = 0.0f;
    float m_FocalDistance = 5.0f;
    float m_NearClip = 0.0f;
    float m_FarClip = 0.0f;
    int m_UseRegion = 0;
    float m_Region[4] = {0.0f, 1.0f, 0.0f, 1.0f};

    float m_Brightness = 0.0f;
    float m_Burn = 0.0f;
    float m_Saturation = 1.0f;
    float m_WorldAvgLum = 0.0f;
    float m_ChannelMultipliers[kNumChannelMultipliers] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    float m_Magnification = 1.0f;
    int m_OffsetX = 0;
    int m_OffsetY = 0;
    int m_DisplayMode = 0;
    int m_Denoise = 0;
    int m_DenoiseFiles = 0;
    int m_ToneLocked = 0;

    int m_BgOverride = 0;
    int m_BgType = kBgColor;
    float m_BgColor[3] = {0.0f, 0.0f, 0.0f};
    std::u16string m_BgImage;
};
