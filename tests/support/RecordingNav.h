// The recording navigation host: a CNavInfo that records every call and answers from a script.
// Listing operations push the scripted names into the callback synchronously, as the host does.
#pragma once

#include "support/CallLog.h"

#include "host/CNavInfo.h"
#include "host/CNavViewCB.h"

#include <string>
#include <vector>

namespace zem::test {

// Every override logs its name and described arguments first. Listings and a few getters answer
// from the fields below, other values come from log.answer() or log.answerReal() under the
// method's own name. Setters, saves and deletes are only logged, so a value set by the window is
// not what the matching getter returns; a test that needs this must change the field or the script
// itself.
class RecordingNav : public CNavInfo {
public:
    RecordingNav();

    CallLog log;

    // slides holds the names LoadSlideShow pushes, while slideShows holds the shows themselves.
    // The two are not connected, so loading any show gives the same slides.
    std::vector<std::u16string> views, slideShows, slides, sunStudies, animations, batchJobs;
    // Must stay unchanged while a window uses the pointer it got, since the entries are not
    // copied.
    std::vector<CTaskInfo> batchTasks;  // what LoadBatchJob hands back
    // In radians, as in SetFOV: 0.8 is about 45.8 degrees.
    float fov = 0.8f;
    std::u16string slideFolder;
    // Borrowed, and null until the test sets it; the test keeps the view alive.
    CKyView* imageView = nullptr;

    float GetFOV() override { log.record({"GetFOV"}); return fov; }
    // The pointer belongs to slideFolder and is good until that string changes. With no folder set
    // the result is an empty string, not null.
    const ZChar* GetSlideFolder() override { log.record({"GetSlideFolder"}); return slideFolder.c_str(); }
    CKyView* GetImageView() override { log.record({"GetImageView"}); return imageView; }
    // pTasks is overwritten on each call, with null when there are no tasks, so the caller's old
    // pointer is lost.
    int LoadBatchJob(const ZChar* pName, const CTaskInfo*& pTasks) override;
    void ListViews(CNavViewCB* pCallback) override;
    int ListSlideShows(CNavViewCB* pCallback) override;
    // The only method that pushes slides; OpenSlideShow just logs and answers.
    int LoadSlideShow(const ZChar* pName, CNavViewCB* pCallback) override;
    int ListSunStudies(CNavViewCB* pCallback) override;
    int ListAnimations(CNavViewCB* pCallback) override;
    int ListBatchJobs(CNavViewCB* pCallback) override;

    // The display is neither kept nor drawn on.
    int AttachDisplay(HWND display) override { log.record({"AttachDisplay", describe(display)}); return log.answer("AttachDisplay"); }
    // Height divided by width, so an 800 by 600 display is expected as 0.75 and not 1.33.
    void SetAspect(float heightOverWidth) override { log.record({"SetAspect", describe(heightOverWidth)}); }
    void RedrawDisplay(HWND display) override { log.record({"RedrawDisplay", describe(display)}); }
    // No camera moves here: the amounts of this and the following moves are logged one call at a
    // time and not added up.
    void WalkForward(float amount) override { log.record({"WalkForward", describe(amount)}); }
    void WalkTurn(float amount) override { log.record({"WalkTurn", describe(amount)}); }
    void WalkTilt(float amount) override { log.record({"WalkTilt", describe(amount)}); }
    void MoveVertical(float amount) override { log.record({"MoveVertical", describe(amount)}); }
    void FlyForward(float amount) override { log.record({"FlyForward", describe(amount)}); }
    void FlyTurn(float amount) override { log.record({"FlyTurn", describe(amount)}); }
    void FlyTilt(float amount) override { log.record({"FlyTilt", describe(amount)}); }
    void MoveSideways(float amount) override { log.record({"MoveSideways", describe(amount)}); }
    // Leaves fov as it is: after SetFOV(1.2f), GetFOV still returns 0.8 unless the test changes
    // the field.
    void SetFOV(float radians) override { log.record({"SetFOV", describe(radians)}); }
    // The scripted number is narrowed to float, so 0.1 arrives as 0.1f; compare with that or with
    // a tolerance.
    float GetVerticalShift() override { log.record({"GetVerticalShift"}); return static_cast<float>(log.answerReal("GetVerticalShift")); }
    // Has no result and changes no field, so values the window reads afterwards come from the
    // script as before.
    void GetCurrentView() override { log.record({"GetCurrentView"}); }
    void SetCurrentView() override { log.record({"SetCurrentView"}); }
    // The image is not opened, so the path need not exist and the answer alone decides between
    // success and failure.
    int SetBackground(const ZChar* pPath) override { log.record({"SetBackground", describe(pPath)}); return log.answer("SetBackground"); }
    void SetBackgroundFrame(int width, int height) override { log.record({"SetBackgroundFrame", describe(width), describe(height)}); }
    void ShowBackground(int bOn) override { log.record({"ShowBackground", describe(bOn)}); }
    void SetDisplayMode(int mode) override { log.record({"SetDisplayMode", describe(mode)}); }
    int GetDisplayMode() override { log.record({"GetDisplayMode"}); return log.answer("GetDisplayMode"); }
    // Returns at once and draws nothing on owner; the scripted answer is the whole outcome.
    int Render(HWND owner, int passes, int a, int b, int c) override { log.record({"Render", describe(owner), describe(passes), describe(a), describe(b), describe(c)}); return log.answer("Render"); }
    // Does not add pName to views, so a window that lists again after saving sees the old names.
    int SaveView(const ZChar* pName) override { log.record({"SaveView", describe(pName)}); return log.answer("SaveView"); }
    // pName is not looked up in views; an unknown name succeeds or fails just as the script says.
    int LoadView(const ZChar* pName, int bForOutput) override { log.record({"LoadView", describe(pName), describe(bForOutput)}); return log.answer("LoadView"); }
    // The name stays in views. To test a refreshed list, remove it there before the window calls
    // ListViews again.
    void DeleteView(const ZChar* pName) override { log.record({"DeleteView", describe(pName)}); }
    // Both names are logged, old first, and views keeps the old one.
    void RenameView(const ZChar* pOld, const ZChar* pNew) override { log.record({"RenameView", describe(pOld), describe(pNew)}); }
    void SetOutputSize(int width, int height) override { log.record({"SetOutputSize", describe(width), describe(height)}); }
    void UpdateModel() override { log.record({"UpdateModel"}); }
    int GetProjection() override { log.record({"GetProjection"}); return log.answer("GetProjection"); }
    void SetProjection(int projection) override { log.record({"SetProjection", describe(projection)}); }
    int GetMotion() override { log.record({"GetMotion"}); return log.answer("GetMotion"); }
    void SetMotion(int motion) override { log.record({"SetMotion", describe(motion)}); }
    // Real-valued getters use answerReal(), integer ones answer(); a test must script the kind the
    // method reads.
    float GetSpeed() override { log.record({"GetSpeed"}); return static_cast<float>(log.answerReal("GetSpeed")); }
    void SetSpeed(float speed) override { log.record({"SetSpeed", describe(speed)}); }
    int OpenSlideShow(const ZChar* pName) override { log.record({"OpenSlideShow", describe(pName)}); return log.answer("OpenSlideShow"); }
    void SetSlidePosition(float position, int bForFarm) override { log.record({"SetSlidePosition", describe(position), describe(bForFarm)}); }
    // describe() gets pSlides without the count, so the count is logged separately. Nothing is
    // stored for a later LoadSlideShow.
    int SaveSlideShow(const ZChar* pName, const CSlideInfo* pSlides, int count) override { log.record({"SaveSlideShow", describe(pName), describe(pSlides), describe(count)}); return log.answer("SaveSlideShow"); }
    // Scripted apart from slides: three names there do not make this answer 3.
    int GetSlideCount() override { log.record({"GetSlideCount"}); return log.answer("GetSlideCount"); }
    int GetFramesPerSecond() override { log.record({"GetFramesPerSecond"}); return log.answer("GetFramesPerSecond"); }
    void SetFramesPerSecond(int fps) override { log.record({"SetFramesPerSecond", describe(fps)}); }
    float GetTransition() override { log.record({"GetTransition"}); return static_cast<float>(log.answerReal("GetTransition")); }
    void SetTransition(float seconds) override { log.record({"SetTransition", describe(seconds)}); }
    float GetDelay() override { log.record({"GetDelay"}); return static_cast<float>(log.answerReal("GetDelay")); }
    void SetDelay(float seconds) override { log.record({"SetDelay", describe(seconds)}); }
    // Only logged; GetSlideFolder goes on returning the scripted slideFolder.
    void SetSlideFolder(const ZChar* pFolder) override { log.record({"SetSlideFolder", describe(pFolder)}); }
    int GetPassesPerFrame() override { log.record({"GetPassesPerFrame"}); return log.answer("GetPassesPerFrame"); }
    void SetPassesPerFrame(int passes) override { log.record({"SetPassesPerFrame", describe(passes)}); }
    // sunStudies is not extended, so a saved study is missing from the next listing unless the
    // test adds it. SaveAnimation treats animations the same way.
    int SaveSunStudy(const ZChar* pName) override { log.record({"SaveSunStudy", describe(pName)}); return log.answer("SaveSunStudy"); }
    int LoadSunStudy(const ZChar* pName) override { log.record({"LoadSunStudy", describe(pName)}); return log.answer("LoadSunStudy"); }
    int SaveAnimation(const ZChar* pName) override { log.record({"SaveAnimation", describe(pName)}); return log.answer("SaveAnimation"); }
    int LoadAnimation(const ZChar* pName) override { log.record({"LoadAnimation", describe(pName)}); return log.answer("LoadAnimation"); }
    // Writes to neither pEye nor pTarget. After a nonzero answer the caller reads the coordinates
    // it had there, so they must be initialized.
    int SetPathPosition(float t, float* pEye, float* pTarget) override { log.record({"SetPathPosition", describe(t), describe(pEye), describe(pTarget)}); return log.answer("SetPathPosition"); }
    // Both buffers keep their old contents, so the caller should have them terminated before the
    // call.
    int DescribePaths(ZChar* pCamera, ZChar* pTarget) override { log.record({"DescribePaths", describe(pCamera), describe(pTarget)}); return log.answer("DescribePaths"); }
    int PickPath(ZChar* pId) override { log.record({"PickPath", describe(pId)}); return log.answer("PickPath"); }
    // Logged like the rest, so an unexpected call to it can be seen by a test.
    int ReservedSlot() override { log.record({"ReservedSlot"}); return log.answer("ReservedSlot"); }
    // Does not fill batchTasks; LoadBatchJob keeps handing back the tasks the test scripted.
    int SaveBatchJob(const ZChar* pName, const CTaskInfo* pTasks, int count) override { log.record({"SaveBatchJob", describe(pName), describe(pTasks), describe(count)}); return log.answer("SaveBatchJob"); }
    int LoadLightingFile(const ZChar* pPath) override { log.record({"LoadLightingFile", describe(pPath)}); return log.answer("LoadLightingFile"); }
    int SaveLightingFile(const ZChar* pPath) override { log.record({"SaveLightingFile", describe(pPath)}); return log.answer("SaveLightingFile"); }
private:
    // name becomes the first field of the log entry, so it must be the method name that tests look
    // for.
    int push(const char* name, const std::vector<std::u16string>& names, CNavViewCB* pCallback);
};

}  // namespace zem::test
