// Receiver of progress while CKyView::WriteNativeFile writes a native image. Implemented by
// the caller; called on the thread that writes.
#pragma once

#include "KyVersion.h"

class KY_EXPORT CKyNativeImageProgress {
public:
    // Values of Action.
    static constexpr int kStarted = 1;
    static constexpr int kProgress = 2;  // Complete: 0 ... 1
    static constexpr int kFinished = 3;
    static constexpr int kFailed = 4;

    virtual ~CKyNativeImageProgress();
    // Returns nonzero to go on, 0 to cancel the write (the previous file is then kept).
    virtual int Update(int Action, float Complete) = 0;
};
