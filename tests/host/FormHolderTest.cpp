/*
 * Checks how long a window lives while form holders refer to it. A top-level window goes only when
 * it has been reported closed and no holder is left, in either order, and a window with a parent
 * is left to that parent. Deletion is deferred, so the tests flush it before they look at the
 * window.
 */
#include "host/FormHandle.h"
#include "host/FormPtr.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// No event loop runs in these tests, so pending deferred deletes have to be sent by hand.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
}

TEST(FormHolder, DroppingTheLastHolderLeavesAnOpenWindowOpen) {
    QPointer<QWidget> window = new QWidget();
    window->show();
    {
        CGenericFormPtr holder(window);
        CGenericFormPtr copy = holder;
        EXPECT_EQ(copy.window(), window.data());
        EXPECT_TRUE(zem::isHeld(window));
    }
    flushDeletes();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(zem::isHeld(window));
    delete window.data();
}

TEST(FormHolder, ClosedWindowLivesUntilTheLastHolderGoes) {
    QPointer<QWidget> window = new QWidget();
    // Kept on the heap so that the test picks the moment the last holder goes.
    auto* holder = new CGenericFormPtr(window);
    window->close();
    zem::windowClosed(window);
    flushDeletes();
    ASSERT_TRUE(window) << "deleted under a holder";
    EXPECT_EQ(holder->window(), window.data());
    delete holder;
    flushDeletes();
    EXPECT_FALSE(window);
}

TEST(FormHolder, ClosedUnheldWindowIsDeleted) {
    QPointer<QWidget> window = new QWidget();
    zem::windowClosed(window);
    flushDeletes();
    EXPECT_FALSE(window);
}

TEST(FormHolder, HolderOfADestroyedWindowIsEmpty) {
    auto* window = new QWidget();
    CGenericFormPtr holder(window);
    delete window;
    EXPECT_EQ(holder.window(), nullptr);
    EXPECT_TRUE(holder.isEmpty());
}

// The parent owns the page: neither the closed mark nor the last holder's end may delete it.
TEST(FormHolder, ChildPageIsNotDeletedByItsHolders) {
    QWidget parent;
    QPointer<QWidget> page = new QWidget(&parent);
    {
        CGenericFormPtr holder(page);
        zem::windowClosed(page);  // a child marked closed while held
    }
    flushDeletes();
    EXPECT_TRUE(page);
}
