// CKyView: copies, cameras, and what a view without a render reports.
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyRaytraceNotify.h"
#include "kyobjects/CKyView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Returns 0 at the end of a pass where the base class returns 1, so the result alone tells which
// Notify ran.
class CountingView : public CKyView {
public:
    using CKyView::CKyView;
    int Notify(CKyRaytraceNotify* p) override
    {
        ++calls;
        return p->m_Type == CKyRaytraceNotify::kPassEnd ? 0 : 1;
    }
    int calls = 0;
};

}  // namespace

TEST(CKyView, CopiesCarrySettingsAndOverridesWork)
{
    CKyDoc doc;
    CountingView view(&doc);
    view.SetResolution(192, 192);
    view.SetBrightness(0.25f);
    view.SetChannelMultiplier(8, 3.0f);
    view.SetRegion(0.1f, 0.9f, 0.2f, 0.8f);
    view.m_bSaved = 1;
    // The copy is a plain CKyView, so the settings come along but the override does not. The last
    // line relies on this: the same kPassEnd notice gives 1 from the copy.
    CKyView copy(view);
    int w, h;
    copy.Resolution(w, h);
    EXPECT_EQ(w, 192);
    EXPECT_EQ(copy.Brightness(), 0.25f);
    EXPECT_EQ(copy.ChannelMultiplier(8), 3.0f);
    EXPECT_EQ(copy.ChannelMultiplier(9), 0.0f);
    EXPECT_EQ(copy.Doc(), &doc);
    EXPECT_EQ(copy.m_bSaved, 1);
    float x0, x1, y0, y1;
    copy.Region(x0, x1, y0, y1);
    EXPECT_EQ(y1, 0.8f);

    // Calling through a base pointer checks that Notify is dispatched virtually.
    CKyView* base = &view;
    CKyRaytraceNotify n;
    n.m_Type = CKyRaytraceNotify::kProgress;
    EXPECT_EQ(base->Notify(&n), 1);
    n.m_Type = CKyRaytraceNotify::kPassEnd;
    EXPECT_EQ(base->Notify(&n), 0);
    EXPECT_EQ(view.calls, 2);
    EXPECT_EQ(copy.Notify(&n), 1);
}

TEST(CKyView, PerspectiveCameraInBothForms)
{
    CKyDoc doc;
    CKyView view(&doc);
    const float eye[3] = {0, -4, 0};
    const float dir[3] = {0, 2, 0};
    const float up[3] = {0, 0, 3};
    // The field of view is a full angle in radians, twice the arc tangent of the half-width at
    // distance 1: about 0.512 here.
    const float fov = 2.0f * std::atan(0.2617992f);
    view.SetPerspectiveCamera(eye, dir, up, fov);
    float d[3], u[3];
    view.ViewDirection(d);
    view.UpVector(u);
    // The direction of length 2 and the up vector of length 3 come back with length 1.
    EXPECT_FLOAT_EQ(d[1], 1.0f);
    EXPECT_FLOAT_EQ(u[2], 1.0f);
    EXPECT_FLOAT_EQ(view.FieldOfView(), fov);
    EXPECT_EQ(view.Projection(), CKyView::kPerspective);

    const float target[3] = {3, 0, 0};
    // With kCameraTarget the second vector is a point. From (0, -4, 0) to (3, 0, 0) is (3, 4, 0),
    // of length 5, so the direction is (0.6, 0.8, 0).
    view.SetPerspectiveCamera(eye, target, up, 0.5f, CKyView::kCameraTarget);
    view.ViewDirection(d);
    EXPECT_FLOAT_EQ(d[0], 0.6f);
    EXPECT_FLOAT_EQ(d[1], 0.8f);
    EXPECT_FLOAT_EQ(view.EyeDistance(), 5.0f);

    const float zero[3] = {0, 0, 0};
    view.SetPerspectiveCamera(eye, zero, up, 0.9f);
    // The refused call must change nothing: the angle is still 0.5 from the call before, not 0.9.
    EXPECT_FLOAT_EQ(view.FieldOfView(), 0.5f) << "a zero direction is refused";
}

TEST(CKyView, WithoutARenderThereIsNoImage)
{
    CKyDoc doc;
    CKyView view(&doc);
    EXPECT_EQ(view.IsRaytracing(), 0);
    EXPECT_EQ(view.RaytraceImageExists(), 0);
    EXPECT_EQ(view.ResumeRaytracing(), 0);
    // The colour starts at 5 so that the 1 checked below must have been written by PixelColor.
    float c[4] = {5, 5, 5, 5}, v[3];
    EXPECT_EQ(view.Pixel(0, 0, c, v, 0, 0), 0);
    view.PixelColor(0, 0, c, 1);
    EXPECT_EQ(c[3], 1.0f) << "no image: fully transparent";
    EXPECT_FALSE(view.DisplayRaytracingInWindow(nullptr));
    EXPECT_EQ(view.WriteHdrFile(u"/tmp/never.hdr"), 0);
    view.LockToneOp(1);
    EXPECT_EQ(view.ToneLocked(), 1);
}
