// The raytracing side of CKyView over a small document: the notification sequence, stopping by
// the answer, pixels, the display sink, the image writers and reopening a native image.
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyLight.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMesh.h"
#include "kyobjects/CKyNativeImageProgress.h"
#include "kyobjects/CKyRaytraceNotify.h"
#include "kyobjects/CKyView.h"
#include "kyobjects/KyDisplaySink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace {

// Records each notification and ends the render by its answer: Notify returns 1 to go on, and 0 at
// the end of pass m_stopAt or a later one. With the default of 3, the ends of passes 1 and 2 are
// answered 1 and that of pass 3 is answered 0.
class RecordingView : public CKyView {
public:
    using CKyView::CKyView;
    int Notify(CKyRaytraceNotify* n) override
    {
        // Rendering goes on while the test thread polls, so the vectors are filled and copied
        // under the same mutex. For the same reason kinds() returns a copy, not a reference.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_kinds.push_back(n->m_Type);
        m_passes.push_back(n->m_Pass);
        return n->m_Type == CKyRaytraceNotify::kPassEnd && n->m_Pass >= m_stopAt ? 0 : 1;
    }
    std::vector<int> kinds()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_kinds;
    }
    // Not guarded by the mutex: the tests set it before starting or resuming a render, when no
    // Notify call should be running.
    int m_stopAt = 3;

private:
    std::mutex m_mutex;
    std::vector<int> m_kinds;
    std::vector<int> m_passes;
};

// Builds one grey unit sphere at the origin and a single light in front of it, to the right and
// above. Sun and sky are switched off, so what the pixels show comes from that light alone and a
// ray that misses the sphere finds nothing.
void fillDoc(CKyDoc& doc)
{
    CKyMaterial m;
    const float grey[3] = {0.6f, 0.6f, 0.6f};
    m.SetColor(grey);
    doc.NewMaterial(m);
    CKyMesh* mesh = doc.NewMesh();
    mesh->Begin(CKyMesh::kTriangles, 0, 0, 0, 0);
    mesh->SetMaterial(0, CKyMesh::kFromNow);
    mesh->AddSphere(0.0f, 0.0f, 0.0f, 1.0f);
    mesh->End();
    doc.Prep();
    CKyLight light;
    const float pos[3] = {2.0f, -3.0f, 3.0f};
    light.SetPosition(pos);
    light.SetFlux(3000.0f);
    doc.AddLight(light);
    doc.SetSunOn(0);
    doc.SetSkyOn(0);
    doc.SetLuminairesOn(1);
    doc.SetMaxThreads(2);
}

// Looks from 5 units away along +Y at the origin. The 0.6 is the full horizontal angle in radians,
// so at the origin the half-width is 5 tan(0.3) = 1.547 for 12 pixels. The unit sphere's outline
// then reaches about 7.9 pixels from the centre: pixel (12, 8) is covered and the corner, almost
// 14 pixels away, is not.
void aim(CKyView& view)
{
    const float eye[3] = {0.0f, -5.0f, 0.0f}, dir[3] = {0.0f, 1.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    view.SetPerspectiveCamera(eye, dir, up, 0.6f);
    view.SetResolution(24, 16);
}

// Polls until the render ends, but for 30 seconds at most, so that a render that never stops makes
// the checks after it fail instead of hanging the run. It doesn't report the timeout itself.
void waitUntilDone(CKyView& view)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (view.IsRaytracing() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Gives a fixed path and makes nothing unique, so files that must exist side by side need
// different names.
std::filesystem::path tmp(const char* name)
{
    const char* t = std::getenv("TMPDIR");
    return std::filesystem::path(t ? t : "/tmp") / name;
}

// The sink callbacks are plain functions, so they leave what they saw in this global for the test
// to read. Nothing resets it: shown adds up over the whole process.
struct SinkRecord {
    int shown = 0;
    int width = 0, height = 0;
    uint32_t centre = 0;
} gSinkRecord;

// Reports a window of 48 x 32, exactly twice the 24 x 16 image, to go with the magnification of 2
// set in the display test.
bool sinkSize(void*, int* w, int* h)
{
    *w = 48;
    *h = 32;
    return true;
}

bool sinkShow(void*, const uint32_t* argb, int w, int h)
{
    gSinkRecord.shown++;
    gSinkRecord.width = w;
    gSinkRecord.height = h;
    // The pixels are taken as rows of w without padding. For 48 x 32 the index is 16 * 48 + 24 =
    // 792, which lies on the sphere.
    gSinkRecord.centre = argb[size_t(h / 2) * size_t(w) + size_t(w / 2)];
    return true;
}

TEST(ViewRaytrace, RendersReportsAndStopsAtTheAnsweredPass) {
    CKyDoc doc;
    fillDoc(doc);
    RecordingView view(&doc);
    aim(view);
    EXPECT_EQ(view.RaytraceImageExists(), 0);
    ASSERT_EQ(view.StartRaytracing(), 1);
    waitUntilDone(view);
    EXPECT_EQ(view.IsRaytracing(), 0);
    EXPECT_EQ(view.Pass(), 3);
    const std::vector<int> kinds = view.kinds();
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), CKyRaytraceNotify::kBegin);
    // The answer 0 must be the end of it: no further notification may follow the third pass end.
    EXPECT_EQ(kinds.back(), CKyRaytraceNotify::kPassEnd);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), CKyRaytraceNotify::kPassEnd), 3);
    EXPECT_EQ(view.RaytraceImageExists(), 1);
    // 24 * 16 * 3 = 1152 would be one ray per pixel and pass. The count must exceed that because
    // the lighting needs rays beyond those from the camera.
    EXPECT_GT(doc.RaysCast(), 24 * 16 * 3);

    float rgba[4];
    view.PixelColor(12, 8, rgba, 1);
    EXPECT_GT(rgba[0], 0.05f);
    EXPECT_FLOAT_EQ(rgba[3], 0.0f);  // the sphere covers the centre
    view.PixelColor(0, 0, rgba, 1);
    EXPECT_FLOAT_EQ(rgba[3], 1.0f);  // nothing at the corner
    float colour[4], value[3];
    EXPECT_EQ(view.Pixel(12, 8, colour, value, 0, 0), 1);
    EXPECT_GT(value[1], 0.0f);
    // Column 99 lies outside the 24 columns, so the call must report failure by returning 0.
    EXPECT_EQ(view.Pixel(99, 8, colour, value, 0, 0), 0);

    // Resume to pass 5 continues the same film.
    view.m_stopAt = 5;
    // The pass count goes on from 3, so pass 4 is answered 1 and pass 5 is answered 0. Had
    // m_stopAt stayed at 3, the first new pass would already have ended the render, since 4 >= 3.
    ASSERT_EQ(view.ResumeRaytracing(), 1);
    waitUntilDone(view);
    EXPECT_EQ(view.Pass(), 5);
}

TEST(ViewRaytrace, DisplayGoesThroughTheRegisteredSink) {
    CKyDoc doc;
    fillDoc(doc);
    RecordingView view(&doc);
    aim(view);
    view.m_stopAt = 1;
    ASSERT_EQ(view.StartRaytracing(), 1);
    waitUntilDone(view);
    KyDisplaySink none;
    KySetDisplaySink(&none);
    // No callback has been assigned to this sink, so displaying must fail cleanly with false.
    EXPECT_FALSE(view.DisplayRaytracingInWindow(nullptr));
    KyDisplaySink sink;
    sink.windowSize = &sinkSize;
    sink.show = &sinkShow;
    KySetDisplaySink(&sink);
    view.SetMagnification(2.0f);
    // The window handle is a dummy non-null value; both callbacks ignore their first argument, so
    // it is never dereferenced here.
    EXPECT_TRUE(view.DisplayRaytracingInWindow(reinterpret_cast<void*>(0x1)));
    EXPECT_EQ(gSinkRecord.shown, 1);
    EXPECT_EQ(gSinkRecord.width, 48);
    // The mask drops the alpha byte. Without it an opaque black pixel, 0xFF000000, would pass as
    // an image.
    EXPECT_NE(gSinkRecord.centre & 0xFFFFFFu, 0u);
    KySetDisplaySink(&none);
}

// Keeps the actions in the order they arrive. With m_cancel set it answers 0 from the first call
// on, which asks the writer to give up.
class CountingProgress : public CKyNativeImageProgress {
public:
    int Update(int action, float) override
    {
        m_actions.push_back(action);
        return m_cancel ? 0 : 1;
    }
    std::vector<int> m_actions;
    bool m_cancel = false;
};

TEST(ViewRaytrace, WritersAndNativeReopen) {
    CKyDoc doc;
    fillDoc(doc);
    RecordingView view(&doc);
    aim(view);
    view.m_stopAt = 2;
    EXPECT_EQ(view.WriteHdrFile(tmp("none.hdr").u16string().c_str()), 0);  // nothing rendered yet
    ASSERT_EQ(view.StartRaytracing(), 1);
    waitUntilDone(view);
    EXPECT_EQ(view.WriteHdrFile(tmp("v.hdr").u16string().c_str()), 1);
    EXPECT_EQ(view.WriteExrFile(tmp("v.exr").u16string().c_str(), 1), 1);
    CountingProgress progress;
    const std::u16string native = tmp("v.ZemImage").u16string();
    ASSERT_EQ(view.WriteNativeFile(native.c_str(), &progress), 1);
    EXPECT_EQ(progress.m_actions.front(), CKyNativeImageProgress::kStarted);
    EXPECT_EQ(progress.m_actions.back(), CKyNativeImageProgress::kFinished);

    CountingProgress cancel;
    cancel.m_cancel = true;
    // A cancelled write must return 0 and also leave the earlier file at this path whole, because
    // the same path is read back below.
    EXPECT_EQ(view.WriteNativeFile(native.c_str(), &cancel), 0);

    // Changed after the native file was written, so the reopened view must still have 1.0. The
    // value is put back before the pixels are compared, as it scales what PixelColor returns.
    view.SetChannelMultiplier(0, 0.5f);
    RecordingView reopened(&doc);
    EXPECT_EQ(reopened.ReadNativeFile(tmp("v.hdr").u16string().c_str()), 0);  // not a native image
    ASSERT_EQ(reopened.ReadNativeFile(native.c_str()), 1);  // the file of before the cancelled write
    EXPECT_EQ(reopened.Pass(), 2);
    EXPECT_FLOAT_EQ(reopened.ChannelMultiplier(0), 1.0f);
    view.SetChannelMultiplier(0, 1.0f);
    float a[4], b[4];
    view.PixelColor(12, 8, a, 1);
    reopened.PixelColor(12, 8, b, 1);
    EXPECT_FLOAT_EQ(a[0], b[0]);
    EXPECT_FLOAT_EQ(a[3], b[3]);
}

}  // namespace

namespace {

// The denoised image is shown, inspected and written on request; the film stays as rendered
// (turning the option off shows it again, a native image keeps it), and the denoised image
// follows the channel multipliers.
TEST(ViewRaytrace, DenoisedImageIsShownAndWrittenWhileTheFilmStays) {
    CKyDoc doc;
    fillDoc(doc);
    RecordingView view(&doc);
    aim(view);
    view.m_stopAt = 2;
    ASSERT_EQ(view.StartRaytracing(), 1);
    waitUntilDone(view);
    // Collects the three values of all 384 pixels row by row, 1152 floats, so that two states of a
    // view can be compared element by element.
    auto values = [&](const CKyView& v) {
        std::vector<float> out;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                float colour[4], value[3];
                v.Pixel(x, y, colour, value, 0, 0);
                out.insert(out.end(), value, value + 3);
            }
        return out;
    };
    const std::vector<float> raw = values(view);
    view.SetDenoise(1);
    const std::vector<float> denoised = values(view);
    ASSERT_EQ(denoised.size(), raw.size());
    double changed = 0.0, total = 0.0;
    for (size_t i = 0; i < raw.size(); ++i) {
        changed += std::abs(denoised[i] - raw[i]);
        total += raw[i];
    }
    EXPECT_GT(changed, 1e-4 * total);
    // Denoising may move light between pixels but must keep the sum within 5 percent. The check
    // before it makes sure that something did change, by more than 0.01 percent of the total.
    EXPECT_NEAR(std::accumulate(denoised.begin(), denoised.end(), 0.0), total, 0.05 * total);
    view.SetChannelMultiplier(0, 0.5f);
    // The only light contributes through channel 0, so halving that channel must halve the whole
    // denoised image. The tolerance is absolute for dark pixels and relative for bright ones.
    const std::vector<float> halved = values(view);
    for (size_t i = 0; i < raw.size(); ++i)
        ASSERT_NEAR(halved[i], 0.5f * denoised[i], 1e-4f * (1.0f + denoised[i]));
    view.SetChannelMultiplier(0, 1.0f);

    const std::u16string native = tmp("d.ZemImage").u16string();
    // Written while denoising is on, so the exact comparison with raw after reopening proves that
    // the file holds the film and not the denoised image. No progress object is given, which the
    // writer must accept.
    ASSERT_EQ(view.WriteNativeFile(native.c_str(), nullptr), 1);
    view.SetDenoise(0);
    EXPECT_EQ(values(view), raw);
    RecordingView reopened(&doc);
    ASSERT_EQ(reopened.ReadNativeFile(native.c_str()), 1);
    EXPECT_EQ(values(reopened), raw);

    // Files only: the display shows the film, the written colour is the denoised one.
    RecordingView files(&doc);
    aim(files);
    files.m_stopAt = 2;
    files.SetDenoiseFiles(1);
    ASSERT_EQ(files.StartRaytracing(), 1);
    waitUntilDone(files);
    // Exact equality between two separate renders requires the samples not to depend on how the
    // two threads share the work.
    EXPECT_EQ(values(files), raw);  // the same samples as the first render
    float written[4], shown[4];
    double differ = 0.0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            files.PixelColor(x, y, written, 0);
            view.PixelColor(x, y, shown, 0);
            // Both views hold the same film, and view has had denoising off since SetDenoise(0),
            // so a difference in green can come from nothing but the denoising for files.
            differ += std::abs(written[1] - shown[1]);
        }
    EXPECT_GT(differ, 0.0);
}

TEST(ViewRaytrace, MaterialsAndInstancesReachTheImage) {
    CKyDoc doc;
    CKyMaterial red;
    const float c[3] = {0.8f, 0.1f, 0.1f};
    red.SetColor(c);
    doc.NewMaterial(red);
    CKyMesh* ball = doc.NewMesh();
    ball->Begin(CKyMesh::kTriangles, 0, 0, CKyMesh::kPrototype, 0);
    ball->SetMaterial(0, CKyMesh::kFromNow);
    ball->AddSphere(0.0f, 0.0f, 0.0f, 0.5f);
    ball->End();
    // Drawn only through an instance, moved to the right.
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.2f, 0, 0, 1};
    // The translation sits in elements 12 to 14 of the matrix, here 1.2 along +X, which is to the
    // right for this camera.
    ASSERT_TRUE(doc.NewInstance(ball, moved));
    doc.Prep();
    CKyLight light;
    const float pos[3] = {0.0f, -3.0f, 2.0f};
    light.SetPosition(pos);
    light.SetFlux(3000.0f);
    doc.AddLight(light);
    doc.SetSunOn(0);
    doc.SetSkyOn(0);
    doc.SetLuminairesOn(1);
    doc.SetMaxThreads(2);
    RecordingView view(&doc);
    aim(view);
    view.m_stopAt = 2;
    ASSERT_EQ(view.StartRaytracing(), 1);
    waitUntilDone(view);
    float centre[4], right[4];
    view.PixelColor(12, 8, centre, 1);
    // The prototype's own place is the origin, where a ball of radius 0.5 would cover this pixel
    // if it were drawn.
    EXPECT_FLOAT_EQ(centre[3], 1.0f) << "the prototype itself is not drawn";
    // The instance centre: 1.2 m right at 5 m, over the half-width 5 tan(0.3) of 12 pixels.
    const int x = 12 + int(std::lround(1.2 / (5.0 * std::tan(0.3)) * 12.0));
    // 1.2 / 1.547 * 12 = 9.31 rounds to 9, so x is 21. The ball's radius is almost 4 pixels, so
    // the rounding error stays well inside it.
    view.PixelColor(x, 8, right, 1);
    EXPECT_FLOAT_EQ(right[3], 0.0f);
    // The material's red is eight times its green; asking for a factor of 2 leaves a wide margin.
    EXPECT_GT(right[0], 2.0f * right[1]) << "red material";
}

}  // namespace
