// A document view that renders one pass and stops, for the benchmarks of what is done with a
// finished render (saving it, writing production frames). Header-only.
#pragma once

#include <kyobjects/CKyRaytraceNotify.h>
#include <kyobjects/CKyView.h>

#include <chrono>
#include <cstdio>
#include <thread>

class OnePassView : public CKyView {
public:
    using CKyView::CKyView;
    int Notify(CKyRaytraceNotify* pNotify) override {
        return pNotify && pNotify->m_Type == CKyRaytraceNotify::kPassEnd ? 0 : 1;
    }

    // Renders the pass and waits for it; false, after saying why, when no image came of it.
    bool renderPass() {
        if (!StartRaytracing()) {
            std::printf("the render did not start\n");
            return false;
        }
        while (IsRaytracing()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!RaytraceImageExists()) {
            std::printf("no image was rendered\n");
            return false;
        }
        return true;
    }
};
