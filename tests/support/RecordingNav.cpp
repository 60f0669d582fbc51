/*
 * Feeds scripted names to the callback a window passes in. The plain listings share push(), which
 * logs the call, adds the names in order and returns their number, so the window is called back
 * before its own call ends. Loading a show or a batch job follows the same order but answers in
 * its own way.
 */
#include "support/RecordingNav.h"

namespace zem::test {

RecordingNav::RecordingNav() = default;

int RecordingNav::push(const char* name, const std::vector<std::u16string>& names,
                       CNavViewCB* pCallback) {
    log.record({name, describe(static_cast<const void*>(pCallback))});
    // Without a callback the number of names is still returned, so a caller can ask for the count
    // alone.
    if (pCallback)
        for (const std::u16string& n : names) pCallback->Add(n.c_str());
    return static_cast<int>(names.size());
}

void RecordingNav::ListViews(CNavViewCB* pCallback) { push("ListViews", views, pCallback); }
int RecordingNav::ListSlideShows(CNavViewCB* pCallback) { return push("ListSlideShows", slideShows, pCallback); }
int RecordingNav::ListSunStudies(CNavViewCB* pCallback) { return push("ListSunStudies", sunStudies, pCallback); }
int RecordingNav::ListAnimations(CNavViewCB* pCallback) { return push("ListAnimations", animations, pCallback); }
int RecordingNav::ListBatchJobs(CNavViewCB* pCallback) { return push("ListBatchJobs", batchJobs, pCallback); }

int RecordingNav::LoadSlideShow(const ZChar* pName, CNavViewCB* pCallback) {
    log.record({"LoadSlideShow", describe(pName)});
    // The same slides are pushed for any pName, and the scripted return value need not match their
    // number.
    if (pCallback)
        for (const std::u16string& n : slides) pCallback->Add(n.c_str());
    return log.answer("LoadSlideShow");
}

int RecordingNav::LoadBatchJob(const ZChar* pName, const CTaskInfo*& pTasks) {
    log.record({"LoadBatchJob", describe(pName)});
    // Points into batchTasks, so it is valid only until the test changes that vector. An empty job
    // gives null and 0.
    pTasks = batchTasks.empty() ? nullptr : batchTasks.data();
    return static_cast<int>(batchTasks.size());
}

}  // namespace zem::test
