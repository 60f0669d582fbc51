// The sky and background forms: gradients and their angle limits, colour buttons, channels,
// image placement with its reversed offsets, HDR pictures on their buttons and projections.
#include "lighting/KyColorPicker/ColorPicker1.h"
#include "lighting/sky/ColorSkyForm.h"
#include "lighting/sky/HdrBgForm.h"
#include "lighting/sky/HdrButtonPicture.h"
#include "lighting/sky/HdrSkyForm.h"
#include "lighting/sky/ImageSkyForm.h"
#include "lighting/sky/ProjectionControls.h"
#include "lighting/sky/SkyAngles.h"
#include "lighting/sun/AzDisplay.h"
#include "lighting/tab/DropDownList.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"
#include "support/RecordingHost.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyHdrImage.h>
#include <kyobjects/CKyImageMap.h>
#include <kyobjects/CKyToolkit.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Bundles what each form needs. host is declared before doc because doc refers to the document
// that host holds, and members are initialised in declaration order. Each test case builds its
// own, so no document state carries over from one case to the next.
struct Host {
    zem::test::RecordingHost host;
    CKyToolkit toolkit;
    CKyDoc& doc = *host.doc;
    zem::test::ScriptedDialogs dialogs;
    Host() { host.toolkit = &toolkit; }
};

// The document stores angles as float radians while the boxes show degrees. The round trip loses
// some digits, so stored angles are compared with a tolerance of 1e-4 degrees rather than exactly.
float radians(double degrees) { return zem::toRadians(degrees); }
double degrees(float radians) { return zem::toDegrees(radians); }

// A Radiance picture of width x height: the top half red, the bottom half blue.
bool writeHdr(const QString& path, int width, int height) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The blank line ends the header. The size line that follows gives the height first, and its
    // "-Y" means that the rows are written from the top of the picture down.
    file.write("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n");
    file.write(QStringLiteral("-Y %1 +X %2\n").arg(height).arg(width).toLatin1());
    // Four bytes for each pixel: red, green and blue mantissas and one shared exponent. The pixels
    // are written flat, without run-length packing.
    QByteArray line(width * 4, 0);
    for (int y = 0; y < height; ++y) {
        const bool top = y < height / 2;
        for (int x = 0; x < width; ++x) {
            line[x * 4 + 0] = static_cast<char>(top ? 128 : 0);
            line[x * 4 + 1] = 0;
            line[x * 4 + 2] = static_cast<char>(top ? 0 : 128);
            // The shared exponent is biased by 128 and a mantissa counts in 256ths, so 128 with
            // exponent 129 gives 128 / 256 * 2 = 1.0, full red or full blue.
            line[x * 4 + 3] = static_cast<char>(129);
        }
        file.write(line);
    }
    return true;
}

// isVisibleTo asks whether the widget would be visible if the form were, so the tests can check
// hidden rows without putting the form on the screen.
bool shown(const QWidget* widget, const QWidget* form) { return widget->isVisibleTo(form); }

}  // namespace

TEST(ColorSkyForm, GradientTypeDecidesTheRowsShown) {
    struct Case {
        int type;
        bool top, middle, bottomAngle;
    } cases[] = {{0, false, false, false}, {1, true, false, true}, {2, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Host h;
        // The type goes into the document before Reset, which fills the controls from the document
        // through m_pHost. The host therefore has to be set before Reset too.
        h.doc.SetBackgroundColorType(c.type, 0);
        ColorSkyForm form;
        form.m_pHost = &h.host;
        form.Reset();
        EXPECT_EQ(form.typeDropdown->currentIndex(), c.type);
        EXPECT_EQ(shown(form.topAngle, &form), c.top);
        EXPECT_EQ(shown(form.topColor, &form), c.top);
        EXPECT_EQ(shown(form.middleAngle, &form), c.middle);
        EXPECT_EQ(shown(form.middleColor, &form), c.middle);
        EXPECT_EQ(shown(form.bottomAngle, &form), c.bottomAngle);
        // The bottom colour stays in all three types; in type 0 it is the single background colour
        // and has no angle beside it.
        EXPECT_TRUE(shown(form.bottomColor, &form));
        // The intensity row needs m_HasIntensity, which this test leaves at its default.
        EXPECT_FALSE(shown(form.bgIntensity, &form));
    }
}

TEST(ColorSkyForm, AnglesKeepTheirOrderAndAMiddleOutsideMovesToTheMidpoint) {
    Host h;
    h.doc.SetBackgroundColorType(1, 0);
    // Angle index 0 is the bottom, 1 the middle and 2 the top. The last argument selects which
    // background of the document is meant.
    h.doc.SetGradientAngle(radians(-10), 0, 0);
    h.doc.SetGradientAngle(radians(40), 1, 0);
    h.doc.SetGradientAngle(radians(60), 2, 0);
    ColorSkyForm form;
    form.m_pHost = &h.host;
    form.Reset();
    EXPECT_EQ(form.topAngle->displayText(), "60.00");
    EXPECT_EQ(form.bottomAngle->displayText(), "-10.00");
    // With two colours the top and bottom boxes limit each other directly. The hidden middle of 40
    // is ignored, otherwise the top could not go below 40.
    EXPECT_DOUBLE_EQ(form.topAngle->minimum().toDouble(), -10.0);
    EXPECT_DOUBLE_EQ(form.bottomAngle->maximum().toDouble(), 60.0);
    QSignalSpy changed(&form, &ColorSkyForm::BackgroundChanged);

    form.topAngle->setValue(30.0);  // below the stored middle of 40
    EXPECT_NEAR(degrees(h.doc.GetGradientAngle(2, 0)), 30.0, 1e-4);
    // The middle of 40 is no longer between -10 and 30, so it moves to their midpoint: (-10 + 30)
    // / 2 = 10.
    EXPECT_NEAR(degrees(h.doc.GetGradientAngle(1, 0)), 10.0, 1e-4);
    form.bottomAngle->setValue(20.0);  // above the middle of 10
    // The same rule from the other side: 10 lies below the new bottom of 20, so the middle becomes
    // (20 + 30) / 2 = 25.
    EXPECT_NEAR(degrees(h.doc.GetGradientAngle(1, 0)), 25.0, 1e-4);
    // Moving the middle along with an edit raises no signal of its own, so two edits give two
    // signals.
    EXPECT_EQ(changed.count(), 2);

    // Three colours: the middle box is held between its neighbours.
    form.typeDropdown->setCurrentIndex(2);
    EXPECT_EQ(h.doc.GetBackgroundColorType(0), 2);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_DOUBLE_EQ(form.middleAngle->minimum().toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(form.middleAngle->maximum().toDouble(), 30.0);
    // 22 is inside the 20 to 30 range, so it is taken as it is. It then becomes the upper limit of
    // the bottom and the lower limit of the top, in place of the limits those two set for each
    // other.
    form.middleAngle->setValue(22.0);
    EXPECT_DOUBLE_EQ(form.bottomAngle->maximum().toDouble(), 22.0);
    EXPECT_DOUBLE_EQ(form.topAngle->minimum().toDouble(), 22.0);
    form.topAngle->setValue(28.0);
    EXPECT_DOUBLE_EQ(form.middleAngle->maximum().toDouble(), 28.0);
}

TEST(ColorSkyForm, AColourButtonStoresWhatThePickerLeaves) {
    // Both cases set red in the picker. Only the accepted one may reach the document; after a
    // rejection the stored colour has to be unchanged.
    struct Case {
        bool accept;
        float expected[3];
    } cases[] = {{false, {0.2f, 0.4f, 0.6f}}, {true, {1.0f, 0.0f, 0.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accept);
        Host h;
        const float stored[3] = {0.2f, 0.4f, 0.6f};
        // Type 2 is the one that shows the middle colour button, and colour index 1 is the middle.
        // Background 3 is used so that a form ignoring m_Which would fail.
        h.doc.SetBackgroundColorType(2, 3);
        h.doc.SetBackgroundColor(stored, 1, 3);
        ColorSkyForm form;
        form.m_Which = 3;
        form.m_pHost = &h.host;
        form.Reset();
        QSignalSpy changed(&form, &ColorSkyForm::BackgroundChanged);
        // The driver is installed before the click because the click opens a modal dialog and does
        // not return until that dialog has closed.
        zem::test::whenModal(
            [&](QDialog* dialog) {
                auto* picker = qobject_cast<ColorPicker1*>(dialog);
                const float red[3] = {1.0f, 0.0f, 0.0f};
                picker->SetColor(red);
                if (c.accept) picker->accept();
                else picker->reject();
            },
            "ColorPicker1");
        form.middleColor->click();
        float rgb[3];
        h.doc.GetBackgroundColor(rgb, 1, 3);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(rgb[i], c.expected[i]);
        // The signal comes once in both cases, so a listener cannot take it as proof that the
        // colour differs.
        EXPECT_EQ(changed.count(), 1);
        // The button colour is cut to whole numbers, not rounded: 0.2, 0.4 and 0.6 give 51, 102
        // and 153.
        EXPECT_EQ(form.ButtonColor(1), QColor(static_cast<int>(c.expected[0] * 255), static_cast<int>(c.expected[1] * 255),
                                               static_cast<int>(c.expected[2] * 255)));
    }
}

TEST(ColorSkyForm, ChannelBeyondTheChannelsShowsOrange) {
    // Channels count from zero, so with 4 of them 3 is the last valid one and 5 turns orange. With
    // a single channel the box is disabled, yet a stored channel of 1 is still out of range and
    // still marked.
    struct Case {
        int channels, channel;
        bool orange, enabled;
    } cases[] = {{4, 5, true, true}, {4, 3, false, true}, {1, 0, false, false}, {1, 1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " " + std::to_string(c.channel));
        Host h;
        h.doc.SetNumLightingChannels(c.channels);
        h.doc.SetSkyChannel(c.channel);
        ColorSkyForm form;
        form.m_pHost = &h.host;
        form.m_HasIntensity = 1;
        form.Reset();
        EXPECT_TRUE(shown(form.bgIntensity, &form));
        EXPECT_EQ(form.Channel->value(), c.channel);
        EXPECT_EQ(form.Channel->styleSheet().contains("255, 127, 0"), c.orange);
        EXPECT_EQ(form.Channel->isEnabled(), c.enabled);
    }
    Host h;
    h.doc.SetNumLightingChannels(4);
    ColorSkyForm form;
    form.m_pHost = &h.host;
    form.Reset();
    QSignalSpy changed(&form, &ColorSkyForm::BackgroundChanged);
    // The box accepts a channel beyond the existing four, stores it unchanged and marks it orange.
    // Choosing a channel does not raise BackgroundChanged.
    form.Channel->setValue(6);
    EXPECT_EQ(h.doc.GetSkyChannel(), 6);
    EXPECT_TRUE(form.Channel->styleSheet().contains("255, 127, 0"));
    EXPECT_EQ(changed.count(), 0);
}

TEST(ColorSkyForm, UseImageShowsTheImagePanel) {
    Host h;
    ColorSkyForm form;
    form.m_Which = 2;
    form.m_pHost = &h.host;
    form.Reset();
    // The panel exists only while the image is in use: it is made when the box is checked and is
    // null again after it is unchecked, so callers must not keep the pointer.
    EXPECT_EQ(form.ImagePanel(), nullptr);
    QSignalSpy changed(&form, &ColorSkyForm::BackgroundChanged);
    form.useImage->setChecked(true);
    EXPECT_EQ(h.doc.GetUseBackgroundImage(2), 1);
    ASSERT_NE(form.ImagePanel(), nullptr);
    // The panel has to edit the same background as its parent form, so m_Which is handed down.
    EXPECT_EQ(form.ImagePanel()->m_Which, 2);
    EXPECT_EQ(changed.count(), 1);
    form.useImage->setChecked(false);
    EXPECT_EQ(h.doc.GetUseBackgroundImage(2), 0);
    EXPECT_EQ(form.ImagePanel(), nullptr);
}

TEST(ImageSkyForm, ProjectionDecidesTheControlsAndOffsetsAreReversed) {
    // Projection 0 shows scale and offset, 1 shows rotation with the top and width rows, and 2
    // shows rotation alone.
    struct Case {
        int projection;
        bool rotation, cylinder, planar;
    } cases[] = {{0, false, false, true}, {1, true, true, false}, {2, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.projection);
        Host h;
        h.doc.SetBackgroundProjection(c.projection, 0);
        h.doc.SetBgImageXOffset(0.25f, 0);
        h.doc.SetBgImageYOffset(-0.5f, 0);
        h.doc.SetBgImageRotation(radians(45), 0);
        ImageSkyForm form;
        form.m_pHost = &h.host;
        form.Reset();
        EXPECT_EQ(shown(form.ImageAz, &form), c.rotation);
        EXPECT_EQ(shown(form.m_pAzDisplay, &form), c.rotation);
        EXPECT_EQ(shown(form.placement->Top, &form), c.cylinder);
        EXPECT_EQ(shown(form.placement->Width, &form), c.cylinder);
        EXPECT_EQ(shown(form.placement->XScale, &form), c.planar);
        EXPECT_EQ(shown(form.placement->YOffset, &form), c.planar);
        // Offsets change sign between document and box: 0.25 is shown as -0.25 and -0.5 as 0.50.
        // Rotation keeps its sign.
        EXPECT_EQ(form.placement->XOffset->displayText(), "-0.25");
        EXPECT_EQ(form.placement->YOffset->displayText(), "0.50");
        EXPECT_EQ(form.ImageAz->displayText(), "45.00");
        EXPECT_NEAR(form.m_pAzDisplay->m_Azimuth, radians(45), 1e-6);
    }
    Host h;
    h.doc.SetBgImageXOffset(0.25f, 1);
    ImageSkyForm form;
    form.m_Which = 1;
    form.m_pHost = &h.host;
    form.Reset();
    // Editing another box must leave the stored offset at 0.25. Writing the shown -0.25 back
    // without reversing it would flip the picture's position on each edit.
    form.placement->XScale->setValue(2.0);
    EXPECT_FLOAT_EQ(h.doc.GetBgImageXOffset(1), 0.25f);
    form.placement->XOffset->setValue(0.75);
    EXPECT_FLOAT_EQ(h.doc.GetBgImageXOffset(1), -0.75f);
    form.placement->Top->setValue(30.0);
    // Angle index 1 is the top edge of the picture. Its new value also becomes the highest one the
    // bottom box accepts.
    EXPECT_NEAR(degrees(h.doc.GetBgImageAngle(1, 1)), 30.0, 1e-4);
    EXPECT_DOUBLE_EQ(form.placement->Bottom->maximum().toDouble(), 30.0);
    form.Projection->setCurrentIndex(1);
    EXPECT_EQ(h.doc.GetBackgroundProjection(1), 1);
    // Emitting the signal stands in for a choice on the azimuth display. The signal carries
    // degrees, and the form converts them to radians for the document.
    emit form.m_pAzDisplay->AngleChosen(-90.0);
    EXPECT_NEAR(degrees(h.doc.GetBgImageRotation(1)), -90.0, 1e-4);
}

TEST(ImageSkyForm, TheChosenImageIsStoredAndShownWhenItLoads) {
    QTemporaryDir folder;
    const QString good = folder.filePath("sky.png");
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(good));
    const QString broken = folder.filePath("broken.png");
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    Host h;
    ImageSkyForm form;
    form.m_pHost = &h.host;
    form.Reset();
    EXPECT_EQ(form.imageButton->text(), "Browse...");
    // One path is used for each dialog opened, in this order: a file that cannot be read as a
    // picture, a good one, then a cancelled choice.
    h.dialogs.paths = {broken, good, QString()};
    form.imageButton->click();
    // The path is stored even though the picture fails to load; only the button's text and tooltip
    // show that there is nothing to display.
    EXPECT_EQ(h.doc.GetBackgroundImage(0), broken.toStdU16String());
    EXPECT_EQ(form.imageButton->text(), "Browse...");
    EXPECT_EQ(form.imageButton->toolTip(), "Select Image...");
    form.imageButton->click();
    EXPECT_EQ(h.doc.GetBackgroundImage(0), good.toStdU16String());
    ASSERT_NE(h.doc.BackgroundImageMap(0), nullptr);
    EXPECT_EQ(h.doc.BackgroundImageMap(0)->Width(), 40);
    EXPECT_TRUE(form.imageButton->text().isEmpty());
    EXPECT_EQ(form.imageButton->width(), 240);  // 120 high, twice as wide as high
    EXPECT_EQ(form.imageButton->toolTip(), good);
    form.imageButton->click();  // cancelled
    EXPECT_EQ(h.doc.GetBackgroundImage(0), good.toStdU16String());
    EXPECT_EQ(h.dialogs.count("openFile"), 3);
}

TEST(HdrSkyForm, TheHdrPictureSizesTheButtonAndAMissingOneLeavesBrowse) {
    QTemporaryDir folder;
    const QString path = folder.filePath("sky.hdr");
    ASSERT_TRUE(writeHdr(path, 400, 200));
    Host h;
    h.doc.SetNumLightingChannels(3);
    // Channel 7 does not exist among three channels. Here the channel is a list, so the last
    // entry, index 2, is selected instead of an orange mark.
    h.doc.SetSkyChannel(7);
    h.doc.SetHdrIntensity(2.5f);
    HdrSkyForm form;
    form.m_pHost = &h.host;
    form.Reset();
    EXPECT_EQ(form.BrowseHdr->text(), "Browse...");
    EXPECT_EQ(form.BrowseHdr->toolTip(), "Select HDRi File...");
    EXPECT_FALSE(shown(form.Mirror, &form));
    EXPECT_EQ(form.SkyIntensity->displayText(), "2.500");
    EXPECT_EQ(form.Channel->count(), 3);
    EXPECT_EQ(form.Channel->currentIndex(), 2);

    QSignalSpy changed(&form, &HdrSkyForm::BackgroundChanged);
    h.dialogs.paths = {path};
    form.BrowseHdr->click();
    EXPECT_EQ(h.doc.GetBgHdrFilename(3), path.toStdU16String());
    EXPECT_EQ(changed.count(), 1);
    // The button keeps its height of 120 and takes the picture's proportions: 400 x 200 gives 120
    // * 2 = 240.
    EXPECT_EQ(form.BrowseHdr->width(), 240);
    EXPECT_EQ(form.BrowseHdr->height(), 120);
    EXPECT_TRUE(form.BrowseHdr->text().isEmpty());
    EXPECT_EQ(form.BrowseHdr->toolTip(), path);
    EXPECT_TRUE(shown(form.Mirror, &form));  // a 2:1 panorama

    const QString missing = folder.filePath("gone.hdr");
    h.dialogs.paths = {missing};
    form.BrowseHdr->click();
    // As with images, the name of a missing file is kept, while the button returns to its Browse
    // text and its normal width.
    EXPECT_EQ(h.doc.GetBgHdrFilename(3), missing.toStdU16String());
    EXPECT_EQ(form.BrowseHdr->text(), "Browse...");
    EXPECT_EQ(form.BrowseHdr->width(), HdrSkyForm::kButtonWidth);

    form.HdrRotation->setValue(-30.0);
    EXPECT_NEAR(degrees(h.doc.GetBgHdrRotation(3)), -30.0, 1e-4);
    form.Saturation->setValue(0.5);
    EXPECT_FLOAT_EQ(h.doc.GetBgHdrSaturation(3), 0.5f);
    form.HdrBlur->setValue(0.2);
    EXPECT_FLOAT_EQ(h.doc.GetHdrBlur(), 0.2f);
    // Five signals: two file choices, then rotation, saturation and blur. The channel change below
    // stores its value without adding a sixth.
    EXPECT_EQ(changed.count(), 5);
    form.Channel->setCurrentIndex(1);
    EXPECT_EQ(h.doc.GetSkyChannel(), 1);
    EXPECT_EQ(changed.count(), 5);
}

TEST(HdrButtonPicture, RowZeroOfThePictureIsItsBottom) {
    QTemporaryDir folder;
    const QString path = folder.filePath("halves.hdr");
    ASSERT_TRUE(writeHdr(path, 8, 4));
    CKyHdrImage image;
    ASSERT_TRUE(image.Init(reinterpret_cast<const char16_t*>(path.utf16())));
    const QImage picture = zem::hdrButtonPicture(image, 16, 8);
    ASSERT_EQ(picture.size(), QSize(16, 8));
    const QRgb top = picture.pixel(3, 0);
    const QRgb bottom = picture.pixel(3, 7);
    EXPECT_GT(qRed(top), qBlue(top));
    EXPECT_GT(qBlue(bottom), qRed(bottom));
    float rgb[3];
    // CKyHdrImage counts rows from the bottom and QImage from the top, so the last row of the one
    // has to match row 0 of the other. Without the flip the button would show blue above red.
    image.Color(0, image.Height() - 1, rgb);
    EXPECT_EQ(qRed(top), static_cast<int>(rgb[0] * 255.0f + 0.5f));
}

TEST(HdrBgForm, ProjectionFollowsTheTypeAndTheReflectedOneIsSpherical) {
    // Type 2 reads as spherical. Type 3 takes its name from the projection, where 1 is cylindrical
    // and both 0 and 2 read as planar. Target 1 is fixed to spherical and its list is disabled.
    struct Case {
        int target, type, projection;
        const char* shown;
        bool enabled;
    } cases[] = {
        {1, 3, 0, "Spherical", false},
        {0, 2, 0, "Spherical", true},
        {0, 3, 1, "Cylindrical", true},
        {2, 3, 0, "Planar", true},
        {2, 3, 2, "Planar", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Host h;
        h.doc.SetBackgroundType(c.type, c.target);
        h.doc.SetBackgroundProjection(c.projection, c.target);
        HdrBgForm form;
        form.m_Which = c.target;
        form.m_pHost = &h.host;
        form.Reset();
        EXPECT_EQ(form.Projection->currentText(), c.shown);
        EXPECT_EQ(form.Projection->isEnabled(), c.enabled);
        // Showing the form must not write to the document: target 1 reads "Spherical" but keeps
        // its stored type 3.
        EXPECT_EQ(h.doc.GetBackgroundType(c.target), c.type);
    }
    Host h;
    h.doc.SetBackgroundType(2, 0);
    h.doc.SetBgImageYOffset(0.1f, 0);
    HdrBgForm form;
    form.m_pHost = &h.host;
    form.Reset();
    QSignalSpy changed(&form, &HdrBgForm::BackgroundChanged);
    // One list drives two stored values. Planar sets type 3 with projection 0, and entry 2,
    // spherical, sets type 2.
    form.Projection->setCurrentIndex(0);
    EXPECT_EQ(h.doc.GetBackgroundType(0), 3);
    EXPECT_EQ(h.doc.GetBackgroundProjection(0), 0);
    EXPECT_TRUE(shown(form.placement->YOffset, &form));
    EXPECT_EQ(form.placement->YOffset->displayText(), "-0.10");
    form.Projection->setCurrentIndex(2);
    EXPECT_EQ(h.doc.GetBackgroundType(0), 2);
    form.HdrBlur->setValue(0.3);
    EXPECT_FLOAT_EQ(h.doc.GetBgHdrBlur(0), 0.3f);
    // Neither the two projection changes nor the blur raise BackgroundChanged in this form; the
    // rotation below is the first edit that does.
    EXPECT_EQ(changed.count(), 0);
    form.HdrRotation->setValue(15.0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_NEAR(form.m_pAzDisplay->m_Azimuth, radians(15), 1e-6);
}

TEST(SkyForms, Screenshots) {
    QTemporaryDir folder;
    const QString path = folder.filePath("sky.hdr");
    ASSERT_TRUE(writeHdr(path, 400, 200));
    Host h;
    h.doc.SetBgHdrFilename(path.toStdU16String(), 3);
    h.doc.SetBgHdrFilename(path.toStdU16String(), 0);
    h.doc.SetBackgroundColorType(2, 3);
    // With the flag already stored, Reset alone has to open the image panel; the checkbox is never
    // clicked here.
    h.doc.SetUseBackgroundImage(1, 3);
    h.doc.SetBackgroundProjection(1, 3);
    ColorSkyForm colour;
    colour.m_Which = 3;
    colour.m_HasIntensity = 1;
    colour.m_pHost = &h.host;
    colour.Reset();
    colour.show();
    HdrSkyForm sky;
    sky.m_pHost = &h.host;
    sky.Reset();
    sky.show();
    HdrBgForm background;
    background.m_pHost = &h.host;
    background.Reset();
    background.show();
    EXPECT_NE(colour.ImagePanel(), nullptr);
    zem::test::saveScreenshot(&colour, "ColorSkyForm");
    zem::test::saveScreenshot(&sky, "HdrSkyForm");
    zem::test::saveScreenshot(&background, "HdrBgForm");
}
