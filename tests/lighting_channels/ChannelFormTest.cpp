/*
 * Drives the channel form through its widgets and checks that document, view and host follow.
 * Showing the form fills it from the view's multipliers and the document's names; afterwards an
 * edit in a spin box or slider goes to the view, and an edit of a name goes to the document and is
 * reported to the host. The position of the window is kept in a static member shared by all forms.
 */
#include "lighting/ChannelForm.h"
#include "shell/NumberBox.h"
#include "support/QtPrint.h"
#include "support/RecordingHost.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyView.h>

#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Counts repaint requests of the render display.
class CountingDisplay : public QWidget {
public:
    int paints = 0;

protected:
    bool event(QEvent* e) override {
        // One repaint may count twice, as request and as paint, so tests should only ask whether
        // the count is above zero.
        if (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint) ++paints;
        return QWidget::event(e);
    }
};

// The form holds plain pointers to the other members. It is declared last and so destroyed first,
// before anything it points to.
struct Fixture {
    zem::test::RecordingHost host;
    CKyDoc& doc = *host.doc;
    CKyView view{&doc};
    CountingDisplay display;
    ChannelForm form;

    explicit Fixture(int channels, int background = 0) {
        doc.SetNumLightingChannels(channels);
        form.m_pView = &view;
        form.m_pDoc = &doc;
        form.m_pHost = &host;
        form.rtDisplay = &display;
        form.m_bBackground = background;
    }
};

}  // namespace

TEST(ChannelForm, ShowsMultipliersNamesAndUsableRows) {
    Fixture f(2);
    f.view.SetChannelMultiplier(0, 7.5f);
    f.view.SetChannelMultiplier(1, 0.333f);
    f.doc.SetChannelName(1, u"Lamps");
    f.form.show();
    EXPECT_EQ(f.form.ChannelText[0]->displayText(), QStringLiteral("7.5000"));
    // The slider covers 0 to 5 in hundredths, so 7.5 rests at its end of 500 while the text shows
    // the full value.
    EXPECT_EQ(f.form.Channel[0]->value(), 500);
    EXPECT_EQ(f.form.Channel[1]->value(), 33);  // truncated when filling
    EXPECT_EQ(f.form.textBox[1]->text(), QStringLiteral("Lamps"));
    for (int row = 0; row < ChannelForm::kRows; ++row) {
        const bool usable = row < 2;
        EXPECT_EQ(f.form.Channel[row]->isEnabled(), usable) << row;
        EXPECT_EQ(f.form.ChannelText[row]->isEnabled(), usable) << row;
        // The first eight names can be edited whatever the number of channels; the ninth row
        // belongs to the background, which is off here.
        EXPECT_EQ(f.form.textBox[row]->isEnabled(), row < 8) << row;
    }
    EXPECT_FALSE(f.host.log.called("ChannelNamesChanged"));  // filling is not an edit
    zem::test::saveScreenshot(&f.form, QStringLiteral("channel_form"));
}

TEST(ChannelForm, SpinBoxAndSliderWriteTheMultiplier) {
    // Typing rounds to the nearest slider step: 0.004 gives 0 and 0.005 gives 1. The moved slider
    // must not write back, or 12.0 would become 5.0 and 0.004 would become 0.
    struct Case {
        double typed;
        int slider;
        float multiplier;
    } cases[] = {{2.5, 250, 2.5f}, {12.0, 500, 12.0f}, {0.004, 0, 0.004f}, {0.005, 1, 0.005f}};
    for (const Case& c : cases) {
        Fixture f(8);
        f.form.show();
        f.form.ChannelText[3]->setValue(c.typed);
        EXPECT_EQ(f.form.Channel[3]->value(), c.slider) << c.typed;
        EXPECT_FLOAT_EQ(f.view.ChannelMultiplier(3), c.multiplier) << c.typed;
    }
    Fixture f(8);
    f.form.show();
    f.display.resize(64, 64);
    f.display.show();
    // Lets the paints caused by showing the window pass before the counter is reset, so that only
    // the slider's effect is counted.
    QCoreApplication::processEvents();
    f.display.paints = 0;
    f.form.Channel[5]->setValue(137);
    QCoreApplication::processEvents();
    EXPECT_GT(f.display.paints, 0);
    EXPECT_FLOAT_EQ(f.view.ChannelMultiplier(5), 137 * 0.01f);
    EXPECT_EQ(f.form.ChannelText[5]->displayText(), QStringLiteral("1.3700"));
    EXPECT_EQ(f.form.Channel[5]->value(), 137);
}

TEST(ChannelForm, BackgroundRowFollowsTheRenderWindow) {
    for (int background : {0, 1}) {
        Fixture f(1, background);
        f.form.show();
        EXPECT_EQ(f.form.Channel[8]->isEnabled(), background == 1);
        EXPECT_EQ(f.form.textBox[8]->isEnabled(), background == 1);
    }
}

TEST(ChannelForm, RenamingWritesTheDocumentAndTellsTheHostPerKeystroke) {
    Fixture f(4);
    f.form.show();
    f.form.textBox[0]->clear();
    // Drops whatever emptying the box has logged, leaving one call for each of the three keys.
    f.host.log.clear();
    QTest::keyClicks(f.form.textBox[0], QStringLiteral("Sun"));
    EXPECT_EQ(f.host.log.count("ChannelNamesChanged"), 3);
    EXPECT_EQ(f.doc.ChannelName(0), std::u16string(u"Sun"));
}

TEST(ChannelForm, NextWindowOpensWhereTheLastWasMoved) {
    // The static position outlives each form, so one left by an earlier test has to be reset
    // first.
    ChannelForm::m_Location = QPoint();
    {
        Fixture f(1);
        f.form.show();
        f.form.move(140, 90);
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(ChannelForm::m_Location.isNull());
    const QPoint remembered = ChannelForm::m_Location;
    Fixture g(1);
    g.form.show();
    EXPECT_EQ(g.form.pos(), remembered);
}
