/*
 * Checks a form that edits a render view reached through its host. Reset copies the view's values
 * into the controls, limited to what the boxes can show, and must write nothing; later edits go
 * straight back to the view. The focal distance passes through the host's unit conversion on both
 * ways, since the view keeps meters while the box shows drawing units. Values are set in the view
 * before Reset, and the host's log is cleared afterwards wherever calls are counted.
 */
#include "render/CRaytraceView.h"
#include "render/RenderTabForm.h"
#include "shell/NumberBox.h"
#include "support/QtPrint.h"
#include "support/RecordingHost.h"

#include <kyobjects/CKyDoc.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The recording host with a distance the user picks in the drawing when PickDistance answers 1.
class PickingHost : public zem::test::RecordingHost {
public:
    // Given in drawing units, like the number in the focal distance box; the form has to convert
    // it before storing.
    float picked = 0.0f;
    // The base call comes first because it records the call and supplies the queued answer. With
    // answer 0 the distance is not replaced by the picked one, as when the user cancels.
    int PickDistance(CKyDoc* pDoc, float& distance) override {
        const int answer = RecordingHost::PickDistance(pDoc, distance);
        if (answer) distance = picked;
        return answer;
    }
};

// The view is built from the document owned by host, so host must be declared before it. The form
// comes last and is therefore destroyed before both.
struct Fixture {
    PickingHost host;
    CRaytraceView view{host.doc.get()};
    RenderTabForm form;

    Fixture() {
        host.renderView = &view;
        form.m_pHost = &host;
    }
    void reset() {
        form.Reset();
        host.log.clear();
    }
};

constexpr float kInchesPerMeter = 39.370079f;

// Types as a user would: the selection makes the first key replace the old number instead of
// adding to it, and Return commits the text.
void typeInto(zem::NumberBox* box, const QString& text) {
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

}  // namespace

// Each stored number is outside its box except the height 2.5: 8 shows as 16, 500 as 10000 and
// 1500 as 1000.00. The view must keep 8, 500 and 1500, so merely opening the form does not alter a
// document.
TEST(RenderTabForm, StoredValuesOutsideTheBoxesAreShownAtTheLimitsWithoutChangingTheView) {
    Fixture f;
    f.view.SetResolutionType(CKyView::kResolutionPixels);
    f.view.SetPixelRes(8, 8);
    f.view.SetTotalPixels(500);
    f.view.SetPageSize(1500.0f, 2.5f);
    f.view.SetPageUnits(7);
    f.form.Reset();
    EXPECT_EQ(f.form.pixelWidth->displayText(), QStringLiteral("16"));
    EXPECT_EQ(f.form.pixelHeight->displayText(), QStringLiteral("16"));
    EXPECT_EQ(f.form.totalPixels->displayText(), QStringLiteral("10000"));
    EXPECT_EQ(f.form.pageWidth->displayText(), QStringLiteral("1000.00"));
    EXPECT_EQ(f.form.pageHeight->displayText(), QStringLiteral("2.50"));
    // Unit 7 has no entry in the list, and the form falls back to entry 1, Centimeters.
    EXPECT_EQ(f.form.pageUnits->currentIndex(), 1);
    int w = 0, h = 0;
    f.view.PixelRes(w, h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(f.view.TotalPixels(), 500);
    EXPECT_EQ(f.view.PageUnits(), 7);
    float pw = 0, ph = 0;
    f.view.PageSize(pw, ph);
    EXPECT_EQ(pw, 1500.0f);
}

TEST(RenderTabForm, PixelResolutionIsWrittenWithBothValuesAlsoWhenHeightLosesFocus) {
    Fixture f;
    f.view.SetResolutionType(CKyView::kResolutionPixels);
    f.view.SetPixelRes(8, 8);
    f.reset();
    // Leaving the height box writes what it shows.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // Sending the event directly runs the handler at once and needs no window with real focus.
    // Width and height are stored as a pair, so the width also goes from 8 to the 16 its box
    // shows, although only the height was left.
    QApplication::sendEvent(f.form.pixelHeight, &out);
    int w = 0, h = 0;
    f.view.PixelRes(w, h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    // The new width is stored with the 16 in the height box; the pair becomes 1024 by 16.
    f.form.pixelWidth->setValue(1024.0);
    f.view.PixelRes(w, h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 16);
    typeInto(f.form.pixelHeight, QStringLiteral("768"));
    f.view.PixelRes(w, h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
}

TEST(RenderTabForm, ResolutionTypeChoosesTheUsableControls) {
    struct Case {
        int stored;
        // A pointer to member lets the table name a radio button before any form exists; every
        // case then applies it to the form of its own fixture.
        QRadioButton* RenderTabForm::*radio;
        bool total, pixels, print;
    } cases[] = {{1, &RenderTabForm::radioViewport, true, false, false},
                 {2, &RenderTabForm::radioPixels, false, true, false},
                 {3, &RenderTabForm::radioPrint, false, false, true},
                 {0, &RenderTabForm::radioViewport, true, false, false}};
    for (const Case& c : cases) {
        Fixture f;
        f.view.SetResolutionType(c.stored);
        f.form.Reset();
        EXPECT_TRUE((f.form.*c.radio)->isChecked()) << c.stored;
        // Type 0 matches no button and shows as Viewport, yet the view must still hold 0 after
        // filling.
        EXPECT_EQ(f.view.ResolutionType(), c.stored) << "filling writes nothing";
        EXPECT_EQ(f.form.totalPixels->isEnabled(), c.total) << c.stored;
        EXPECT_EQ(f.form.labelTotalPixels->isEnabled(), c.total) << c.stored;
        // The casts give the list one element type, since number boxes and labels are different
        // classes.
        for (QWidget* w : {static_cast<QWidget*>(f.form.pixelWidth), static_cast<QWidget*>(f.form.pixelHeight),
                           static_cast<QWidget*>(f.form.labelPixelX), static_cast<QWidget*>(f.form.labelPixelY)})
            EXPECT_EQ(w->isEnabled(), c.pixels) << c.stored << " " << w->objectName().toStdString();
        for (QWidget* w : {static_cast<QWidget*>(f.form.pageUnits), static_cast<QWidget*>(f.form.pageWidth),
                           static_cast<QWidget*>(f.form.pageHeight), static_cast<QWidget*>(f.form.pageDensity),
                           static_cast<QWidget*>(f.form.labelDensity)})
            EXPECT_EQ(w->isEnabled(), c.print) << c.stored << " " << w->objectName().toStdString();
    }

    // The rest covers the user's side: a click stores the type and switches the controls at once,
    // without another Reset.
    Fixture f;
    f.reset();
    f.form.radioPrint->click();
    EXPECT_EQ(f.view.ResolutionType(), CKyView::kResolutionPrint);
    EXPECT_TRUE(f.form.pageDensity->isEnabled());
    EXPECT_FALSE(f.form.totalPixels->isEnabled());
    f.form.radioPixels->click();
    EXPECT_EQ(f.view.ResolutionType(), CKyView::kResolutionPixels);
    EXPECT_TRUE(f.form.pixelWidth->isEnabled());
    EXPECT_FALSE(f.form.pageDensity->isEnabled());
    f.form.radioViewport->click();
    EXPECT_EQ(f.view.ResolutionType(), CKyView::kResolutionViewport);
    EXPECT_TRUE(f.form.totalPixels->isEnabled());
}

TEST(RenderTabForm, BudgetPrintSizeUnitsAndDensityAreWritten) {
    Fixture f;
    f.view.SetResolutionType(CKyView::kResolutionPrint);
    f.reset();
    EXPECT_EQ(f.form.pageUnits->itemText(0), QStringLiteral("Inches"));
    EXPECT_EQ(f.form.pageUnits->itemText(1), QStringLiteral("Centimeters"));
    // In print mode this box is disabled, but a value set from code is still written to the view.
    f.form.totalPixels->setValue(10000000.0);
    EXPECT_EQ(f.view.TotalPixels(), 10000000);
    f.form.pageWidth->setValue(8.5);
    f.form.pageHeight->setValue(11.0);
    float pw = 0, ph = 0;
    f.view.PageSize(pw, ph);
    EXPECT_FLOAT_EQ(pw, 8.5f);
    EXPECT_FLOAT_EQ(ph, 11.0f);
    f.form.pageDensity->setValue(300.0);
    EXPECT_EQ(f.view.Density(), 300);
    // Entry 1 of the list has to store the view's constant for centimeters.
    f.form.pageUnits->setCurrentIndex(1);
    EXPECT_EQ(f.view.PageUnits(), CKyView::kCentimeters);
}

TEST(RenderTabForm, TheHostKnowsWhileTheUnitListIsOpen) {
    Fixture f;
    f.view.SetResolutionType(CKyView::kResolutionPrint);
    f.form.show();
    // Clearing the log after the form is shown leaves just the calls made by opening and closing
    // the list: 1 for open, then 0 for closed.
    f.reset();
    f.form.pageUnits->showPopup();
    f.form.pageUnits->hidePopup();
    const auto calls = f.host.log.callsTo("SetDropDownOpen");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args[0], "1");
    EXPECT_EQ(calls[1].args[0], "0");
    f.form.hide();  // Qt closes the list of a hidden box; a closed list reports nothing
    EXPECT_EQ(f.host.log.count("SetDropDownOpen"), 2);
}

TEST(RenderTabForm, FocalDistanceIsShownInDrawingUnitsAndStoredInMeters) {
    Fixture f;
    f.host.unitsPerMeter = kInchesPerMeter;
    // With no depth of field the distance box would be disabled and the typed keys would have no
    // effect.
    f.view.SetDepthOfField(0.5f);
    f.view.SetFocalDistance(2.0f);
    f.form.Reset();
    EXPECT_EQ(f.form.FocalDistance->displayText(), QStringLiteral("78.74"));
    // 2 m times 39.370079 is 78.740158, shown as 78.74. Writing the rounded number back would give
    // about 1.999996 and fail here, so this also proves that filling leaves the view alone.
    EXPECT_FLOAT_EQ(f.view.FocalDistance(), 2.0f);
    typeInto(f.form.FocalDistance, QStringLiteral("100"));
    // 100 inches divided by 39.370079 inches per meter is 2.54 m.
    EXPECT_NEAR(f.view.FocalDistance(), 2.54f, 1e-5f);
    ASSERT_TRUE(f.host.log.called("DrawingUnitsToMeters"));
    EXPECT_EQ(f.host.log.callsTo("DrawingUnitsToMeters").back().args[1], "100");
}

TEST(RenderTabForm, AFocalDistanceBeyondTheLimitIsShownAtTheLimit) {
    Fixture f;
    f.host.unitsPerMeter = 1000.0f;  // millimetres
    // 20000 m are 20000000 mm, twice what the box can show. The display stops at its limit while
    // the view keeps the full distance.
    f.view.SetFocalDistance(20000.0f);
    f.form.Reset();
    EXPECT_EQ(f.form.FocalDistance->displayText(), QStringLiteral("10000000.00"));
    EXPECT_FLOAT_EQ(f.view.FocalDistance(), 20000.0f);
}

TEST(RenderTabForm, FocalControlsAreUsableOnlyWithDepthOfField) {
    Fixture f;
    f.form.Reset();
    EXPECT_FALSE(f.form.FocalDistance->isEnabled());
    EXPECT_FALSE(f.form.PickDistance->isEnabled());
    // The focal controls follow the edit immediately in both directions: 0.25 enables them, 0
    // disables them again.
    f.form.DepthOfField->setValue(0.25);
    EXPECT_FLOAT_EQ(f.view.DepthOfField(), 0.25f);
    EXPECT_TRUE(f.form.FocalDistance->isEnabled());
    EXPECT_TRUE(f.form.PickDistance->isEnabled());
    f.form.DepthOfField->setValue(0.0);
    EXPECT_FLOAT_EQ(f.view.DepthOfField(), 0.0f);
    EXPECT_FALSE(f.form.PickDistance->isEnabled());
}

TEST(RenderTabForm, APickedDistanceIsStoredAndShownACancelledOneChangesNothing) {
    Fixture f;
    f.host.unitsPerMeter = kInchesPerMeter;
    f.view.SetDepthOfField(1.0f);
    f.view.SetFocalDistance(2.0f);
    f.reset();
    // 393.70079 inches are 10 m. The value is in place before the cancelled pick too, so taking it
    // despite answer 0 would show up as a changed distance.
    f.host.picked = 393.70079f;
    f.host.log.queueAnswer("PickDistance", 0);
    f.form.PickDistance->click();
    EXPECT_EQ(f.host.log.count("PickDistance"), 1);
    EXPECT_FLOAT_EQ(f.view.FocalDistance(), 2.0f);
    EXPECT_EQ(f.form.FocalDistance->displayText(), QStringLiteral("78.74"));

    f.host.log.queueAnswer("PickDistance", 1);
    f.form.PickDistance->click();
    EXPECT_NEAR(f.view.FocalDistance(), 10.0f, 1e-4f);
    EXPECT_EQ(f.form.FocalDistance->displayText(), QStringLiteral("393.70"));
    // Showing the picked distance changes the box, which could count as an edit and store the
    // value again through a second conversion. The count of 1 rules that out, and also a
    // conversion after the cancelled pick.
    EXPECT_EQ(f.host.log.count("DrawingUnitsToMeters"), 1) << "the pick is converted once";
}

TEST(RenderTabForm, WithoutARenderViewTheControlIsDisabled) {
    Fixture f;
    f.host.renderView = nullptr;
    f.form.Reset();
    EXPECT_FALSE(f.form.isEnabled());
    // The disabled state is not final: the next Reset asks the host again and enables the form
    // once a view is there.
    f.host.renderView = &f.view;
    f.form.Reset();
    EXPECT_TRUE(f.form.isEnabled());
}
