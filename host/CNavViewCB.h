// Name collectors: callback objects a window hands to a navigation listing operation so the host
// can push names back into one of that window's lists. UI thread only. m_hForm is a token from
// zem::WindowTokens; a token whose window has gone makes Add do nothing.
#pragma once

#include "ZemTypes.h"

class ZEM_EXPORT CNavViewCB {
public:
    CNavViewCB() = default;
    explicit CNavViewCB(std::uint32_t hForm) : m_hForm(hForm) {}
    CNavViewCB(const CNavViewCB&) = default;
    CNavViewCB& operator=(const CNavViewCB&) = default;
    // Appends a copy of pName to the WalkAbout window's named-view list (its AddView operation).
    virtual void Add(const ZChar* pName);

    std::uint32_t m_hForm = 0;
};

// Each collector below delivers to one list of one kind of window, found by the list's name.
class ZEM_EXPORT CSelectViewCB final : public CNavViewCB {
public:
    using CNavViewCB::CNavViewCB;
    void Add(const ZChar* pName) override;  // "listBox1" of the view selection dialog
};

class ZEM_EXPORT CSelectSlideCB final : public CNavViewCB {
public:
    using CNavViewCB::CNavViewCB;
    void Add(const ZChar* pName) override;  // "listBox1" of the slide-show window
};

class ZEM_EXPORT CGetSlidesCB final : public CNavViewCB {
public:
    using CNavViewCB::CNavViewCB;
    void Add(const ZChar* pName) override;  // "SlideShowList"
};

class ZEM_EXPORT CGetSunStudiesCB final : public CNavViewCB {
public:
    using CNavViewCB::CNavViewCB;
    void Add(const ZChar* pName) override;  // "SunStudyList"
};

class ZEM_EXPORT CGetBatchJobCB final : public CNavViewCB {
public:
    using CNavViewCB::CNavViewCB;
    void Add(const ZChar* pName) override;  // "BatchList"
};

class ZEM_EXPORT CGetAnimationCB final : public CNavViewCB {
public:
    using CNavViewCB::CNavViewCB;
    void Add(const ZChar* pName) override;  // "AnimationList"
};
