// The window holders the host keeps: CGenericFormPtr (any window), CControlPanelPtr (the
// control panel) and CRaytraceFormPtr (a render window). UI thread only. A holder is a strong
// reference: the window object stays alive while a holder refers to it, but destroying a holder
// never closes the window. Copies refer to the same window.
#pragma once

#include "ZemTypes.h"

#include <memory>

class QWidget;
class ControlPanelForm;

namespace zem {
class FormHandle;
}

class ZEM_EXPORT CGenericFormPtr {
public:
    CGenericFormPtr() = default;
    explicit CGenericFormPtr(QWidget* window);
    CGenericFormPtr(const CGenericFormPtr& other) = default;
    CGenericFormPtr& operator=(const CGenericFormPtr& other) = default;
    ~CGenericFormPtr();

    // The window, or null when empty or when the window has been destroyed.
    QWidget* window() const;
    void reset(QWidget* window = nullptr);
    bool isEmpty() const { return window() == nullptr; }

private:
    std::shared_ptr<zem::FormHandle> m_hForm;
};

class ZEM_EXPORT CControlPanelPtr : public CGenericFormPtr {
public:
    using CGenericFormPtr::CGenericFormPtr;
    ControlPanelForm* form() const;
};

class ZEM_EXPORT CRaytraceFormPtr : public CGenericFormPtr {
public:
    using CGenericFormPtr::CGenericFormPtr;
};
