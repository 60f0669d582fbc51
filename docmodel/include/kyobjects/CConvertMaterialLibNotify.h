// The receiver of a legacy material library conversion's reports (CKyToolkit::
// ConvertOldMaterialLib), implemented by the windows. Called on the converting thread.
#pragma once

#include "KyVersion.h"

class KY_EXPORT CConvertMaterialLibNotify {
public:
    enum Action { kStart = 0, kProgress = 1, kFinished = 2 };

    // Action kStart: m_nTotal steps follow; kProgress: m_nCompleted steps are done; kFinished:
    // the conversion has ended. Nonzero goes on, 0 stops (ignored for kFinished).
    virtual int Notify(int Action, int m_nCompleted, int m_nTotal) = 0;

protected:
    ~CConvertMaterialLibNotify() = default;
};
