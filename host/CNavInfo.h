// The navigation interface and settings record shared by the host and every WalkAbout and
// production window. Declared here, implemented by the host, called only on the UI thread.
// The host creates one object per WalkAbout request and keeps it alive until that window has
// closed; windows keep the pointer without owning it. The slot order is shared with the host.
#pragma once

#include "ZemTypes.h"

// Only pointers to these two types appear here, so a declaration is enough and their definitions
// need not be included.
class CKyView;
class CNavViewCB;

// One slide of a slide show.
struct CSlideInfo {
    // Holds at most 255 characters, since the terminator takes one of the 256 places. The text
    // lies inside the record, so an array of slides is one block without further allocations.
    ZChar m_View[zem::kNameChars] = {};
};

// One task of a batch job.
struct CTaskInfo {
    // With 2-byte characters and 4-byte integers a task takes 2084 bytes: 512 for each of the two
    // names, 520 for each of the two paths and 20 for the five integers. Both sides step through a
    // task array by this size, so a changed field would shift every task after the first.
    ZChar m_View[zem::kNameChars] = {};
    int m_Passes = 20;
    ZChar m_Note[zem::kNameChars] = {};
    ZChar m_Output[zem::kPathChars] = {};
    int m_OutputType = 1;
    ZChar m_Lighting[zem::kPathChars] = {};
    // An int rather than a bool, because flags that cross the boundary are 32 bits wide.
    int m_bOverride = 0;
    int m_Width = 640;
    int m_Height = 480;
};

class CNavInfo {
public:
    // Values of GetProjection, in the order of the WalkAbout window's list.
    static constexpr int kPerspective = 0;
    static constexpr int kTwoPointPerspective = 1;
    static constexpr int kPanorama = 2;
    // Values of GetMotion.
    static constexpr int kWalkthrough = 0;
    static constexpr int kFlyover = 1;
    // Values of GetDisplayMode.
    static constexpr int kShaded = 0;
    static constexpr int kWireframe = 1;
    // Bits of m_BgFlags: the background picture is shown; it keeps its aspect ratio.
    static constexpr int kBgShown = 1;
    static constexpr int kBgKeepAspect = 2;

    CNavInfo();
    CNavInfo(const CNavInfo& other);
    CNavInfo& operator=(const CNavInfo& other);

    virtual int AttachDisplay(HWND display) = 0;
    // Height divided by width, not the usual reverse: a 640 by 480 display gives 0.75.
    virtual void SetAspect(float heightOverWidth) = 0;
    virtual void RedrawDisplay(HWND display) = 0;
    virtual void WalkForward(float amount) = 0;
    virtual void WalkTurn(float amount) = 0;
    virtual void WalkTilt(float amount) = 0;
    virtual void MoveVertical(float amount) = 0;
    virtual void FlyForward(float amount) = 0;
    virtual void FlyTurn(float amount) = 0;
    virtual void FlyTilt(float amount) = 0;
    virtual void MoveSideways(float amount) = 0;
    // The angle is in radians; 40 degrees is passed as about 0.698.
    virtual void SetFOV(float radians) = 0;
    virtual float GetFOV() = 0;
    virtual float GetVerticalShift() = 0;
    virtual void GetCurrentView() = 0;
    virtual void SetCurrentView() = 0;
    virtual int SetBackground(const ZChar* pPath) = 0;
    virtual void SetBackgroundFrame(int width, int height) = 0;
    virtual void ShowBackground(int bOn) = 0;
    virtual void SetDisplayMode(int mode) = 0;
    virtual int GetDisplayMode() = 0;
    virtual int Render(HWND owner, int passes, int a, int b, int c) = 0;
    virtual int SaveView(const ZChar* pName) = 0;
    virtual int LoadView(const ZChar* pName, int bForOutput) = 0;
    // Names come back through pCallback->Add, not through a return value. The collector finds its
    // window by token, so names for a window that has gone are dropped.
    virtual void ListViews(CNavViewCB* pCallback) = 0;
    virtual void DeleteView(const ZChar* pName) = 0;
    virtual void RenameView(const ZChar* pOld, const ZChar* pNew) = 0;
    virtual void SetOutputSize(int width, int height) = 0;
    virtual void UpdateModel() = 0;
    virtual int GetProjection() = 0;
    virtual void SetProjection(int projection) = 0;
    virtual int GetMotion() = 0;
    virtual void SetMotion(int motion) = 0;
    virtual float GetSpeed() = 0;
    virtual void SetSpeed(float speed) = 0;
    virtual int OpenSlideShow(const ZChar* pName) = 0;
    virtual void SetSlidePosition(float position, int bForFarm) = 0;
    // pSlides points to the first of count consecutive records; the pointer alone does not tell
    // how many there are.
    virtual int SaveSlideShow(const ZChar* pName, const CSlideInfo* pSlides, int count) = 0;
    virtual int ListSlideShows(CNavViewCB* pCallback) = 0;
    // Add is the one operation a CNavViewCB offers, so whatever is reported through this callback
    // arrives as names, one per call.
    virtual int LoadSlideShow(const ZChar* pName, CNavViewCB* pCallback) = 0;
    virtual int GetSlideCount() = 0;
    virtual int GetFramesPerSecond() = 0;
    virtual void SetFramesPerSecond(int fps) = 0;
    virtual float GetTransition() = 0;
    virtual void SetTransition(float seconds) = 0;
    virtual float GetDelay() = 0;
    virtual void SetDelay(float seconds) = 0;
    virtual void SetSlideFolder(const ZChar* pFolder) = 0;
    virtual const ZChar* GetSlideFolder() = 0;
    virtual int GetPassesPerFrame() = 0;
    virtual void SetPassesPerFrame(int passes) = 0;
    virtual int SaveSunStudy(const ZChar* pName) = 0;
    virtual int LoadSunStudy(const ZChar* pName) = 0;
    virtual int ListSunStudies(CNavViewCB* pCallback) = 0;
    virtual int SaveAnimation(const ZChar* pName) = 0;
    virtual int LoadAnimation(const ZChar* pName) = 0;
    virtual int ListAnimations(CNavViewCB* pCallback) = 0;
    virtual int SetPathPosition(float t, float* pEye, float* pTarget) = 0;
    virtual int DescribePaths(ZChar* pCamera, ZChar* pTarget) = 0;
    virtual int PickPath(ZChar* pId) = 0;
    // A slot no window calls; the host implements it as it sees fit.
    virtual int ReservedSlot() = 0;
    virtual int SaveBatchJob(const ZChar* pName, const CTaskInfo* pTasks, int count) = 0;
    // pTasks is a reference to a pointer, so the host can hand back the address of records it
    // holds; the caller supplies no array and, because of the const, only reads them.
    virtual int LoadBatchJob(const ZChar* pName, const CTaskInfo*& pTasks) = 0;
    virtual int ListBatchJobs(CNavViewCB* pCallback) = 0;
    virtual int LoadLightingFile(const ZChar* pPath) = 0;
    virtual int SaveLightingFile(const ZChar* pPath) = 0;
    virtual CKyView* GetImageView() = 0;

    // The settings record, in the order the host expects.
    int m_SlideExposure = 0;
    float m_SlideBrightness = 0.0f;
    float m_SlideBurn = 0.0f;
    float m_SlideSaturation = 1.0f;
    float m_BgScale[2] = {1.0f, 1.0f};
    float m_BgOffset[2] = {0.0f, 0.0f};
    int m_DisplaySize[2] = {0, 0};
    ZChar m_BgImage[zem::kPathChars] = {};
    int m_bBgHdr = 0;
    float m_BgReserved = 1.0f;
    int m_BgFlags = kBgKeepAspect;
    int m_SlideSize[2] = {320, 240};
    int m_bSlideAlpha = 0;
    int m_SlideStartFrame = 1;
    int m_SlideMaxFrame = 99999;
    int m_SunType = 0;
    int m_SunFlags = 1;
    int m_SunDaysPerFrame = 2;
    int m_SunMinutesPerFrame = 5;
    int m_SunMinutes = 720;
    int m_SunDays = 365;
    int m_SunDay = 180;
    int m_SunTime = 420;
    int m_SunStartFrame = 1;
    int m_SunMaxFrame = 99999;
    int m_SunPasses = 5;
    int m_SunSize[2] = {320, 240};
    float m_SunBrightness = 0.0f;
    float m_SunBurn = 0.0f;
    float m_SunSaturation = 1.0f;
    ZChar m_SunFolder[zem::kNameChars] = {};
    int m_AnimFrames = 100;
    int m_AnimPasses = 20;
    int m_AnimFlags = 6;
    ZChar m_CameraPath[zem::kNameChars] = {};
    ZChar m_TargetPath[zem::kNameChars] = {};
    ZChar m_AnimFolder[zem::kNameChars] = {};
    int m_AnimSize[2] = {320, 240};
    int m_AnimStartFrame = 1;
    int m_AnimMaxFrame = 99999;
    float m_AnimBrightness = 0.0f;
    float m_AnimBurn = 0.0f;
    float m_AnimSaturation = 1.0f;
    float m_AnimFOV = 0.6981317400932312f;
    int m_AnimRequest = 0;
    int m_Reserved = 0;
    CKyView* m_pNavView = nullptr;
    // Where a production run is ("Sun Study: frame 12 of 145"); the render window of each of
    // its frames shows it. Empty outside a run.
    ZChar m_RunProgress[zem::kNameChars] = {};

protected:
    // Protected, so a window cannot delete the host's object through a CNavInfo pointer. It is not
    // virtual either; making it virtual would add entries to the slot table that the host shares.
    ~CNavInfo() = default;
};
