// The slide show and the sun study from the WalkAbout window of the real host: the dialogs
// driven as a user would, the frames rendered by the host's renderer and written to disk.
#include "WindowFixture.h"

#include "NavHost.h"

#include "navigation/slides/SlideQuality.h"
#include "navigation/slides/SlideShowForm.h"
#include "navigation/sunstudy/SunStudy.h"
#include "navigation/walkabout/NavForm.h"
#include "render/RaytraceForm.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyView.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPushButton>

using namespace zemhost_test;

namespace {

// These tests run the slide show and the sun study end to end and check three results: the files
// on disk, the closing message and the render windows seen on the way. Each test opens the
// WalkAbout form, sets a small run through its CNavInfo record and queues the output folder in
// dialogs.paths. The modal handlers have to be armed before the action is triggered, because
// trigger() returns only when the run is over. RenderWindowWatch samples the render windows from a
// timer during that blocking call.
class HostProductionTest : public WindowTest {
protected:
    // Starts WalkAbout through the host, then looks for the form among the children of the main
    // window. Returns null when none was created, so callers assert on the result before they use
    // it.
    NavForm* open() {
        host().StartWalkAbout();
        const auto forms = window->findChildren<NavForm*>();
        if (forms.isEmpty()) return nullptr;
        forms.front()->resize(760, 700);
        // Lets the resize be delivered before a test uses the form.
        QCoreApplication::processEvents();
        return forms.front();
    }
    // Small frames keep the renders short.
    static void smallFrames(CNavInfo* nav) {
        CKyView* view = nav->m_pNavView;
        // The view takes its size in pixels, and both size settings below get the same 48 x 36.
        view->SetResolutionType(CKyView::kResolutionPixels);
        view->SetPixelRes(48, 36);
        view->SetResolution(48, 36);
    }
    // Names only, without the folder. The frame numbers are padded with zeros to five digits, so
    // name order is frame order.
    static QStringList frames(const QString& folder) {
        return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    }
    // A sun study of `frames` hours, frames of 40 x 30 with one pass, into a new folder.
    QString sunStudy(CNavInfo* nav, int frames) {
        // Both ends of the span are rendered, hence the minus one: 2 frames span 60 minutes and 3
        // frames span 120, at one frame per 60 minutes.
        nav->m_SunMinutes = 60 * (frames - 1);
        nav->m_SunMinutesPerFrame = 60;
        nav->m_SunPasses = 1;
        nav->m_SunSize[0] = 40;
        nav->m_SunSize[1] = 30;
        const QString out = QDir(folder).filePath(QStringLiteral("sun"));
        QDir().mkpath(out);
        // The scripted answer for the folder dialog, queued before the run asks for it.
        dialogs.paths.push_back(out);
        return out;
    }
};

// Records, while it lives, the run progress each render window showed in its title and status bar.
class RenderWindowWatch {
public:
    // Samples the open windows instead of being told of them. The ticks arrive while the dialogs
    // and renders run their event loops inside trigger(). The timer is a member, so the sampling
    // ends with the watch.
    RenderWindowWatch() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<RaytraceForm*>(w);
                // A render window without visible progress text is passed over.
                if (!form || !form->isVisible() || !form->runProgress->isVisible()) continue;
                const QString seen = form->runProgress->text();
                // Stays empty as long as each sampled title starts with the progress text.
                // Otherwise it keeps the last title that did not.
                if (!form->windowTitle().startsWith(seen)) titleMismatch = form->windowTitle();
                // The same text is seen on many ticks. It is kept once, in the order of first
                // appearance, so the tests can compare whole lists.
                if (!progress.contains(seen)) progress << seen;
                if (!owners.contains(form->parentWidget())) owners << form->parentWidget();
            }
        });
        // The interval is short because a window that opens and closes between two ticks goes
        // unrecorded.
        m_timer.start(2);
    }
    QStringList progress;
    QString titleMismatch;
    QList<QWidget*> owners;

private:
    QTimer m_timer;
};

}  // namespace

// At 2 frames per second, a delay of 1 second gives 2 frames for each slide and a transition of 1
// second gives 2 frames between them: 2 + 2 + 2 = 6.
TEST_F(HostProductionTest, ASlideShowOfTwoViewsIsRenderedByTheHost) {
    openBoxes();
    NavForm* form = open();
    ASSERT_TRUE(form);
    CNavInfo* nav = form->m_pInfo;
    smallFrames(nav);
    ASSERT_TRUE(nav->SaveView(u"Near"));
    // Turns and moves the view between the two saves. The later check that the first and last
    // frames differ depends on it.
    nav->WalkTurn(0.4f);
    nav->WalkForward(-2.0f);
    ASSERT_TRUE(nav->SaveView(u"Far"));
    const QString out = QDir(folder).filePath(QStringLiteral("slides"));
    QDir().mkpath(out);
    dialogs.paths.push_back(out);

    zem::test::whenModal(
        [&](QDialog* dialog) {
            auto* slides = qobject_cast<SlideShowForm*>(dialog);
            // A fatal assertion in a handler leaves only the handler, not the test, so the checks
            // after trigger() still run.
            ASSERT_TRUE(slides);
            // Armed before AddView is triggered, since that call blocks in the view selection
            // dialog until it is accepted.
            zem::test::acceptWhenModal(
                [](QDialog* select) {
                    auto* list = select->findChild<QListWidget*>(QStringLiteral("listBox1"));
                    for (const QString& name : {QStringLiteral("Near"), QStringLiteral("Far")})
                        list->findItems(name, Qt::MatchExactly).front()->setSelected(true);
                },
                QStringLiteral("SelectViewForm"));
            slides->AddView->trigger();
            slides->Delay->setValue(1.0);
            slides->Transition->setValue(1.0);
            slides->pQuality->framesPerSecond->setValue(2.0);
            slides->pQuality->passesPerFrame->setValue(1.0);
            // The show's own resolution, not the WalkAbout view's 48 x 36.
            slides->pQuality->ResX->setValue(40.0);
            slides->pQuality->ResY->setValue(32.0);
            zem::test::saveScreenshot(slides, QStringLiteral("host-slideshow"));
            slides->Raytrace->click();
        },
        QStringLiteral("SlideShowForm"));
    // Has to exist before the trigger below and outlive it, as the render windows come and go
    // inside that call.
    RenderWindowWatch watch;
    form->findChild<QAction*>(QStringLiteral("Slides"))->trigger();
    // The second frame of each rest repeats the first without a render.
    EXPECT_EQ(watch.progress, (QStringList{"Slide Show: frame 1 of 6", "Slide Show: frame 3 of 6",
                                           "Slide Show: frame 4 of 6", "Slide Show: frame 5 of 6"}));
    // One message for the whole run, not one for each frame.
    ASSERT_EQ(dialogs.count("message"), 1);
    EXPECT_EQ(dialogs.asked.back().text, QStringLiteral("6 frames were written to %1.").arg(QDir::toNativeSeparators(out)));

    // Two rests of two frames and one move of two frames between them.
    const QStringList written = frames(out);
    ASSERT_EQ(written, (QStringList{"00001.png", "00002.png", "00003.png", "00004.png", "00005.png", "00006.png"}));
    const QImage first(QDir(out).filePath(written.first()));
    const QImage last(QDir(out).filePath(written.last()));
    // A file that cannot be decoded loads as a null image of size 0 x 0 and stops the test here.
    // Otherwise two null images would pass the equality check below.
    ASSERT_EQ(first.size(), QSize(40, 32));
    EXPECT_NE(first, last) << "the two views show the boxes from different places";
    // Pixels can be compared exactly because the second frame of a rest is not rendered again.
    EXPECT_EQ(QImage(QDir(out).filePath(written[1])), first) << "a resting frame repeats its slide";
    // Enlarged copies for viewing, written only when the variable is set. No check reads them.
    const QString shots = qEnvironmentVariable("ZEM_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        first.scaled(480, 360).save(QDir(shots).filePath(QStringLiteral("host-slide-frame1.png")));
        QImage(QDir(out).filePath(written[3])).scaled(480, 360).save(QDir(shots).filePath(QStringLiteral("host-slide-frame4.png")));
        last.scaled(480, 360).save(QDir(shots).filePath(QStringLiteral("host-slide-frame6.png")));
    }
}

TEST_F(HostProductionTest, ASunStudyIsRenderedByTheHost) {
    openBoxes();
    NavForm* form = open();
    ASSERT_TRUE(form);
    CNavInfo* nav = form->m_pInfo;
    const QString out = sunStudy(nav, 2);
    RenderWindowWatch watch;
    zem::test::whenModal(
        [&](QDialog* dialog) {
            zem::test::saveScreenshot(dialog, QStringLiteral("host-sunstudy"));
            dialog->findChild<QPushButton*>(QStringLiteral("Raytrace"))->click();
        },
        QStringLiteral("SunStudy"));
    form->findChild<QAction*>(QStringLiteral("buttonSunStudy"))->trigger();
    const QStringList written = frames(out);
    ASSERT_EQ(written, (QStringList{"00001.png", "00002.png"}));
    EXPECT_EQ(QImage(QDir(out).filePath(written.first())).size(), QSize(40, 30));
    zem::test::saveScreenshot(form, QStringLiteral("host-walkabout-after-sunstudy"));
    // Each frame's render window said where the run was, and belonged to the WalkAbout window,
    // which gets its turn back after each frame instead of the host's main window.
    EXPECT_EQ(watch.progress, (QStringList{"Sun Study: frame 1 of 2", "Sun Study: frame 2 of 2"}));
    EXPECT_TRUE(watch.titleMismatch.isEmpty()) << watch.titleMismatch.toStdString();
    // A single entry means that no sampled window had another parent.
    EXPECT_EQ(watch.owners, (QList<QWidget*>{form->window()}));
    // One closing word, and no progress left for a render outside the run.
    ASSERT_EQ(dialogs.count("message"), 1);
    EXPECT_EQ(dialogs.asked.back().title, QStringLiteral("Sun Study"));
    EXPECT_EQ(dialogs.asked.back().text, QStringLiteral("2 frames were written to %1.").arg(QDir::toNativeSeparators(out)));
    EXPECT_EQ(dialogs.asked.back().icon, QMessageBox::Information);
    EXPECT_EQ(nav->m_RunProgress[0], 0);
}

// Stop has to end the run, not just the frame: with three frames due, one render window opens and
// no file is left.
TEST_F(HostProductionTest, StopInTheFirstFramesWindowEndsTheWholeSunStudyAtOnce) {
    openBoxes();
    NavForm* form = open();
    ASSERT_TRUE(form);
    CNavInfo* nav = form->m_pInfo;
    const QString out = sunStudy(nav, 3);
    // Set after sunStudy(), which asks for a single pass.
    nav->m_SunPasses = 50;  // the first frame is still rendering when Stop is pressed
    // Also proves that the inner handler ran. Without the count, a render window that never opened
    // would skip the checks inside it unnoticed.
    int renderWindows = 0;
    bool closedAtOnce = false;
    zem::test::whenModal(
        [&](QDialog* dialog) {
            // Armed before Raytrace is clicked, because the render window opens during that click.
            zem::test::whenModal(
                [&](QDialog* render) {
                    ++renderWindows;
                    auto* window = qobject_cast<RaytraceForm*>(render);
                    ASSERT_TRUE(window);
                    zem::test::saveScreenshot(window, QStringLiteral("host-sunstudy-frame-window"));
                    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Sun Study: frame 1 of 3 - ")))
                        << window->windowTitle().toStdString();
                    window->stopButton_Click();
                    // Read straight after the call, with no event loop between, so the window must
                    // have closed within stopButton_Click() itself.
                    closedAtOnce = !window->isVisible();
                    // Keeps a failed check from leaving a modal window open that would block the
                    // test.
                    if (!closedAtOnce) window->close();
                },
                QStringLiteral("RaytraceForm"));
            dialog->findChild<QPushButton*>(QStringLiteral("Raytrace"))->click();
        },
        QStringLiteral("SunStudy"));
    form->findChild<QAction*>(QStringLiteral("buttonSunStudy"))->trigger();
    EXPECT_EQ(renderWindows, 1);
    EXPECT_TRUE(closedAtOnce) << "no wait for the pass to end";
    EXPECT_TRUE(frames(out).isEmpty());
    ASSERT_EQ(dialogs.count("message"), 1);
    EXPECT_EQ(dialogs.asked.back().text,
              QStringLiteral("Stopped at frame 1 of 3; 0 frames were written to %1.").arg(QDir::toNativeSeparators(out)));
    // A stopped run closes with a warning, a finished one with information.
    EXPECT_EQ(dialogs.asked.back().icon, QMessageBox::Warning);
}
