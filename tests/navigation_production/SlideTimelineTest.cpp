// The frame timeline of a slide show and the real-time preview's tour position.
#include "navigation/slides/SlidePreview.h"
#include "navigation/slides/SlideTimeline.h"

#include <gtest/gtest.h>

using zem::SlideTimeline;

TEST(SlideTimeline, CountsTransitionDelayPeriodAndTotalFrames) {
    struct Case {
        int fps;
        float transition, delay;
        int slides;
        int tf, df, period, total;
    };
    const Case cases[] = {
        {10, 2.0f, 1.0f, 3, 20, 10, 30, 70},
        {10, 2.0f, 0.05f, 3, 20, 0, 20, 40},   // a delay shorter than one frame
        {10, 0.05f, 1.0f, 3, 0, 10, 10, 30},   // a transition shorter than one frame
        {10, 0.0f, 0.0f, 3, 0, 0, 0, 0},       // nothing to render
        {10, 2.0f, 1.0f, 1, 20, 10, 30, 10},   // one slide: its delay only
        {10, 2.0f, 1.0f, 0, 20, 10, 30, 0},
        {0, 2.0f, 1.0f, 2, 2, 1, 3, 4},        // frames per second below 1 count as 1
        {25, 1.5f, 2.5f, 4, 37, 62, 99, 359},
    };
    for (const Case& c : cases) {
        const SlideTimeline t(c.fps, c.transition, c.delay, c.slides);
        EXPECT_EQ(t.transitionFrames(), c.tf) << c.fps << " " << c.transition << " " << c.delay;
        EXPECT_EQ(t.delayFrames(), c.df) << c.fps << " " << c.transition << " " << c.delay;
        EXPECT_EQ(t.period(), c.period);
        EXPECT_EQ(t.totalFrames(), c.total) << c.fps << " " << c.transition << " " << c.delay << " " << c.slides;
    }
}

TEST(SlideTimeline, PlacesEachFrameAtItsSlideOrOnTheMoveToTheNext) {
    const SlideTimeline t(10, 2.0f, 1.0f, 3);
    struct Case {
        int frame;
        int slide, offset;
        bool resting;
        float position;
    };
    const Case cases[] = {
        {0, 0, 0, true, 0.0f},    {9, 0, 9, true, 0.0f},    {10, 0, 10, false, 0.0f},
        {20, 0, 20, false, 0.5f}, {29, 0, 29, false, 0.95f}, {30, 1, 0, true, 1.0f},
        {35, 1, 5, true, 1.0f},   {45, 1, 15, false, 1.25f}, {60, 2, 0, true, 2.0f},
        {69, 2, 9, true, 2.0f},
    };
    for (const Case& c : cases) {
        const SlideTimeline::Frame f = t.frame(c.frame);
        EXPECT_EQ(f.slide, c.slide) << c.frame;
        EXPECT_EQ(f.offset, c.offset) << c.frame;
        EXPECT_EQ(f.resting, c.resting) << c.frame;
        EXPECT_FLOAT_EQ(f.position, c.position) << c.frame;
    }
    // Without delay frames every frame moves; without transition frames the camera jumps.
    EXPECT_FALSE(SlideTimeline(10, 2.0f, 0.0f, 3).frame(1).resting);
    EXPECT_FLOAT_EQ(SlideTimeline(10, 2.0f, 0.0f, 3).frame(25).position, 1.25f);
    EXPECT_FLOAT_EQ(SlideTimeline(10, 0.0f, 1.0f, 3).frame(15).position, 1.0f);
}

TEST(SlidePreview, TourPositionRestsForTheDelayThenMoves) {
    SlidePreview preview(zem::ProductionTarget{});
    // Delay 1 s, transition 3 s: a quarter of each slide's time rests.
    preview.m_mSecSlide = 4000;
    preview.m_Delay = 0.25f;
    struct Case {
        unsigned elapsedMs;
        float position;
    };
    const Case cases[] = {{0, 0.0f},    {1000, 0.0f}, {2500, 0.5f}, {3999, 0.99966669f},
                          {4000, 1.0f}, {4500, 1.0f}, {7000, 1.6666666f}, {9000, 2.0f}};
    for (const Case& c : cases) EXPECT_NEAR(preview.PositionAt(c.elapsedMs), c.position, 1e-5f) << c.elapsedMs;
    // Without a transition the camera never moves between slides.
    preview.m_Delay = 1.0f;
    EXPECT_FLOAT_EQ(preview.PositionAt(6000), 1.0f);
}
