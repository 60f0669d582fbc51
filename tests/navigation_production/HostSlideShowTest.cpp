// The slide show and the sun study from the WalkAbout window of the real host: the dialogs
// driven as a user would, the frames rendered by the host's renderer and written to disk.
#include "WindowFixture.h"

#include "NavHost.h"

#include "navigation/slides/SlideQuality.h"
#include "navigation/slides/SlideShowForm.h"
#include "navigation/sunstudy/SunStudy.h"
#include "navigation/walkabout/NavForm.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyView.h>

#include <QAction>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPushButton>

using namespace zemhost_test;

namespace {

class HostProductionTest : public WindowTest {
protected:
    NavForm* open() {
        host().StartWalkAbout();
        const auto forms = window->findChildren<NavForm*>();
        if (forms.isEmpty()) return nullptr;
        forms.front()->resize(760, 700);
        QCoreApplication::processEvents();
        return forms.front();
    }
    // Small frames keep the renders short.
    static void smallFrames(CNavInfo* nav) {
        CKyView* view = nav->m_pNavView;
        view->SetResolutionType(CKyView::kResolutionPixels);
        view->SetPixelRes(48, 36);
        view->SetResolution(48, 36);
    }
    static QStringList frames(const QString& folder) {
        return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    }
};

}  // namespace

TEST_F(HostProductionTest, ASlideShowOfTwoViewsIsRenderedByTheHost) {
    openBoxes();
    NavForm* form = open();
    ASSERT_TRUE(form);
    CNavInfo* nav = form->m_pInfo;
    smallFrames(nav);
    ASSERT_TRUE(nav->SaveView(u"Near"));
    nav->WalkTurn(0.4f);
    nav->WalkForward(-2.0f);
    ASSERT_TRUE(nav->SaveView(u"Far"));
    const QString out = QDir(folder).filePath(QStringLiteral("slides"));
    QDir().mkpath(out);
    dialogs.paths.push_back(out);

    zem::test::whenModal(
        [&](QDialog* dialog) {
            auto* slides = qobject_cast<SlideShowForm*>(dialog);
            ASSERT_TRUE(slides);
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
    form->findChild<QAction*>(QStringLiteral("Slides"))->trigger();

    // Two rests of two frames and one move of two frames between them.
    const QStringList written = frames(out);
    ASSERT_EQ(written, (QStringList{"00001.png", "00002.png", "00003.png", "00004.png", "00005.png", "00006.png"}));
    const QImage first(QDir(out).filePath(written.first()));
    const QImage last(QDir(out).filePath(written.last()));
    ASSERT_EQ(first.size(), QSize(40, 32));
    EXPECT_NE(first, last) << "the two views show the boxes from different places";
    EXPECT_EQ(QImage(QDir(out).filePath(written[1])), first) << "a resting frame repeats its slide";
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
    nav->m_SunMinutes = 60;
    nav->m_SunMinutesPerFrame = 60;
    nav->m_SunPasses = 1;
    nav->m_SunSize[0] = 40;
    nav->m_SunSize[1] = 30;
    const QString out = QDir(folder).filePath(QStringLiteral("sun"));
    QDir().mkpath(out);
    dialogs.paths.push_back(out);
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
}
