/*
 * Checks the path of a rendered image from a render thread to a widget. The installed sink finds
 * the DisplayTarget registered for a window, the target keeps the picture, and the widget repaints
 * later from its own event loop. A window without a live target is refused.
 */
#include "render/DisplayTarget.h"

#include <kyobjects/KyDisplaySink.h>

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

}  // namespace

TEST(DisplaySink, ImagesFromARenderThreadReachTheWidgetOnItsOwnThread) {
    PaintCounter widget;
    widget.resize(4, 3);
    widget.show();
    zem::DisplayTarget target(&widget);
    target.setSize(4, 3);
    const KyDisplaySink* sink = KyInstalledDisplaySink();
    ASSERT_NE(sink, nullptr);
    int w = 0, h = 0;
    ASSERT_TRUE(sink->windowSize(&widget, &w, &h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    // Lets the paints caused by show() happen first, so that after the reset only the sink can
    // raise the count.
    QCoreApplication::processEvents();
    widget.paints = 0;

    std::vector<std::uint32_t> pixels(12, 0xFF102030u);
    pixels[0] = 0xFFFF0000u;  // top left
    bool shown = false;
    std::thread render([&] { shown = sink->show(&widget, pixels.data(), 4, 3); });
    // Joining before reading shown avoids a race. It also keeps this thread out of its event loop,
    // so a repaint can only be queued at this point.
    render.join();
    EXPECT_TRUE(shown);
    EXPECT_EQ(widget.paints, 0);  // nothing painted from the render thread
    for (int i = 0; i < 20 && widget.paints == 0; ++i) QCoreApplication::processEvents();
    EXPECT_GT(widget.paints, 0);
    const QImage image = target.latest();
    ASSERT_EQ(image.size(), QSize(4, 3));
    EXPECT_EQ(image.pixel(0, 0), 0xFFFF0000u);
    // Column 3 of row 2 is the last of the 12 pixels, index 2 * 4 + 3 = 11.
    EXPECT_EQ(image.pixel(3, 2), 0xFF102030u);
}

TEST(DisplaySink, UnknownOrGoneWindowsAreRefused) {
    // The comma operator installs the sink before it is fetched, so this test does not depend on
    // another one having made a target.
    const KyDisplaySink* sink = (zem::DisplayTarget::installSink(), KyInstalledDisplaySink());
    ASSERT_NE(sink, nullptr);
    std::uint32_t pixel = 0;
    int w = 0, h = 0;
    QWidget stranger;
    EXPECT_FALSE(sink->windowSize(&stranger, &w, &h));
    EXPECT_FALSE(sink->show(&stranger, &pixel, 1, 1));
    auto* widget = new QWidget();
    {
        zem::DisplayTarget target(widget);
        target.setSize(1, 1);
        EXPECT_TRUE(sink->show(widget, &pixel, 1, 1));
    }
    // The widget still exists here. It is the end of its target that makes the sink refuse it.
    EXPECT_FALSE(sink->show(widget, &pixel, 1, 1));
    delete widget;
    QCoreApplication::processEvents();  // the queued repaint of a deleted widget is dropped
}
