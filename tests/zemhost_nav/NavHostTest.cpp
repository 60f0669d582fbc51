// The host's navigation object against a drawing: which way each movement takes the camera, the
// two-point perspective shift, named views, slide positions, batch jobs and camera paths.
#include "WindowFixture.h"

#include "NavHost.h"

#include "host/CNavViewCB.h"
#include "render/RaytraceForm.h"

#include <kyobjects/CKyDoc.h>

#include <kyobjects/CKyView.h>

#include <QWidget>

#include <cmath>

using namespace zemhost_test;

namespace {

// Collects the names a listing operation reports.
class Names : public CNavViewCB {
public:
    // Add appends here and nothing empties the list, so a test that lists twice with the same
    // object has to clear it in between.
    QStringList names;
    void Add(const ZChar* pName) override { names << QString::fromUtf16(pName); }
};

const ZChar* z(const char16_t* text) { return text; }

// Runs each test on a NavHost bound to the fixture's window, with the two boxes open and a plain
// 320 by 240 widget standing in for the WalkAbout's picture. Tests steer the camera through nav or
// through its m_pNavView and read it back with eye() and direction().
class NavHostTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        openBoxes();
        // Comes after openBoxes(), so the navigation object is built on a window that already has
        // its drawing.
        nav = std::make_unique<NavHost>(window.get());
        display = std::make_unique<QWidget>();
        display->resize(320, 240);
        ASSERT_EQ(nav->AttachDisplay(display.get()), 1);
    }
    void TearDown() override {
        // The reverse of SetUp: nav was handed plain pointers to the window and the display, so it
        // goes before either of them.
        nav.reset();
        display.reset();
        WindowTest::TearDown();
    }
    // The view fills a caller's float[3] in metres, while steps, paths and box sizes are in
    // drawing units. Comparisons therefore multiply the drawing values by metersPerUnit().
    Vec3 eye() const {
        float e[3];
        nav->m_pNavView->EyePoint(e);
        return {e[0], e[1], e[2]};
    }
    Vec3 direction() const {
        float d[3];
        nav->m_pNavView->ViewDirection(d);
        return {d[0], d[1], d[2]};
    }
    // Looks level along +Y from a known point.
    void placeCamera() {
        // With the view along +Y, right is +X and up is +Z, so every expected movement in the
        // tests below falls on a single axis.
        const float e[3] = {1.0f, -6.0f, 1.5f};
        const float d[3] = {0.0f, 1.0f, 0.0f};
        nav->m_pNavView->SetEyePoint(e);
        nav->m_pNavView->SetViewDirection(d);
    }

    std::unique_ptr<NavHost> nav;
    std::unique_ptr<QWidget> display;
};

}  // namespace

TEST_F(NavHostTest, EachMovementTakesTheCameraItsWay) {
    // stepUnits() is in drawing units and the eye is in metres, so the step is converted once
    // here.
    const float step = nav->stepUnits() * float(window->drawing().metersPerUnit());
    struct Case {
        const char* what;
        // A pointer to member lets one loop drive every movement; all of them take a single float
        // amount.
        void (NavHost::*op)(float);
        float amount;
        Vec3 eyeMove;     // expected eye movement in steps
        int turn;         // +1 the view turns left (counter-clockwise from above), -1 right
        int tilt;         // +1 the view looks further up, -1 down
    } cases[] = {
        {"walk forward", &NavHost::WalkForward, 1.0f, {0, 1, 0}, 0, 0},
        {"walk back", &NavHost::WalkForward, -2.0f, {0, -2, 0}, 0, 0},
        {"walk turn positive turns left", &NavHost::WalkTurn, 1.0f, {}, +1, 0},
        {"walk tilt positive looks up", &NavHost::WalkTilt, 1.0f, {}, 0, +1},
        {"raise", &NavHost::MoveVertical, 1.0f, {0, 0, 1}, 0, 0},
        {"lower", &NavHost::MoveVertical, -0.5f, {0, 0, -0.5f}, 0, 0},
        {"fly forward", &NavHost::FlyForward, 1.0f, {0, 1, 0}, 0, 0},
        {"fly turn positive turns right", &NavHost::FlyTurn, 1.0f, {}, -1, 0},
        {"fly tilt positive looks down", &NavHost::FlyTilt, 1.0f, {}, 0, -1},
        {"sideways positive moves right", &NavHost::MoveSideways, 1.0f, {1, 0, 0}, 0, 0},
    };
    // The camera is put back before each case, so no movement builds on the one before it.
    for (const Case& c : cases) {
        placeCamera();
        const Vec3 e0 = eye(), d0 = direction();
        (nav.get()->*c.op)(c.amount);
        // Dividing by the step turns metres into steps: walking by -2 must give y = -2 whatever
        // the drawing's unit is.
        const Vec3 moved = (eye() - e0) / step;
        EXPECT_NEAR(moved.x, c.eyeMove.x, 1e-3) << c.what;
        EXPECT_NEAR(moved.y, c.eyeMove.y, 1e-3) << c.what;
        EXPECT_NEAR(moved.z, c.eyeMove.z, 1e-3) << c.what;
        const Vec3 d1 = direction();
        // Seen from above, the z of the cross product gives the side of the turn. From d0 = (0, 1,
        // 0) it equals -d1.x, so a turn to the left, towards -X, is positive. Values within 1e-4
        // count as no turn, which absorbs rounding.
        const float turned = cross(d0, d1).z;
        EXPECT_EQ(turned > 1e-4f ? 1 : (turned < -1e-4f ? -1 : 0), c.turn) << c.what;
        const float tilted = d1.z - d0.z;
        EXPECT_EQ(tilted > 1e-4f ? 1 : (tilted < -1e-4f ? -1 : 0), c.tilt) << c.what;
    }
}

// Tilts the camera and takes one step of each kind. Walking must keep the eye's height, while
// flying must climb by the vertical part of the view direction.
TEST_F(NavHostTest, FlyingFollowsTheViewWhileWalkingStaysLevel) {
    placeCamera();
    nav->WalkTilt(10.0f);  // look up by some degrees
    const Vec3 d = direction();
    // Ten tilt steps are 20 degrees, and sin 20 is about 0.34. The check makes sure there is
    // enough tilt to tell the two movements apart.
    ASSERT_GT(d.z, 0.2f);
    const float step = nav->stepUnits() * float(window->drawing().metersPerUnit());
    Vec3 e0 = eye();
    nav->WalkForward(1.0f);
    EXPECT_NEAR(eye().z, e0.z, 1e-5f);
    // The start is read again because the walk has already moved the eye.
    e0 = eye();
    nav->FlyForward(1.0f);
    EXPECT_NEAR(eye().z - e0.z, d.z * step, 1e-4f);
}

// Switches between the projections with a tilted camera and follows the tilt as it turns into a
// picture shift and back.
TEST_F(NavHostTest, TwoPointPerspectiveKeepsTheCameraLevelAndShiftsThePicture) {
    placeCamera();
    nav->WalkTilt(5.0f);
    // The direction has length 1, so its z is the sine of the pitch. It is read before the switch,
    // because the switch levels the camera. Five steps are 10 degrees, for a shift of about 0.176.
    const float pitch = std::asin(direction().z);
    nav->SetProjection(1);
    EXPECT_NEAR(direction().z, 0.0f, 1e-5f) << "the camera becomes level";
    EXPECT_NEAR(nav->GetVerticalShift(), std::tan(pitch), 1e-4f) << "its tilt becomes the shift";
    // In this projection a tilt changes the shift and leaves the direction level. Ten steps down
    // outweigh the five up, so the shift ends below zero.
    nav->WalkTilt(-10.0f);
    EXPECT_NEAR(direction().z, 0.0f, 1e-5f);
    EXPECT_LT(nav->GetVerticalShift(), 0.0f);
    nav->SetProjection(0);
    EXPECT_EQ(nav->GetVerticalShift(), 0.0f) << "no shift outside two-point perspective";
    EXPECT_LT(direction().z, 0.0f) << "the shift becomes a tilt again";
    nav->SetProjection(2);
    EXPECT_EQ(nav->m_pNavView->Projection(), CKyView::kPanorama);
}

// Renders a small frame and compares it pixel by pixel with the same frame inside a larger
// preview, then checks that a vertical edge of the box stays in one column.
TEST_F(NavHostTest, ATwoPointRenderKeepsVerticalsVerticalAndIsFramedAsThePreview) {
    struct Case {
        const char* what;
        Vec3 eye;
        float tilt;  // walk tilt: 10 is 20 degrees up
    } cases[] = {
        {"low in front of the boxes, looking up", {2.0f, -3.0f, 0.3f}, 10.0f},
        {"above them, looking down", {2.0f, -3.0f, 2.5f}, -10.0f},
    };
    // The render is 64 by 48 pixels, and each of its pixels matches a block of 4 by 4 display
    // pixels.
    const int w = 64, h = 48, k = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float e[3] = {c.eye.x, c.eye.y, c.eye.z};
        const float d[3] = {0.0f, 1.0f, 0.0f};
        // The second case starts with the first one's two-point shift still set. Going back to
        // projection 0 clears it, so that the shift measured below comes from this case's tilt
        // alone.
        nav->SetProjection(0);
        nav->m_pNavView->SetEyePoint(e);
        nav->m_pNavView->SetViewDirection(d);
        nav->SetProjection(1);
        nav->WalkTilt(c.tilt);
        const float shift = nav->GetVerticalShift();
        // One tilt step is two degrees, so 10 steps give tan 20 degrees, about 0.364, and -10
        // steps give the same with a minus sign.
        ASSERT_NEAR(shift, std::tan(c.tilt * 2.0f * 3.1415927f / 180.0f), 1e-3f);
        ASSERT_EQ(nav->m_pNavView->VerticalShift(), shift) << "the view renders the shift";

        nav->m_pNavView->SetResolutionType(CKyView::kResolutionPixels);
        nav->m_pNavView->SetPixelRes(w, h);
        // Here 2 stands for a frame that is finished on return; the interactive render further
        // down returns 1 instead.
        ASSERT_EQ(nav->Render(nullptr, 1, 1, 0, 0), 2);
        const CKyView* image = nav->GetImageView();
        ASSERT_TRUE(image);
        // PixelColor counts rows from the bottom and the preview from the top, hence h - 1 - row.
        // A fourth value below 0.5 is taken as a pixel where an object was hit.
        auto covered = [&](int x, int row) {  // row 0 at the top
            float px[4];
            image->PixelColor(x, h - 1 - row, px, 1);
            return px[3] < 0.5f;
        };

        // The display as the WalkAbout window sizes it: taller by |shift| / tan(fov / 2) of its
        // width, the final frame at its top for a positive shift and at its bottom otherwise (the
        // band outside it shows what the shift leaves out).
        const float t = std::tan(nav->GetFOV() / 2.0f);
        // Were t 0.5 with a shift of 0.364, the height would be 256 * (0.75 + 0.728), rounded to
        // 378. The frame takes 192 of those rows, so it starts at row 0 for a positive shift and
        // at row 186 for a negative one.
        const int displayH = int(std::lround(k * w * (float(h) / float(w) + std::fabs(shift) / t)));
        const int frameTop = shift > 0.0f ? 0 : displayH - k * h;
        display->resize(k * w, displayH);
        nav->RedrawDisplay(display.get());
        int mismatched = 0, seen = 0;
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) {
                // Tests the middle of the pixel's block: x = 10 looks at display column 42.
                // Sampling at the block's corner would shift the comparison by half a render
                // pixel.
                const bool inPreview = nav->previewObjectAt(x * k + k / 2, frameTop + row * k + k / 2) != 0;
                seen += inPreview ? 1 : 0;
                mismatched += inPreview != covered(x, row) ? 1 : 0;
            }
        // These bounds give the comparison its meaning: two empty or two completely filled
        // pictures would agree without showing any framing. Of 3072 pixels, more than 384 and
        // fewer than 2688 must be covered.
        EXPECT_GT(seen, w * h / 8) << "the boxes fill part of the frame";
        EXPECT_LT(seen, w * h * 7 / 8);
        // Up to 76 of the 3072 pixels may differ, which leaves room for outlines that the two
        // renderers round differently.
        EXPECT_LE(mismatched, w * h / 40) << "the render shows what the preview's frame shows";

        // The tall box's front right edge (x = 3, y = 0) stands vertical: one column in every
        // row of the lower half of the box's extent (above it a view from above sees the box's top).
        std::vector<int> edges;
        // Walks each row from the right and keeps the first covered column, stopping at the middle
        // of the picture. Rows with nothing there add no entry, so an index into edges is not a
        // picture row.
        for (int row = 0; row < h; ++row)
            for (int x = w - 1; x > w / 2; --x)
                if (covered(x, row)) {
                    edges.push_back(x);
                    break;
                }
        ASSERT_GT(int(edges.size()), h / 3);
        // Rows were gathered from the top down, so the second half of the list is the lower part
        // of the box. An edge that leaned would drift by more than the one column allowed.
        for (size_t i = edges.size() / 2; i < edges.size(); ++i)
            EXPECT_NEAR(edges[i], edges.back(), 1) << "row " << i;
    }
}

// Compares the panorama preview with the render for several view directions and clipping
// distances, including boxes split over the left and right ends of the picture.
TEST_F(NavHostTest, ThePanoramaPreviewShowsEveryDirectionWhereTheRenderShowsIt) {
    const int w = 96, h = 48, k = 3;
    nav->SetProjection(2);
    nav->m_pNavView->SetResolutionType(CKyView::kResolutionPixels);
    nav->m_pNavView->SetPixelRes(w, h);
    display->resize(k * w, k * h);  // the window shows a panorama twice as wide as high
    // Clipping distances in drawing units; the panorama clips by the distance from the eye.
    struct Case {
        const char* what;
        // The eye is 1.2 units in front of the plane y = 0, where the tall box has its front. A
        // near distance of 2.5 thus removes the closest faces, and a far distance of 1.6 still
        // reaches some of them.
        Vec3 eye, direction;
        float nearUnits, farUnits;
    } cases[] = {
        {"the boxes ahead", {1.5f, -1.2f, 0.7f}, {0.0f, 1.0f, 0.0f}, 0.0f, 0.0f},
        {"the boxes behind, across the seam", {1.5f, -1.2f, 0.7f}, {0.3f, -1.0f, 0.0f}, 0.0f, 0.0f},
        {"looking up and to the side", {1.5f, -1.2f, 0.7f}, {1.0f, 0.2f, 0.8f}, 0.0f, 0.0f},
        {"the near sphere cuts the nearest faces away", {1.5f, -1.2f, 0.7f}, {0.0f, 1.0f, 0.0f}, 2.5f, 0.0f},
        {"the far sphere keeps only what is near", {1.5f, -1.2f, 0.7f}, {0.0f, 1.0f, 0.0f}, 0.0f, 1.6f},
    };
    const float m = float(window->drawing().metersPerUnit());
    for (const Case& c : cases) {
        const float e[3] = {c.eye.x, c.eye.y, c.eye.z};
        const float d[3] = {c.direction.x, c.direction.y, c.direction.z};
        nav->m_pNavView->SetEyePoint(e);
        nav->m_pNavView->SetViewDirection(d);
        // The view takes metres. A distance of 0 leaves that side unclipped, which also undoes
        // what an earlier case set.
        nav->m_pNavView->SetNearClippingPlane(c.nearUnits * m);
        nav->m_pNavView->SetFarClippingPlane(c.farUnits * m);
        nav->RedrawDisplay(display.get());
        ASSERT_EQ(nav->Render(nullptr, 1, 1, 0, 0), 2) << c.what;
        const CKyView* image = nav->GetImageView();
        ASSERT_TRUE(image);
        int rw = 0, rh = 0;
        // Asks for the size of the rendered image itself, since the loops below index it by w and
        // h.
        image->Resolution(rw, rh);
        ASSERT_EQ(rw, w);
        ASSERT_EQ(rh, h);
        int mismatched = 0, seen = 0;
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) {
                float px[4];
                image->PixelColor(x, h - 1 - row, px, 1);
                const bool inRender = px[3] < 0.5f;
                const bool inPreview = nav->previewObjectAt(x * k + k / 2, row * k + k / 2) != 0;
                seen += inPreview ? 1 : 0;
                mismatched += inPreview != inRender ? 1 : 0;
            }
        const bool clipped = c.nearUnits > 0.0f || c.farUnits > 0.0f;
        // Clipping leaves less of the boxes to see, so the minimum drops from more than 230 of the
        // 4608 pixels to more than 57.
        EXPECT_GT(seen, clipped ? w * h / 80 : w * h / 20) << c.what;
        EXPECT_LE(mismatched, w * h / 50) << c.what << ": the preview shows the boxes where the render does";
    }
}

// Saves two views with different cameras, sizes and background flags, so that loading the first
// has something to restore in each of them.
TEST_F(NavHostTest, NamedViewsRestoreWhatWasSavedAndListSorted) {
    placeCamera();
    nav->m_pNavView->SetPixelRes(640, 360);
    nav->m_BgFlags = 3;
    ASSERT_EQ(nav->SaveView(u"Zeta"), 1);
    const Vec3 saved = eye();
    nav->WalkForward(3.0f);
    nav->m_pNavView->SetPixelRes(100, 100);
    nav->m_BgFlags = 0;
    ASSERT_EQ(nav->SaveView(u"alpha"), 1);
    EXPECT_EQ(nav->SaveView(u""), 0) << "a view needs a name";

    ASSERT_EQ(nav->LoadView(u"Zeta", 0), 1);
    EXPECT_EQ(eye(), saved);
    int w = 0, h = 0;
    nav->m_pNavView->PixelRes(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    EXPECT_EQ(nav->m_BgFlags, 3) << "the background members come back with the view";

    const Vec3 before = eye();
    // An unknown name is reported with 0, and the camera has to stay where it was.
    EXPECT_EQ(nav->LoadView(u"missing", 0), 0);
    EXPECT_EQ(eye(), before) << "a failed load changes nothing";

    Names names;
    nav->ListViews(&names);
    // The order goes by character code, where capitals come before small letters, so "Zeta"
    // precedes "alpha".
    EXPECT_EQ(names.names, (QStringList{"Zeta", "alpha"}));
    nav->RenameView(z(u"alpha"), z(u"Beta"));
    nav->DeleteView(z(u"Zeta"));
    names.names.clear();
    nav->ListViews(&names);
    EXPECT_EQ(names.names, (QStringList{"Beta"}));
}

// With 1 as its second argument, LoadView gives the view the size from SetOutputSize. With 0, as
// in the test above, the view keeps the size it was saved with.
TEST_F(NavHostTest, OutputSizeAppliesToTheViewLoadedForOutput) {
    ASSERT_EQ(nav->SaveView(u"__LAST__"), 1);
    nav->SetOutputSize(1234, 567);
    ASSERT_EQ(nav->LoadView(u"__LAST__", 1), 1);
    int w = 0, h = 0;
    nav->m_pNavView->Resolution(w, h);
    EXPECT_EQ(w, 1234);
    EXPECT_EQ(h, 567);
}

TEST_F(NavHostTest, SlidePositionsMoveBetweenTheViewsOfTheOpenShow) {
    placeCamera();
    ASSERT_EQ(nav->SaveView(u"A"), 1);
    const Vec3 a = eye();
    nav->WalkForward(4.0f);
    ASSERT_EQ(nav->SaveView(u"B"), 1);
    const Vec3 b = eye();
    CSlideInfo slides[2];
    // copy() writes no terminator, so this relies on the rest of m_View being zero in a new
    // CSlideInfo.
    std::u16string(u"A").copy(slides[0].m_View, 1);
    std::u16string(u"B").copy(slides[1].m_View, 1);
    nav->SetFramesPerSecond(12);
    ASSERT_EQ(nav->SaveSlideShow(u"Tour", slides, 2), 1);
    ASSERT_EQ(nav->SaveSlideShow(u"Empty", slides, 0), 1);

    // Moves the rate away from the stored 12, so that reading 12 after the opening proves it came
    // from the show.
    nav->SetFramesPerSecond(30);
    ASSERT_EQ(nav->OpenSlideShow(u"Tour"), 1);
    EXPECT_EQ(nav->GetSlideCount(), 2);
    EXPECT_EQ(nav->GetFramesPerSecond(), 12);
    // Positions count slides, so two slides span 0 to 1. Position 0.5 lies two of the four steps
    // from A, 7 is held at B and -1 at A.
    const struct {
        float position;
        float fraction;  // of the way from A to B
    } cases[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {7.0f, 1.0f}, {-1.0f, 0.0f}};
    for (const auto& c : cases) {
        nav->SetSlidePosition(c.position, 0);
        const Vec3 expected = a + (b - a) * c.fraction;
        EXPECT_NEAR(length(eye() - expected), 0.0f, 1e-4f) << "position " << c.position;
    }

    Names slideNames;
    ASSERT_EQ(nav->LoadSlideShow(u"Empty", &slideNames), 1);
    EXPECT_TRUE(slideNames.names.isEmpty()) << "a show stored with no slides loads with none";
    EXPECT_EQ(nav->LoadSlideShow(u"never", &slideNames), 0);
    // The show still names B, and opening it has to look up the view of each slide.
    nav->DeleteView(z(u"B"));
    EXPECT_EQ(nav->OpenSlideShow(u"Tour"), 0) << "a slide whose view has gone stops the run";
}

TEST_F(NavHostTest, BatchJobsSunStudiesAndAnimationsComeBackAsStored) {
    // Starts as an arbitrary address that is not null and is never read through. Only then does
    // the null below prove that the failed load wrote to the pointer.
    const CTaskInfo* tasks = reinterpret_cast<const CTaskInfo*>(this);
    EXPECT_EQ(nav->LoadBatchJob(u"__LAST__", tasks), 0) << "a job never saved";
    EXPECT_EQ(tasks, nullptr);
    CTaskInfo job[2];
    std::u16string(u"North").copy(job[0].m_View, 5);
    job[1].m_Passes = 7;
    job[1].m_bOverride = 1;
    ASSERT_EQ(nav->SaveBatchJob(u"Night", job, 2), 1);
    // Loading returns the number of tasks, where the other loads here return 1. The tasks are read
    // through the pointer that comes back, and the test does not free them.
    ASSERT_EQ(nav->LoadBatchJob(u"Night", tasks), 2);
    EXPECT_EQ(std::u16string(tasks[0].m_View), u"North");
    EXPECT_EQ(tasks[1].m_Passes, 7);
    EXPECT_EQ(tasks[1].m_bOverride, 1);

    nav->m_SunDay = 42;
    std::u16string(u"/tmp/sun").copy(nav->m_SunFolder, 8);
    ASSERT_EQ(nav->SaveSunStudy(u"_LAST_"), 1);
    // The members are spoilt between saving and loading; otherwise the checks would pass even if
    // the load did nothing.
    nav->m_SunDay = 1;
    nav->m_SunFolder[0] = 0;
    ASSERT_EQ(nav->LoadSunStudy(u"_LAST_"), 1);
    EXPECT_EQ(nav->m_SunDay, 42);
    EXPECT_EQ(std::u16string(nav->m_SunFolder), u"/tmp/sun");

    nav->m_AnimFrames = 240;
    ASSERT_EQ(nav->SaveAnimation(u"Fly"), 1);
    nav->m_AnimFrames = 1;
    ASSERT_EQ(nav->LoadAnimation(u"Fly"), 1);
    EXPECT_EQ(nav->m_AnimFrames, 240);
    EXPECT_EQ(nav->LoadAnimation(u"none"), 0);

    Names jobs, studies, animations;
    nav->ListBatchJobs(&jobs);
    nav->ListSunStudies(&studies);
    nav->ListAnimations(&animations);
    EXPECT_EQ(jobs.names, (QStringList{"Night"}));
    EXPECT_EQ(studies.names, (QStringList{"_LAST_"}));
    EXPECT_EQ(animations.names, (QStringList{"Fly"}));
}

// Checks the bare path arithmetic first, then the same path stored in the drawing and chosen by
// name in m_CameraPath.
TEST_F(NavHostTest, PathsPlaceTheCameraByLengthAlongThem) {
    const NavPath path{{{0, 0, 0}, {3, 0, 0}, {3, 1, 0}}};
    const struct {
        // The legs are 3 and 1 long, 4 together. At t = 0.5 the camera has gone 2 units, at 0.75
        // it is on the corner, and t = 2 stays at the end.
        float t;
        Vec3 point;
    } cases[] = {{0.0f, {0, 0, 0}}, {0.5f, {2, 0, 0}}, {0.75f, {3, 0, 0}}, {1.0f, {3, 1, 0}}, {2.0f, {3, 1, 0}}};
    for (const auto& c : cases) {
        Vec3 p;
        ASSERT_TRUE(NavCameraPaths::pointAt(path, c.t, &p));
        EXPECT_NEAR(length(p - c.point), 0.0f, 1e-5f) << "t " << c.t;
    }
    Vec3 p;
    EXPECT_FALSE(NavCameraPaths::pointAt(NavPath{{{1, 1, 1}}}, 0.5f, &p)) << "one point is no path";

    // This is a copy, so the new path reaches the drawing only through setNavigation.
    NavStore s = window->drawing().navigation();
    s.paths[QStringLiteral("Path 1")] = path;
    window->drawing().setNavigation(s);
    std::u16string(u"Path 1").copy(nav->m_CameraPath, 6);
    nav->m_AnimFlags = 0;
    float e[3], g[3];
    ASSERT_EQ(nav->SetPathPosition(0.5f, e, g), 1);
    const double m = window->drawing().metersPerUnit();
    // Half of the path is (2, 0, 0) in drawing units, and SetPathPosition answers in metres.
    EXPECT_NEAR(e[0], 2.0 * m, 1e-4);
    EXPECT_GT(g[0], e[0]) << "without a target path the camera looks along its path";
    ZChar camera[256], target[256];
    EXPECT_EQ(nav->DescribePaths(camera, target), 1);
    EXPECT_TRUE(QString::fromUtf16(camera).startsWith(QStringLiteral("Path 1: 3 points")));
    nav->m_AnimFlags = 1;
    EXPECT_EQ(nav->DescribePaths(camera, target), 0) << "a target path is asked for but none is chosen";
}

TEST_F(NavHostTest, LightingFilesRoundTripAndAMissingOneChangesNothing) {
    CKyDoc* doc = window->document();
    doc->SetSkyIntensity(0.375f);
    const QString path = folder + QStringLiteral("/task.ZemLighting");
    // QString::utf16() gives ushort pointers, which do not convert to ZChar by themselves, hence
    // the casts in this test.
    ASSERT_EQ(nav->SaveLightingFile(reinterpret_cast<const ZChar*>(path.utf16())), 1);
    doc->SetSkyIntensity(2.0f);
    const QString missing = folder + QStringLiteral("/none.ZemLighting");
    EXPECT_EQ(nav->LoadLightingFile(reinterpret_cast<const ZChar*>(missing.utf16())), 0);
    EXPECT_FLOAT_EQ(doc->GetSkyIntensity(), 2.0f);
    // Taken after the failed load and just before the good one, so the change seen below belongs
    // to the good one.
    const auto revision = window->drawing().revision();
    ASSERT_EQ(nav->LoadLightingFile(reinterpret_cast<const ZChar*>(path.utf16())), 1);
    EXPECT_FLOAT_EQ(doc->GetSkyIntensity(), 0.375f);
    EXPECT_NE(window->drawing().revision(), revision) << "the drawing keeps the document's new lighting";
}

TEST_F(NavHostTest, TheInteractiveRenderOpensTheRenderWindowOnTheWalkAboutCamera) {
    placeCamera();
    nav->m_pNavView->SetResolutionType(CKyView::kResolutionPixels);
    nav->m_pNavView->SetPixelRes(32, 24);
    // The interactive form returns 1 and leaves its window open, while the image view can already
    // be asked for its camera and size.
    EXPECT_EQ(nav->Render(nullptr, 1, 0, 1, 1), 1);
    EXPECT_EQ(host().IsRenderWindowOpen(), 1);
    CKyView* image = nav->GetImageView();
    ASSERT_TRUE(image);
    float e[3];
    image->EyePoint(e);
    EXPECT_EQ(Vec3(e[0], e[1], e[2]), eye()) << "the render looks from the WalkAbout camera";
    int w = 0, h = 0;
    image->PixelRes(w, h);
    EXPECT_EQ(w, 32);
    // The render window is the host's: closing it is the user's business.
    for (RaytraceForm* form : window->findChildren<RaytraceForm*>()) form->close();
}

TEST_F(NavHostTest, TheBackgroundImageShowsWhereThePreviewSeesNoObject) {
    const QString picture = folder + QStringLiteral("/green.png");
    // The picture, the 800 by 600 frame and the 320 by 240 display share the shape 4:3. Pure green
    // is easy to tell from anything else the preview draws there.
    QImage green(40, 30, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    ASSERT_TRUE(green.save(picture));
    nav->m_BgFlags = 3;
    nav->m_DisplaySize[0] = display->width();
    nav->m_DisplaySize[1] = display->height();
    // Looking up into the empty sky: no object anywhere in the picture.
    placeCamera();
    nav->WalkTilt(40.0f);
    ASSERT_EQ(nav->SetBackground(reinterpret_cast<const ZChar*>(picture.utf16())), 1);
    EXPECT_EQ(nav->m_bBgHdr, 0);
    nav->SetBackgroundFrame(800, 600);
    const QRectF where = nav->backgroundRect();
    ASSERT_FALSE(where.isEmpty());
    nav->RedrawDisplay(display.get());
    const QImage frame = nav->previewFrame();
    // The middle of the background's rectangle keeps clear of its borders, where scaling could
    // blend colours.
    const QPoint centre = where.center().toPoint();
    EXPECT_EQ(frame.pixelColor(centre), QColor(0, 255, 0));
    nav->ShowBackground(0);
    // The frame is fetched anew without another RedrawDisplay, so previewFrame() has to reflect
    // the switch by itself.
    EXPECT_NE(nav->previewFrame().pixelColor(centre), QColor(0, 255, 0)) << "switched off for panoramas";
    nav->ShowBackground(1);
    EXPECT_EQ(nav->SetBackground(u""), 1);
    EXPECT_NE(nav->previewFrame().pixelColor(centre), QColor(0, 255, 0));
    EXPECT_EQ(nav->SetBackground(u"/no/such/picture.png"), 0);
}

TEST_F(NavHostTest, AProductionFrameReturnsWhenItsPassesAreDone) {
    placeCamera();
    nav->m_pNavView->SetResolutionType(CKyView::kResolutionPixels);
    nav->m_pNavView->SetPixelRes(24, 16);
    // The frame renders in a modal render window that closes itself after the last pass.
    EXPECT_EQ(nav->Render(nullptr, 1, 1, 0, 0), 2);
    CKyView* image = nav->GetImageView();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->RaytraceImageExists(), 1);
    int w = 0, h = 0;
    image->Resolution(w, h);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(host().IsRenderWindowOpen(), 0);
}

TEST_F(NavHostTest, TheViewsClippingPlanesCutThePreview) {
    placeCamera();  // 6 m in front of the boxes, looking at them
    nav->RedrawDisplay(display.get());
    // Counts hits on every fourth pixel both ways, 80 by 60 samples, which is plenty to tell some
    // object from none.
    auto objectsSeen = [&] {
        int seen = 0;
        for (int y = 0; y < display->height(); y += 4)
            for (int x = 0; x < display->width(); x += 4) seen += nav->previewObjectAt(x, y) != 0 ? 1 : 0;
        return seen;
    };
    const int all = objectsSeen();
    // Without this, the cases that expect an empty picture would pass for a camera that misses the
    // boxes.
    ASSERT_GT(all, 0);
    const double m = window->drawing().metersPerUnit();
    // In drawing units, a far plane at 2 ends before the boxes, a near plane at 20 begins behind
    // them, and the range from 1 to 20 holds them. A 0 leaves that plane off.
    const struct {
        float nearMeters, farMeters;
        bool anything;
    } cases[] = {{0.0f, float(2.0 * m), false}, {float(20.0 * m), 0.0f, false}, {float(1.0 * m), float(20.0 * m), true}};
    for (const auto& c : cases) {
        nav->m_pNavView->SetNearClippingPlane(c.nearMeters);
        nav->m_pNavView->SetFarClippingPlane(c.farMeters);
        nav->SetAspect(0.75f);  // what the window calls after changing them
        EXPECT_EQ(objectsSeen() > 0, c.anything) << c.nearMeters << " .. " << c.farMeters;
    }
}
