// The render window's states and readouts on images of known values: stopping around a pass
// end, the pixel named under the mouse and panning at magnifications other than 1, the tone kept
// when the window opens again, the luminance histogram and the false-colour view, and its
// statistics on a dark desktop theme.
#include "render/CRaytraceView.h"
#include "render/FalseColourLegend.h"
#include "render/LuminanceHistogramView.h"
#include "render/RTDisplay.h"
#include "render/RaytraceForm.h"
#include "render/StopMessage.h"
#include "shell/NumberBox.h"
#include "support/QtPrint.h"
#include "support/RecordingHost.h"
#include "support/Screenshot.h"
#include "support/ScriptedDialogs.h"
#include "host/Exports.h"
#include "shell/SettingsKey.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/ZemLocalizer.h"

#include <kycore/FilmFiles.h>
#include <kycore/Luminance.h>
#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyRaytraceNotify.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Gives the view a one-pass film whose pixels (x, y; row 0 at the bottom) have the given linear
// values, through a native image file as a saved rendering would come back.
void loadFilm(CRaytraceView& view, int width, int height, const std::function<kycore::Rgb(int, int)>& value) {
    kycore::Film film(width, height, 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            kycore::ChannelRgb c;
            c.add(0, value(x, y));
            film.addSample(x, y, c, 1.0f);
        }
    film.setPasses(1);
    film.setElapsedMs(4000);
    kycore::NativeImageInfo info;
    info.adaptationLuminance = 0.5f;
    const QString path = QDir::temp().filePath(QStringLiteral("known.ZemImage"));
    ASSERT_TRUE(kycore::writeNativeFile(film, info, path.toStdU16String()).ok);
    ASSERT_EQ(view.ReadNativeFile(path.toStdU16String().c_str()), 1);
}

struct ShownImage {
    zem::test::RecordingHost host;
    CRaytraceView view{host.doc.get()};
    RaytraceForm form;
    ShownImage() {
        view.m_pHost = &host;
        view.m_StopAtPass = -1;  // show the image the view holds
        form.m_pView = &view;
        form.m_pHost = &host;
    }
    void show() {
        form.show();
        QApplication::processEvents();
    }
};

void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

QRgb readoutColour(const RaytraceForm& form) {
    return qRgb(form.colorR->text().toInt(), form.colorG->text().toInt(), form.colorB->text().toInt());
}

}  // namespace

TEST(RenderWindowState, ASecondStopJustAfterThePassEndLeavesNoMessageAndTheNextRenderRuns) {
    zem::test::RecordingHost host;
    host.log.setAnswer("PrepareDocument", 1);
    host.log.setAnswer("StartRender", 1);
    CRaytraceView view(host.doc.get());
    view.m_pHost = &host;
    view.m_bAllowContinue = 1;
    view.SetResolutionType(CKyView::kResolutionPixels);
    view.SetPixelRes(64, 48);
    view.LaunchRaytraceWindowModeless();
    RaytraceForm* form = view.window();
    ASSERT_NE(form, nullptr);
    form->stopButton_Click();  // stop at the end of this pass
    ASSERT_NE(form->stopMsg, nullptr);
    // The pass ends on the renderer's thread and carries the stop out ...
    CKyRaytraceNotify passEnd{CKyRaytraceNotify::kPassEnd, 3000, 4, 48};
    EXPECT_EQ(view.Notify(&passEnd), 0);
    // ... and the second click arrives before the window has run the queued actions.
    form->stopButton_Click();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<StopMessage*>(w) && w->isVisible()) ++shown;
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(view.m_bStopAfterPass, 0);

    // Whatever request is left over must not halt the next render after its first pass.
    view.m_bStopAfterPass = 1;
    form->StartRendering();
    EXPECT_EQ(view.m_bStopAfterPass, 0);
    EXPECT_EQ(form->m_Kill, 0);
    CKyRaytraceNotify first{CKyRaytraceNotify::kPassEnd, 700, 1, 48};
    EXPECT_EQ(view.Notify(&first), 1);
    EXPECT_EQ(form->m_Kill, 0);
    form->close();
}

TEST(RenderWindowState, APassLimitGivesTheTimeLeftAtTheRateSoFar) {
    zem::test::RecordingHost host;
    host.log.setAnswer("PrepareDocument", 1);
    CRaytraceView view(host.doc.get());
    view.m_pHost = &host;
    view.SetResolutionType(CKyView::kResolutionPixels);
    view.SetPixelRes(64, 48);
    view.m_StopAtPass = 4;
    view.LaunchRaytraceWindowModeless();
    RaytraceForm* form = view.window();
    ASSERT_NE(form, nullptr);
    struct Case {
        int pass, scanline;
        unsigned elapsed;
        const char* left;
    } cases[] = {
        {2, 24, 3000, "00:00:05"},   // 1.5 of 4 passes in 3 s
        {1, 12, 1000, "00:00:15"},   // a quarter pass in 1 s
        {4, 48, 20000, "00:00:00"},  // the last pass done
        {1, 0, 500, "-"},            // nothing done yet
    };
    for (const Case& c : cases) {
        CKyRaytraceNotify progress{CKyRaytraceNotify::kProgress, c.elapsed, c.pass, c.scanline};
        view.Notify(&progress);
        form->WriteProgress();
        EXPECT_EQ(form->TimeLeft->text().toStdString(), c.left) << c.pass << "/" << c.scanline;
    }
    view.m_StopAtPass = 0;
    form->WriteProgress();
    EXPECT_EQ(form->TimeLeft->text(), QStringLiteral("-"));
    form->close();
}

TEST(RenderWindowState, ReadoutNamesThePixelShownAndDraggingMovesTheImageWithTheMouse) {
    // Odd columns bright red, odd rows bright green, blue rising across the image: a pixel off by
    // one or a flipped row shows another colour.
    const int w = 400, h = 300;
    ShownImage s;
    loadFilm(s.view, w, h, [&](int x, int y) {
        return kycore::Rgb(x % 2 ? 0.8f : 0.2f, y % 2 ? 0.8f : 0.2f, 0.1f + 0.8f * float(x + y) / float(w + h));
    });
    s.show();
    s.form.rtDisplay->setFixedSize(160, 120);
    QApplication::processEvents();
    struct Case {
        float magnification;
        QPoint press, release;
    } cases[] = {{0.5f, {100, 80}, {80, 65}}, {2.0f, {100, 80}, {60, 50}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magnification);
        s.view.SetMagnification(c.magnification);
        s.view.SetOffset(0, 0);
        const QImage before = s.form.rtDisplay->grab().toImage();
        mouse(s.form.rtDisplay, QEvent::MouseButtonPress, c.press, Qt::LeftButton);
        mouse(s.form.rtDisplay, QEvent::MouseMove, c.release, Qt::LeftButton);
        mouse(s.form.rtDisplay, QEvent::MouseButtonRelease, c.release, Qt::NoButton);
        int ox = 0, oy = 0;
        s.view.Offset(ox, oy);
        EXPECT_GT(ox, 0);
        EXPECT_GT(oy, 0);
        const QImage after = s.form.rtDisplay->grab().toImage();
        // What lay under the mouse when it was pressed lies under it where it was let go.
        EXPECT_EQ(after.pixel(c.release), before.pixel(c.press));
        for (const QPoint at : {QPoint(0, 0), QPoint(1, 1), QPoint(37, 5), QPoint(80, 61), QPoint(159, 119)}) {
            mouse(s.form.rtDisplay, QEvent::MouseMove, at, Qt::NoButton);
            EXPECT_EQ(readoutColour(s.form), (after.pixel(at) | 0xFF000000u)) << at.x() << "," << at.y();
            // The value is the linear value of the pixel named.
            const int x = s.form.pixelX->text().toInt();
            EXPECT_EQ(s.form.valueR->text(), x % 2 ? QStringLiteral("0.800") : QStringLiteral("0.200"));
        }
    }
    zem::test::saveScreenshot(&s.form, QStringLiteral("render_window_panned"));
}

TEST(RenderWindowState, OpeningAgainKeepsBrightnessBurnAndSaturation) {
    ShownImage s;
    loadFilm(s.view, 8, 6, [](int, int) { return kycore::Rgb(0.5f); });
    s.view.SetBrightness(0.3f);
    s.view.SetBurn(0.4f);
    s.view.SetSaturation(1.6f);
    for (int showing = 0; showing < 2; ++showing) {
        s.show();
        EXPECT_FLOAT_EQ(s.view.Brightness(), 0.3f);
        EXPECT_FLOAT_EQ(s.view.Burn(), 0.4f);
        EXPECT_FLOAT_EQ(s.view.Saturation(), 1.6f);
        EXPECT_NEAR(s.form.Burn->valueDouble(), 0.4, 1e-6);
        EXPECT_NEAR(s.form.Saturation->valueDouble(), 1.6, 1e-6);
        s.form.close();
    }
}

TEST(RenderWindowState, HistogramAndFalseColoursComeFromTheFilmsLuminance) {
    // 100 pixels of 0.5 cd/m^2, 50 of 40 cd/m^2, 10 black.
    ShownImage s;
    loadFilm(s.view, 16, 10, [](int x, int y) {
        const int i = y * 16 + x;
        return kycore::Rgb(i < 100 ? 0.5f : i < 150 ? 40.0f : 0.0f);
    });
    s.show();
    const kycore::LuminanceHistogram& shown = s.form.Histogram->histogram();
    EXPECT_FLOAT_EQ(shown.low, 0.1f);
    EXPECT_FLOAT_EQ(shown.high, 100.0f);
    ASSERT_EQ(shown.counts.size(), size_t(RaytraceForm::kHistogramBins));
    // 16 bins a decade: 0.5 falls in bin 11, 40 in bin 41.
    EXPECT_EQ(shown.counts[11], 100u);
    EXPECT_EQ(shown.counts[41], 50u);
    EXPECT_EQ(shown.below, 10u);
    EXPECT_EQ(shown.pixels, 160u);
    EXPECT_NEAR(shown.mean, (100 * 0.5 + 50 * 40.0) / 160.0, 1e-4);
    zem::test::saveScreenshot(&s.form, QStringLiteral("render_window_histogram"));

    // A channel multiplier is part of the displayed image: doubled, the image spans 1 to 80
    // cd/m^2, two decades of 24 bins.
    s.view.SetChannelMultiplier(0, 2.0f);
    s.form.UpdateLuminanceViews();
    EXPECT_FLOAT_EQ(s.form.Histogram->histogram().low, 1.0f);
    EXPECT_FLOAT_EQ(s.form.Histogram->histogram().high, 100.0f);
    EXPECT_EQ(s.form.Histogram->histogram().counts[0], 100u);
    EXPECT_EQ(s.form.Histogram->histogram().counts[45], 50u);
    s.view.SetChannelMultiplier(0, 1.0f);
    s.form.UpdateLuminanceViews();

    const int index = s.form.DisplayOption->findData(CKyView::kDisplayFalseColour);
    ASSERT_GE(index, 0);
    s.form.DisplayOption->setCurrentIndex(index);
    emit s.form.DisplayOption->activated(index);
    EXPECT_EQ(s.view.DisplayMode(), CKyView::kDisplayFalseColour);
    EXPECT_TRUE(s.form.Legend->isVisible());
    EXPECT_EQ(s.form.Legend->labels(), (QStringList{"0.1", "1", "10", "100"}));
    const QImage display = s.form.rtDisplay->grab().toImage();
    auto expected = [](float cd) {
        const kycore::Rgb c = kycore::falseColour(kycore::falseColourPosition(cd, 0.1f, 100.0f));
        auto b = [](float v) { return int(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f)); };
        return qRgb(b(c.r), b(c.g), b(c.b));
    };
    // The display's top row is the film's row 9 (40 cd/m^2 up to column 5, then black), its
    // second the film's row 8 (40 cd/m^2), its tenth the film's row 0 (0.5 cd/m^2).
    EXPECT_EQ(display.pixel(0, 9), expected(0.5f));
    EXPECT_EQ(display.pixel(10, 1), expected(40.0f));
    EXPECT_EQ(display.pixel(2, 0), expected(40.0f));
    EXPECT_EQ(display.pixel(10, 0), expected(0.0f));
    // Brighter is further along the scale towards red.
    EXPECT_GT(qRed(display.pixel(10, 1)), qRed(display.pixel(0, 9)));
    EXPECT_LT(qBlue(display.pixel(10, 1)), qBlue(display.pixel(0, 9)));
    zem::test::saveScreenshot(&s.form, QStringLiteral("render_window_false_colour"));
    // The context menu's alpha item and the choice agree.
    s.form.showAlphaChannel->trigger();
    EXPECT_EQ(s.view.DisplayMode(), CKyView::kDisplayAlpha);
    EXPECT_EQ(s.form.DisplayOption->currentData().toInt(), CKyView::kDisplayAlpha);
    EXPECT_FALSE(s.form.Legend->isVisible());
}

TEST(RenderWindowState, StatisticsStayReadableOnADarkTheme) {
    const QPalette before = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    dark.setColor(QPalette::Button, QColor(55, 55, 55));
    dark.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    QApplication::setPalette(dark);
    {
        ShownImage s;
        s.show();
        auto relative = [](QRgb c) {
            auto lin = [](int v) {
                const double s = v / 255.0;
                return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
        };
        for (const char* name : {"passCaption", "Pass", "resolutionCaption", "generalHeading", "Magnification"}) {
            auto* label = s.form.findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_NE(label, nullptr) << name;
            const QImage picture = label->grab().toImage();
            double lo = 1.0, hi = 0.0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const double l = relative(picture.pixel(x, y));
                    lo = std::min(lo, l);
                    hi = std::max(hi, l);
                }
            // Text against its panel at least at the contrast of WCAG's level AA.
            EXPECT_GE((hi + 0.05) / (lo + 0.05), 4.5) << name;
        }
        zem::test::saveScreenshot(&s.form, QStringLiteral("render_window_dark_theme"));
    }
    QApplication::setPalette(before);
}

TEST(RenderWindowState, SavingAddsTheFormatsExtensionAndOnlyAWrittenImageCountsAsSaved) {
    ShownImage s;
    loadFilm(s.view, 8, 6, [](int x, int) { return kycore::Rgb(0.1f * float(x)); });
    s.show();
    zem::test::ScriptedDialogs script;
    const QString folder = QDir::temp().filePath(QStringLiteral("saves"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A name without extension, PNG chosen: a PNG file named so.
    script.paths = {folder + QStringLiteral("/dining")};
    script.filterNumbers = {4};
    s.form.saveRendering_Click();
    ASSERT_EQ(script.count("saveFile"), 1);
    const QString shown = script.asked.back().filterText;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("JPEG (*.jpg);;TIFF (*.tif);;"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral(") ("))) << shown.toStdString();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/dining.png")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/dining")));
    EXPECT_EQ(QImage(folder + QStringLiteral("/dining.png")).size(), QSize(8, 6));
    EXPECT_EQ(s.view.m_bSaved, 1);

    // A write that fails leaves the image unsaved, so the overwrite warning stays on.
    s.view.m_bSaved = 0;
    script.paths = {folder + QStringLiteral("/missing/dining")};
    script.filterNumbers = {4};
    script.buttons = {QMessageBox::Ok};
    s.form.saveRendering_Click();
    EXPECT_EQ(script.count("message"), 1);
    EXPECT_EQ(s.view.m_bSaved, 0);
}

TEST(RenderWindowState, DisplayChoicesByKeyKeepTheImageWhereItWas) {
    // Dark left of image column 300, bright from it on; shown twice enlarged and panned, in a
    // window fitted to the image as the render window is.
    ShownImage s;
    loadFilm(s.view, 800, 600, [](int x, int) { return kycore::Rgb(x >= 300 ? 0.8f : 0.05f); });
    s.view.SetMagnification(2.0f);
    s.view.SetOffset(150, 60);
    s.show();
    s.form.resize(s.form.infoBox->width() + 640, s.form.minimumSizeHint().height());
    QApplication::processEvents();
    const QRect display = s.form.rtDisplay->geometry();
    const QSize window = s.form.size();
    // The form's column where the image turns bright along a row of the display.
    const auto edge = [&] {
        const QImage shown = s.form.grab().toImage();
        const int y = display.top() + 20;
        const auto apart = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        };
        // The first column nearer the colour of the right than that of the left: the middle of
        // a step the denoiser has softened.
        const QRgb left = shown.pixel(display.left(), y), right = shown.pixel(display.right(), y);
        if (apart(left, right) < 90) return -1;
        for (int x = display.left() + 1; x <= display.right(); ++x)
            if (apart(shown.pixel(x, y), right) < apart(shown.pixel(x, y), left)) return x;
        return -1;
    };
    const int before = edge();
    ASSERT_EQ(before, display.left() + 2 * (300 - 150));
    s.form.DisplayOption->setFocus();
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(s.form.DisplayOption, key);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        const int choice = s.form.DisplayOption->currentData().toInt();
        SCOPED_TRACE(s.form.DisplayOption->currentText().toStdString());
        EXPECT_EQ(s.form.CurrentDisplayChoice(), choice);
        EXPECT_EQ(s.form.size(), window);
        EXPECT_EQ(s.form.rtDisplay->geometry(), display);
        int ox = 0, oy = 0;
        s.view.Offset(ox, oy);
        EXPECT_EQ(QPoint(ox, oy), QPoint(150, 60));
        // The alpha channel has no edge; the images and their false colours keep theirs (the
        // denoised ones within an image pixel, the width of their smoothing).
        if (choice != CKyView::kDisplayAlpha) {
            EXPECT_NEAR(edge(), before, 2);
        }
    };
    for (int i = 1; i < s.form.DisplayOption->count(); ++i) press(Qt::Key_Down);
    EXPECT_EQ(s.form.DisplayOption->currentIndex(), s.form.DisplayOption->count() - 1);
    for (int i = 1; i < s.form.DisplayOption->count(); ++i) press(Qt::Key_Up);
    EXPECT_EQ(s.view.DisplayMode(), CKyView::kDisplayImage);
    zem::test::saveScreenshot(&s.form, QStringLiteral("render_window_choices_by_key"));
}

TEST(RenderWindowState, TheEndStateFitsWithoutMovingTheImageOrCuttingTheHistogram) {
    // A render that stops shows its end state above the figures, in German on two lines; the
    // window fitted to the panel keeps its size and its display, and the histogram its scale.
    for (const auto& [lcid, language] : {std::pair{1033, "ENG"}, std::pair{1031, "DEU"}}) {
        SCOPED_TRACE(language);
        zem::SettingsKey(zem::SettingsKey::productKeyPath()).writeInt32(QStringLiteral("LCID"), lcid);
        ASSERT_EQ(InitKyWinForms(), 1);
        ASSERT_EQ(WinFormsLocalizer::m_pLocalizer->m_Language, language);
        ShownImage s;
        loadFilm(s.view, 320, 240, [](int x, int) { return kycore::Rgb(x >= 100 ? 0.8f : 0.05f); });
        s.show();
        s.form.resize(s.form.minimumSizeHint());
        QApplication::processEvents();
        const QSize window = s.form.size();
        const QRect display = s.form.rtDisplay->geometry();
        s.form.ShowEndState();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        ASSERT_TRUE(s.form.StatusText->isVisible());
        EXPECT_TRUE(s.form.StatusText->text().contains(QLatin1Char('1'))) << s.form.StatusText->text().toStdString();
        EXPECT_EQ(s.form.size(), window);
        EXPECT_EQ(s.form.rtDisplay->geometry(), display);
        // The whole end state is shown, and the histogram keeps the height its figures need.
        EXPECT_GE(s.form.StatusText->height(), s.form.StatusText->heightForWidth(s.form.StatusText->width()));
        EXPECT_GE(s.form.Histogram->height(), s.form.Histogram->sizeHint().height());
        // The false colours' legend too finds its room below it.
        s.form.SetDisplayMode(CKyView::kDisplayFalseColour);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        EXPECT_EQ(s.form.size(), window);
        EXPECT_GE(s.form.Histogram->height(), s.form.Histogram->sizeHint().height());
        EXPECT_GE(s.form.Legend->height(), s.form.Legend->minimumHeight());
        zem::test::saveScreenshot(&s.form, QStringLiteral("render_window_end_state_%1").arg(QString::fromLatin1(language)));
    }
    zem::SettingsKey(zem::SettingsKey::productKeyPath()).writeInt32(QStringLiteral("LCID"), 1033);
    ASSERT_EQ(InitKyWinForms(), 1);
}
