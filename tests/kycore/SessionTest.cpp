// Sessions: determinism, stop and resume, the notification sequence, channels.
#include "RenderFixtures.h"

#include <gtest/gtest.h>

using namespace kytest;

namespace {

// A floor with a sphere, an area light and a point light in two channels, under a sky.
std::shared_ptr<Scene> roomScene(int channelA, int channelB)
{
    auto scene = std::make_shared<Scene>();
    Material grey;
    grey.baseColor = Rgb(0.6f, 0.5f, 0.4f);
    Material gloss;
    gloss.baseColor = Rgb(0.2f, 0.3f, 0.8f);
    gloss.reflectionIntensity = 0.5f;
    gloss.reflectionSharpness = 0.7f;
    const uint32_t g = scene->addMaterial(grey);
    const uint32_t s = scene->addMaterial(gloss);
    scene->addInstance(scene->addMesh(floorMesh(5.0f, g)), Transform());
    Mesh ball;
    ball.spheres.push_back({Vec3(0, 0, 1), 1.0f, s});
    scene->addInstance(scene->addMesh(std::move(ball)), Transform());
    Light point;
    point.position = {2, -2, 3};
    point.fluxLumens = 2000.0f;
    point.channel = channelA;
    scene->addLight(point);
    Light area;
    area.kind = LightKind::Area;
    area.position = {-1, -1, 4};
    area.edgeU = {0, 2, 0};
    // The normal is edgeU x edgeV: (0, 2, 0) x (2, 0, 0) = (0, 0, -4), so swapping the edges would
    // turn the light towards the sky. The two edges span a 2 x 2 square from (-1, -1) to (1, 1) at
    // height 4.
    area.edgeV = {2, 0, 0};  // faces down
    area.fluxLumens = 3000.0f;
    area.channel = channelB;
    scene->addLight(area);
    scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(20.0f, 25.0f, 30.0f), channelB));
    // A scene has to be committed before it is rendered; otherwise the session reports a failure
    // and renders no pass. EXPECT is used because ASSERT returns without a value, which does not
    // compile in a function that returns the scene.
    EXPECT_TRUE(scene->commit().ok);
    return scene;
}

const Camera kRoomCamera = lookAt({0, -7, 3}, {0, 0, 1}, 0.9f);

RenderSettings withThreads(Engine engine, int threads)
{
    RenderSettings s;
    s.engine = engine;
    s.maxThreads = threads;
    return s;
}

TEST(Session, SameImageWhateverTheThreadCount) {
    auto scene = roomScene(0, 0);
    for (Engine e : {Engine::PathTracer, Engine::Standard}) {
        const RenderRun one = render(scene, kRoomCamera, 40, 30, withThreads(e, 1), 3);
        const RenderRun four = render(scene, kRoomCamera, 40, 30, withThreads(e, 4), 3);
        // The comparison is exact, not within a tolerance. Floating-point sums depend on the order
        // of the additions, so this holds only if the samples and the order in which each pixel
        // adds them do not depend on which thread does the work.
        ASSERT_EQ(one.film->data(), four.film->data()) << "engine " << int(e);
        EXPECT_EQ(one.rays, four.rays);
        // One ray for each pixel and pass would make 40 * 30 * 3 = 3600, so a larger number shows
        // that rays beyond those are counted too.
        EXPECT_GT(one.rays, uint64_t(40 * 30 * 3));
    }
}

TEST(Session, StopAfterFourAndResumeToEightEqualsEightInOneGo) {
    auto scene = roomScene(0, 1);
    const RenderSettings s = withThreads(Engine::PathTracer, 3);
    const RenderRun straight = render(scene, kRoomCamera, 32, 24, s, 8, nullptr, nullptr, 2);
    // Stops at four passes with the same settings and the same two channels as the straight run. A
    // difference in either would make the images differ for reasons other than the resume.
    RenderRun part = render(scene, kRoomCamera, 32, 24, s, 4, nullptr, nullptr, 2);
    ASSERT_EQ(part.film->passes(), 4);
    // The pass count is the total to reach, not a number to add: a film that holds 4 passes, given
    // 8, gets passes 5 to 8. The rendering continues in the film passed in, so the check that it
    // holds 4 has to come before this call.
    const RenderRun resumed = render(scene, kRoomCamera, 32, 24, s, 8, part.film, nullptr, 2);
    EXPECT_EQ(resumed.film->passes(), 8);
    EXPECT_EQ(resumed.progress.front().pass, 5);
    EXPECT_EQ(straight.film->data(), resumed.film->data());
}

TEST(Session, NotificationSequenceAndStopByAnswer) {
    auto scene = roomScene(0, 0);
    // Tall enough for several row batches per pass; answer 0 at the end of pass 2.
    const RenderRun run = render(scene, kRoomCamera, 16, 200, withThreads(Engine::Standard, 2), 0, nullptr,
                                 [](const RenderProgress& p) { return p.kind == ProgressPassEnd && p.pass == 2 ? 0 : 1; });
    EXPECT_EQ(run.film->passes(), 2);
    ASSERT_FALSE(run.progress.empty());
    EXPECT_EQ(run.progress.front().kind, ProgressBegin);
    // pass is the pass the next notification must name, and lastScanline the furthest row reported
    // within it. A pass end moves pass on and resets lastScanline, while rowsSeen counts over the
    // whole run.
    int pass = 1, lastScanline = 0, rowsSeen = 0;
    // Starts at 1 because the opening notification is checked above, and because the elapsed time
    // is compared with that of the entry before.
    for (size_t i = 1; i < run.progress.size(); ++i) {
        const RenderProgress& p = run.progress[i];
        ASSERT_EQ(p.pass, pass);
        if (p.kind == ProgressRows) {
            // Strictly greater, so each row report has to bring new rows. With lastScanline at 0
            // after a pass end, the first report of a pass must cover at least one row.
            EXPECT_GT(p.scanline, lastScanline);
            lastScanline = p.scanline;
            ++rowsSeen;
        } else {
            ASSERT_EQ(p.kind, ProgressPassEnd);
            EXPECT_EQ(p.scanline, 200);
            ++pass;
            lastScanline = 0;
        }
        EXPECT_GE(p.elapsedMs, run.progress[i - 1].elapsedMs);
    }
    // Two pass ends take the counter from 1 to 3, which shows that the answer 0 ended the run at
    // pass 2; the pass count of 0 given to render sets no limit.
    EXPECT_EQ(pass, 3);
    EXPECT_GE(rowsSeen, 2);
}

TEST(Session, AtEveryPassEndTheFilmHoldsExactlyThatPassWhileWorkersRunAhead) {
    // Images of one and of six tiles, more threads than tiles: workers out of tiles go on into
    // the next pass while the pass end is reported. What the report sees is exactly the passes
    // reported, a stop by the answer keeps exactly them, and resuming gives the image of one go.
    auto scene = roomScene(0, 0);
    struct Size {
        int w, h;
    } sizes[] = {{16, 16}, {40, 24}};
    for (const Size& z : sizes)
        for (Engine e : {Engine::PathTracer, Engine::Standard}) {
            const RenderSettings s = withThreads(e, 6);
            auto film = std::make_shared<Film>(z.w, z.h, 1);
            int wrongCounts = 0;
            // The lambda returns an int, so it cannot use ASSERT; it counts mismatches, which are
            // checked once after the run. It reads the very film being rendered, before its answer
            // is given, so samples of a later pass would show up here.
            const RenderRun stopped = render(scene, kRoomCamera, z.w, z.h, s, 0, film, [&](const RenderProgress& p) {
                if (p.kind != ProgressPassEnd)
                    return 1;
                for (int y = 0; y < z.h; ++y)
                    for (int x = 0; x < z.w; ++x)
                        wrongCounts += int(film->sampleCount(x, y)) != p.pass ? 1 : 0;
                return p.pass == 5 ? 0 : 1;
            });
            EXPECT_EQ(wrongCounts, 0) << z.w << "x" << z.h << " engine " << int(e);
            ASSERT_EQ(stopped.film->passes(), 5);
            // Checks the film again after the stop: samples of pass 6 that workers had already
            // begun must not have reached any pixel.
            for (uint32_t c : stopped.film->counts())
                ASSERT_EQ(c, 5u);
            // Continues the same film from 5 passes to 9, so it has to follow the checks for 5
            // above.
            const RenderRun resumed = render(scene, kRoomCamera, z.w, z.h, s, 9, film);
            const RenderRun straight = render(scene, kRoomCamera, z.w, z.h, s, 9);
            EXPECT_EQ(resumed.film->data(), straight.film->data()) << z.w << "x" << z.h << " engine " << int(e);
        }
}

TEST(Session, UnpreparedSceneReportsFailure) {
    auto scene = std::make_shared<Scene>();  // never committed
    const RenderRun run = render(scene, kRoomCamera, 8, 8, RenderSettings{}, 2);
    // Exactly two notifications, with no rows and no pass end between them. The ASSERT also guards
    // the two indexed reads below.
    ASSERT_EQ(run.progress.size(), 2u);
    EXPECT_EQ(run.progress[0].kind, ProgressBegin);
    EXPECT_EQ(run.progress[1].kind, ProgressFailure);
    EXPECT_EQ(run.film->passes(), 0);
}

TEST(Session, StopDuringAPassKeepsTheFinishedPasses) {
    auto scene = roomScene(0, 0);
    auto film = std::make_shared<Film>(64, 64, 1);
    SessionSetup setup;
    setup.scene = scene;
    setup.camera = kRoomCamera;
    setup.image.width = setup.image.height = 64;
    setup.settings = withThreads(Engine::PathTracer, 2);
    setup.film = film;
    // Atomic because the callback writes it while this thread polls it. It is declared before the
    // session, so it outlives the session whose callback refers to it.
    std::atomic<int> ends{0};
    setup.notify = [&](const RenderProgress& p) {
        if (p.kind == ProgressPassEnd)
            ends = p.pass;
        return 1;
    };
    Session session(setup);
    session.start();
    // Waits for two finished passes, so the stop comes from outside the callback at an arbitrary
    // point of a later pass.
    while (ends.load() < 2)
        std::this_thread::yield();
    session.stop();
    EXPECT_FALSE(session.isRunning());
    EXPECT_GE(film->passes(), 2);
    // Equality in both directions: a pass whose end was reported is in the film, and a pass cut
    // short is neither reported nor counted.
    EXPECT_EQ(film->passes(), ends.load());
}

TEST(Channels, ChannelImagesSumToTheSingleChannelImage) {
    for (Engine engine : {Engine::PathTracer, Engine::Standard}) {
        RenderSettings s = withThreads(engine, 2);
        s.indirect = IndirectMode::Interior;  // the Standard engine's ambient term is split by channel too
        const RenderRun one = render(roomScene(0, 0), kRoomCamera, 24, 16, s, 2, nullptr, nullptr, 1);
        // The same lights as in the run above, with only the channel numbers changed. The point
        // light goes to channel 0, the area light and the sky to channel 1.
        const RenderRun parts = render(roomScene(0, 1), kRoomCamera, 24, 16, s, 2, nullptr, nullptr, 2);
        double maxDiff = 0.0, maxValue = 0.0, total0 = 0.0, total1 = 0.0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                total0 += parts.film->channelValue(x, y, 0).g;
                total1 += parts.film->channelValue(x, y, 1).g;
                const Rgb a = one.film->combined(x, y, unitMultipliers());
                const Rgb b = parts.film->channelValue(x, y, 0) + parts.film->channelValue(x, y, 1)
                              + parts.film->channelValue(x, y, kBackgroundChannel);
                maxDiff = std::max(maxDiff, double(std::fabs(a.g - b.g)));
                maxValue = std::max(maxValue, double(a.g));
            }
        // The split adds the same contributions in another order, so rounding may differ; the
        // tolerance is relative to the brightest pixel.
        EXPECT_LT(maxDiff, 1e-4 * maxValue) << "engine " << int(engine);
        // Light has to arrive in both channels, or the sum would also match with everything
        // gathered in one of them.
        EXPECT_GT(total0, 0.0);
        EXPECT_GT(total1, 0.0);
    }
    const RenderSettings s = withThreads(Engine::PathTracer, 2);
    const RenderRun split = render(roomScene(0, 1), kRoomCamera, 24, 16, s, 2, nullptr, nullptr, 2);
    ChannelMultipliers mult = unitMultipliers();
    // Re-weighting: channel 1 doubled is the sum with channel 1 counted twice, without rendering.
    mult[1] = 2.0f;
    const Rgb twice = split.film->combined(5, 5, mult);
    const Rgb manual = split.film->channelValue(5, 5, 0) + split.film->channelValue(5, 5, 1) * 2.0f
                       + split.film->channelValue(5, 5, kBackgroundChannel);
    // The tolerance is relative for bright pixels but never falls below 1e-4, so a dark pixel does
    // not demand more than rounding allows.
    EXPECT_NEAR(twice.g, manual.g, 1e-4 * std::max(1.0f, manual.g));
    EXPECT_GT(split.film->channelValue(5, 5, 1).g, 0.0f);
}

}  // namespace
