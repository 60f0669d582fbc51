// The collapsible sections and their column: toggling, remembered heights, stacking order and
// the scroll bar.
#include "shell/WindowShadePanel.h"
#include "shell/WindowShadesControl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Stacks collapsible sections in a WindowShadesControl of a given size and checks their geometry
// after clicks, resizes and property changes. A section's height is its page plus a 24 pixel
// header, or the header alone when collapsed, and expandedSize carries the full height across the
// collapse. The column places the sections with 4 pixel gaps, sets their width, and takes the
// scroll bar's width off when they do not fit. Sections are indexed here in the order they were
// added, which is the reverse of their order on screen.
struct Column {
    WindowShadesControl column;
    QList<WindowShadePanel*> sections;

    explicit Column(int height, QList<int> pageHeights) {
        column.resize(300, height);
        for (int pageHeight : pageHeights) {
            auto* section = new WindowShadePanel();
            auto* page = new QWidget();
            page->resize(100, pageHeight);
            // Leaves room for the header above the page: a page of 100 makes a section of 124.
            section->resize(section->width(), pageHeight + WindowShadePanel::kHeaderHeight);
            section->SetPage(page);
            // Starts the remembered height at the real one, so expanding has a proper value to
            // return to.
            section->expandedSize = section->height();
            column.AddShade(section);
            sections.append(section);
        }
        column.show();
        // Lets the show and layout events run, so that tests see settled positions and scroll bar
        // visibility.
        QApplication::processEvents();
    }
};

// Sends the event straight to the section, without moving the real pointer. No button is held, so
// it counts as hovering and not as a drag.
void moveTo(WindowShadePanel* section, QPoint point) {
    QMouseEvent move(QEvent::MouseMove, point, section->mapToGlobal(point), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(section, &move);
}

// The point lies at height 10, inside the 24 pixel header.
void clickHeader(WindowShadePanel* section, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(section, button, {}, QPoint(20, 10));
}

}  // namespace

TEST(WindowShadePanel, DefaultsMatchAFreshSection) {
    WindowShadePanel section;
    EXPECT_EQ(section.size(), QSize(200, 200));
    EXPECT_TRUE(section.Expanded());
    EXPECT_EQ(section.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window))
        << "the theme's window colour";
    EXPECT_EQ(section.startColor, QColor(255, 255, 255));
    EXPECT_EQ(section.endColor, QColor(199, 199, 199));
}

TEST(WindowShadePanel, LeftReleaseOnHeaderToggles) {
    Column c(800, {100});
    WindowShadePanel* section = c.sections[0];
    clickHeader(section);
    EXPECT_FALSE(section->Expanded());
    EXPECT_EQ(section->height(), WindowShadePanel::kHeaderHeight);
    clickHeader(section);
    EXPECT_TRUE(section->Expanded());
    EXPECT_EQ(section->height(), 124);
}

TEST(WindowShadePanel, OnlyALeftClickThatStartedInTheHeaderToggles) {
    Column c(800, {100});
    WindowShadePanel* section = c.sections[0];
    // The position is right but the button is not, so nothing toggles.
    clickHeader(section, Qt::RightButton);
    EXPECT_TRUE(section->Expanded());
    // Pressed below the header, released on it.
    QTest::mousePress(section, Qt::LeftButton, {}, QPoint(20, 60));
    // The release alone would qualify; the press at height 60 was below the header, so the section
    // must remember where the click began.
    QTest::mouseRelease(section, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(section->Expanded());
    EXPECT_FALSE(section->overButton);
}

TEST(WindowShadePanel, HandCursorOnlyOverTheHeader) {
    Column c(800, {100});
    WindowShadePanel* section = c.sections[0];
    moveTo(section, QPoint(30, 8));
    EXPECT_EQ(section->cursor().shape(), Qt::PointingHandCursor);
    moveTo(section, QPoint(30, 70));
    EXPECT_EQ(section->cursor().shape(), Qt::ArrowCursor);
    moveTo(section, QPoint(30, 8));
    QEvent leave(QEvent::Leave);
    // No further move event arrives once the pointer has left, so the leave event itself has to
    // reset the cursor.
    QApplication::sendEvent(section, &leave);
    EXPECT_EQ(section->cursor().shape(), Qt::ArrowCursor);
}

TEST(WindowShadePanel, ExpandedPropertyRemembersTheHeightFirst) {
    Column c(800, {100});
    WindowShadePanel* section = c.sections[0];
    // Differs from the 124 the section started with, so the checks show that collapsing stores the
    // current height and not the first one.
    section->resize(section->width(), 150);
    section->SetExpanded(false);
    EXPECT_EQ(section->expandedSize, 150);
    EXPECT_EQ(section->height(), 24);
    section->SetExpanded(false);  // collapsed already: the remembered height stays
    // Storing the height again here would overwrite 150 with the collapsed 24, and the section
    // could no longer open.
    EXPECT_EQ(section->expandedSize, 150);
    section->SetExpanded(true);
    EXPECT_EQ(section->height(), 150);
}

TEST(WindowShadesControl, ExpandingAfterAResizeRestoresTheRememberedHeight) {
    Column c(800, {100, 60});
    WindowShadePanel* section = c.sections[0];
    section->resize(section->width(), 180);
    clickHeader(section);
    // The column changes size while the section is collapsed: the new width must apply, but the
    // remembered 180 must not be touched.
    c.column.resize(240, 500);
    clickHeader(section);
    EXPECT_EQ(section->height(), 180);
    // The 8 is a 4 pixel margin on either side.
    EXPECT_EQ(section->width(), 240 - 8);
}

TEST(WindowShadesControl, LastAddedIsOnTopWithFourPixelGaps) {
    // The sections are 124, 84 and 64 high in the order added. From the top they start at 4, 72
    // and 160, and the last ends at 284, well within 800.
    Column c(800, {100, 60, 40});
    // Sections were added first to last; they stand from the top in the reverse order.
    EXPECT_EQ(c.sections[2]->geometry(), QRect(4, 4, 292, 64));
    EXPECT_EQ(c.sections[1]->geometry(), QRect(4, 4 + 64 + 4, 292, 84));
    EXPECT_EQ(c.sections[0]->geometry(), QRect(4, 4 + 64 + 4 + 84 + 4, 292, 124));
    clickHeader(c.sections[2]);
    // Collapsing the top section from 64 to 24 moves both sections below it up by 40, to 32 and
    // 120.
    EXPECT_EQ(c.sections[1]->y(), 4 + 24 + 4);
    EXPECT_EQ(c.sections[0]->y(), 4 + 24 + 4 + 84 + 4);
    EXPECT_FALSE(c.column.verticalScrollBar()->isVisible());
}

TEST(WindowShadesControl, ATallColumnScrollsAndNarrowsEverySection) {
    // The same stack needs more than 284 pixels and gets 200, so it must scroll.
    Column c(200, {100, 60, 40});
    // The width is asked of the style, because it differs between themes.
    const int bar = c.column.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                  c.column.verticalScrollBar());
    // With a bar of no width, the narrowed and full widths would be equal and the checks below
    // would prove nothing.
    ASSERT_GT(bar, 0);
    EXPECT_TRUE(c.column.verticalScrollBar()->isVisible());
    for (WindowShadePanel* section : c.sections) EXPECT_EQ(section->width(), 300 - 8 - bar);
    // Collapsed, everything fits again: full width, no scroll bar.
    for (WindowShadePanel* section : c.sections) section->SetExpanded(false);
    // Three collapsed headers with their gaps take less than 100 of the 200 pixels; the events
    // must run before the bar's visibility is read.
    QApplication::processEvents();
    EXPECT_FALSE(c.column.verticalScrollBar()->isVisible());
    for (WindowShadePanel* section : c.sections) EXPECT_EQ(section->width(), 300 - 8);
}

TEST(WindowShadesControl, ThePageFollowsTheSectionWidth) {
    Column c(800, {100});
    QWidget* page = c.sections[0]->Page();
    // The page starts right under the header and takes the section's width, 300 - 8, in place of
    // the 100 it was created with. Its height is kept.
    EXPECT_EQ(page->geometry(), QRect(0, 24, 292, 100));
    c.column.resize(400, 800);
    EXPECT_EQ(page->width(), 392);
}

TEST(WindowShadePanel, PaintsAGradientHeaderWithRoundedTopCorners) {
    Column c(800, {100});
    WindowShadePanel* section = c.sections[0];
    // The page would otherwise cover the area below the header, where the window colour is
    // sampled.
    section->Page()->hide();
    const QImage image = section->grab().toImage();
    // The grabbed image is in device pixels: at a ratio of 2 it is 584 wide, which gives 292 here.
    // The helper below multiplies back, so (1, 22) reads pixel (2, 44).
    const int w = image.width() / qRound(image.devicePixelRatio());
    auto at = [&](int x, int y) {
        const qreal r = image.devicePixelRatio();
        return QColor(image.pixel(qRound(x * r), qRound(y * r)));
    };
    // The corner outside the rounding shows the column's colour: the theme's dark shade.
    const QColor column = QApplication::palette().color(QPalette::Dark);
    EXPECT_EQ(at(0, 0).rgb(), column.rgb());
    EXPECT_EQ(at(w - 1, 0).rgb(), column.rgb());
    // The header shades from white on the left to grey on the right, below the title's box.
    const QColor left = at(1, 22), right = at(w - 2, 22);
    // One pixel in from each edge the gradient is only nearly at its end colours, 255 and 199,
    // hence the limit and the tolerance.
    EXPECT_GT(left.red(), 250);
    EXPECT_NEAR(right.red(), 199, 3);
    // Below the header: the theme's window colour.
    EXPECT_EQ(at(w / 2, 60).rgb(), QApplication::palette().color(QPalette::Window).rgb());
}
