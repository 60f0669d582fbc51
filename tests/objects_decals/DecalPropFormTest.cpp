/*
 * Drives the decal properties dialog without a user: tests set its widgets or call its click
 * methods, then read back the decal it was given. A Fixture holds the host, the decal and the
 * form; a test prepares the decal first and then calls init, which hands both pointers to the
 * form. Mask type, direction and flag controls write into the decal straight away, while strength,
 * bump and finish wait for the OK button. Pictures are real files in the temporary folder, and
 * file or colour dialogs are answered by scripts that must be in place before the click that opens
 * them.
 */
#include "objects/DecalPropForm.h"
#include "objects/PictureButton.h"
#include "lighting/KyColorPicker/ColorPicker1.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"
#include "support/QtPrint.h"
#include "support/RecordingHost.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyDecal.h>
#include <kyobjects/CKyToolkit.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Qt picks the file format from the suffix of the name. Reusing a name overwrites the earlier
// picture. A failed save is recorded as a test failure but the path is still returned, because a
// gtest ASSERT cannot be used in a function that returns a value.
QString writePicture(const QString& name, const QImage& image) {
    const QString path = QDir::temp().filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

// RGB32 carries no alpha channel, so the saved picture is fully opaque and an alpha mask cannot
// come into play by accident.
QString writePicture(const QString& name, int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return writePicture(name, image);
}

// The result points into the string's own buffer, so it is valid only while that string lives
// unchanged. Passing a temporary works inside a single call such as Load(u16(writePicture(...))),
// but the pointer must not be kept past that statement.
const char16_t* u16(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }

// The order of the members matters: they are destroyed in reverse, so the form goes first, while
// the decal and host it was given in init still exist.
struct Fixture {
    zem::test::RecordingHost host;
    CKyDecal decal;
    DecalPropForm form;

    // Kept apart from construction so that a test can set up the decal, or take the toolkit from
    // the host, before the form reads them.
    void init() { form.Init(&decal, &host); }
    // ASSERT leaves only this helper when the load fails; the calling test records the failure and
    // carries on.
    void load(const QString& path) { ASSERT_GT(decal.Load(u16(path)), 0); }
};

}  // namespace

TEST(DecalPropForm, ThePictureButtonFollowsThePicturesAspect) {
    struct Case {
        int w, h;
        QSize button;
    };
    // The picture is scaled to fit 204 by 182, up or down, keeping its aspect. For 400 x 100 the
    // width decides: 204 / 400 = 0.51, and 100 * 0.51 = 51. For 100 x 400 the height decides: 182
    // / 400 = 0.455, giving 45.5, cut to 45. A picture without size gets the full area, and 5000 x
    // 1 would come to 0.04 high, so the height is held at 1.
    const Case cases[] = {{400, 100, {204, 51}}, {100, 400, {45, 182}}, {204, 182, {204, 182}},
                          {100, 100, {182, 182}}, {0, 0, {204, 182}}, {5000, 1, {204, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(DecalPropForm::ButtonSizeFor(c.w, c.h), c.button);
    }
    Fixture f;
    f.load(writePicture(QStringLiteral("wide.png"), 400, 100, Qt::red));
    f.init();
    EXPECT_EQ(f.form.imageButton->size(), QSize(204, 51));
    EXPECT_EQ(f.form.imageButton->geometry().topLeft(), QPoint(13, 13));
    EXPECT_EQ(f.form.imageButton->toolTip(), QString::fromUtf16(f.decal.PictureFile()));
}

TEST(DecalPropForm, TheButtonImageIsThePictureUpsideUpOverAMaskedCheckerboard) {
    // Two rows: the top row of the file is blue, the bottom row red. Picture row 0 is the bottom.
    QImage two(1, 2, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(0, 0, 255));
    two.setPixel(0, 1, qRgb(255, 0, 0));
    CKyDecal decal;
    ASSERT_GT(decal.Load(u16(writePicture(QStringLiteral("two.png"), two))), 0);
    // Ten button rows fall to each picture row, so rows 0 and 19 lie far from the seam, and any
    // blending there cannot disturb the check.
    QImage plain = DecalPropForm::ComposeButtonImage(decal, QSize(10, 20));
    EXPECT_EQ(plain.pixelColor(3, 0), QColor(0, 0, 255));
    EXPECT_EQ(plain.pixelColor(3, 19), QColor(255, 0, 0));

    // A colour mask of the picture's own colour masks all of it: only the checkerboard remains.
    CKyDecal green;
    ASSERT_GT(green.Load(u16(writePicture(QStringLiteral("green.png"), 16, 16, Qt::green))), 0);
    green.SetMaskType(CKyImageMap::kMaskColor);
    green.SetMaskColor(0.0f, 1.0f, 0.0f);
    const QImage masked = DecalPropForm::ComposeButtonImage(green, QSize(32, 32));
    struct Pixel {
        int x, y, grey;
    };
    // The squares are 8 pixels wide. Where x / 8 + y / 8 is even the square is grey 127, otherwise
    // white. For (31, 17) that is 3 + 2 = 5, hence 255.
    for (const Pixel& p : {Pixel{0, 0, 127}, Pixel{8, 0, 255}, Pixel{0, 8, 255}, Pixel{8, 8, 127}, Pixel{31, 17, 255}})
        EXPECT_EQ(masked.pixelColor(p.x, p.y), QColor(p.grey, p.grey, p.grey)) << p.x << "," << p.y;
    // Reversed, the same mask lets all of the picture through.
    green.SetReverseMask(1);
    // The pixel (8, 0) was white checkerboard before the reversal, so green here can only come
    // from the picture.
    EXPECT_EQ(DecalPropForm::ComposeButtonImage(green, QSize(32, 32)).pixelColor(8, 0), QColor(0, 255, 0));
}

TEST(DecalPropForm, InitShowsTheDecalsValuesAndProjectionDirection) {
    struct Case {
        int flags;
        int projection;
        int direction;
        bool doubleSidedEnabled;
    };
    // Direction 0 stands for both projection bits, 1 for forward and 2 for backward. The last row
    // has neither bit and is shown as 1 too. Double-sided is offered for planar projection only,
    // whatever its own bit says.
    const Case cases[] = {
        {CKyDecal::kProjectBackward | CKyDecal::kProjectForward | CKyDecal::kDoubleSided, CKyDecal::kPlanar, 0, true},
        {CKyDecal::kProjectForward | CKyDecal::kMirror, CKyDecal::kPlanar, 1, true},
        {CKyDecal::kProjectBackward, CKyDecal::kCylindrical, 2, false},
        {0, CKyDecal::kCylindrical, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Fixture f;
        // SetFlags takes the bits and whether to set or clear them. The low four are cleared
        // first, so that flags a new decal starts with cannot upset the exact comparison at the
        // end of the loop.
        f.decal.SetFlags(0xF, 0);
        f.decal.SetFlags(c.flags, 1);
        f.decal.SetProjection(c.projection);
        // The numbers differ from one another, so a box filled from the wrong property shows up in
        // the texts below.
        f.decal.SetStrength(0.4f);
        f.decal.SetBump(-1.5f);
        f.decal.SetMaskSensitivity(0.3f);
        f.decal.SetMaskBlur(0.2f);
        f.decal.Material().SetReflectionIntensity(0.6f);
        f.decal.Material().SetReflectionSharpness(0.8f);
        f.decal.Material().SetTransparency(0.1f);
        f.decal.Material().SetIOR(1.33f);
        f.decal.Material().SetHighlightType(CKyMaterial::kMetallic);
        f.decal.Material().SetGlossy(1);
        f.init();
        EXPECT_EQ(f.form.ProjectionDir->currentIndex(), c.direction);
        EXPECT_EQ(f.form.DoubleSided->isEnabled(), c.doubleSidedEnabled);
        EXPECT_EQ(f.form.DoubleSided->isChecked(), (c.flags & CKyDecal::kDoubleSided) != 0);
        EXPECT_EQ(f.form.Mirror->isChecked(), (c.flags & CKyDecal::kMirror) != 0);
        EXPECT_EQ(f.form.colorSpinner->displayText(), QStringLiteral("0.40"));
        EXPECT_EQ(f.form.bumpSpinner->displayText(), QStringLiteral("-1.50"));
        EXPECT_EQ(f.form.specularSpinner->displayText(), QStringLiteral("0.60"));
        EXPECT_EQ(f.form.sharpnessSpinner->displayText(), QStringLiteral("0.80"));
        EXPECT_EQ(f.form.Transparency->displayText(), QStringLiteral("0.10"));
        EXPECT_EQ(f.form.IOR->displayText(), QStringLiteral("1.33"));
        EXPECT_EQ(f.form.Sensitivity->displayText(), QStringLiteral("0.30"));
        EXPECT_EQ(f.form.Blur->displayText(), QStringLiteral("0.20"));
        EXPECT_TRUE(f.form.metallicCheck->isChecked());
        EXPECT_TRUE(f.form.Glossy->isChecked());
        // Filling changed nothing.
        EXPECT_EQ(f.decal.Flags(), c.flags);
    }
}

TEST(DecalPropForm, MaskControlsShowForTheMaskType) {
    struct Case {
        int type;
        bool reverse, colour;
    };
    const Case cases[] = {{CKyImageMap::kMaskNone, false, false}, {CKyImageMap::kMaskColor, true, true},
                          {CKyImageMap::kMaskAlpha, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Fixture f;
        f.decal.SetMaskType(c.type);
        f.init();
        // The list's index is used directly as the mask type, so the order of its entries has to
        // match the constants.
        EXPECT_EQ(f.form.maskType->currentIndex(), c.type);
        EXPECT_FALSE(f.form.maskType->isHidden());
        // The form is not shown in this test, so isVisible would be false for every child.
        // isHidden reports what the form itself set on the widget.
        EXPECT_EQ(!f.form.reverseCheck->isHidden(), c.reverse);
        EXPECT_EQ(!f.form.transparentCheck->isHidden(), c.reverse);
        // The element type is spelled out because the widgets have different classes, and no
        // common pointer type could be deduced from the list.
        for (QWidget* w : std::initializer_list<QWidget*>{f.form.maskColor, f.form.pickColor, f.form.Sensitivity,
                                                          f.form.Blur, f.form.sensitivityLabel, f.form.blurLabel})
            EXPECT_EQ(!w->isHidden(), c.colour) << w->objectName().toStdString();
    }
    // Choosing a type in the list changes the decal and the controls at once.
    Fixture f;
    f.init();
    // This fixture starts without a chosen mask type, so the controls can appear only through the
    // list's change signal and not through init.
    f.form.maskType->setCurrentIndex(CKyImageMap::kMaskColor);
    EXPECT_EQ(f.decal.MaskType(), CKyImageMap::kMaskColor);
    EXPECT_FALSE(f.form.Sensitivity->isHidden());
}

TEST(DecalPropForm, DirectionAndFlagControlsChangeTheCopyAtOnce) {
    struct Case {
        int direction;
        bool forward, backward;
    };
    // Setting a combo box to the index it already has emits no signal, so the first row may pass
    // on the starting state alone. The last row arrives at 0 from 1 and shows that the backward
    // bit is really set again. The step from 2 to 1 has to set one bit and clear the other.
    const Case cases[] = {{0, true, true}, {2, false, true}, {1, true, false}, {0, true, true}};
    Fixture f;
    f.init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        f.form.ProjectionDir->setCurrentIndex(c.direction);
        EXPECT_EQ((f.decal.Flags() & CKyDecal::kProjectForward) != 0, c.forward);
        EXPECT_EQ((f.decal.Flags() & CKyDecal::kProjectBackward) != 0, c.backward);
    }
    // setChecked emits toggled but not clicked, so the form has to listen to the state change for
    // these lines to reach the decal.
    f.form.Mirror->setChecked(true);
    f.form.DoubleSided->setChecked(true);
    EXPECT_EQ(f.decal.Flags() & (CKyDecal::kMirror | CKyDecal::kDoubleSided), CKyDecal::kMirror | CKyDecal::kDoubleSided);
    f.form.Mirror->setChecked(false);
    EXPECT_EQ(f.decal.Flags() & CKyDecal::kMirror, 0);
    f.form.transparentCheck->setChecked(true);
    EXPECT_EQ(f.decal.TransparentMask(), 1);
}

TEST(DecalPropForm, StrengthBumpAndFinishTakeEffectOnlyThroughOk) {
    Fixture f;
    f.init();
    f.form.colorSpinner->setValue(0.3);
    f.form.bumpSpinner->setValue(2.0);
    f.form.specularSpinner->setValue(0.7);
    f.form.sharpnessSpinner->setValue(0.5);
    f.form.Transparency->setValue(0.25);
    f.form.IOR->setValue(2.4);
    f.form.metallicCheck->setChecked(true);
    f.form.Glossy->setChecked(true);
    // Read before OK is pressed: the decal must still hold its starting strength of 1 and
    // reflection of 0, although the boxes already show 0.3 and 0.7.
    EXPECT_FLOAT_EQ(f.decal.Strength(), 1.0f) << "Cancel would leave the strength unchanged";
    EXPECT_FLOAT_EQ(f.decal.Material().ReflectionIntensity(), 0.0f);
    // One click both copies the pending values into the decal and closes the form as accepted.
    f.form.okButton->click();
    EXPECT_EQ(f.form.result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(f.decal.Strength(), 0.3f);
    EXPECT_FLOAT_EQ(f.decal.Bump(), 2.0f);
    EXPECT_FLOAT_EQ(f.decal.Material().ReflectionIntensity(), 0.7f);
    EXPECT_FLOAT_EQ(f.decal.Material().ReflectionSharpness(), 0.5f);
    EXPECT_FLOAT_EQ(f.decal.Material().Transparency(), 0.25f);
    EXPECT_FLOAT_EQ(f.decal.Material().IOR(), 2.4f);
    EXPECT_EQ(f.decal.Material().HighlightType(), CKyMaterial::kMetallic);
    EXPECT_NE(f.decal.Material().Glossy(), 0);
}

TEST(DecalPropForm, ClickingThePictureLoadsANewOneAndABrokenFileChangesNothing) {
    zem::test::ScriptedDialogs dialogs;
    Fixture f;
    const QString first = writePicture(QStringLiteral("first.png"), 50, 50, Qt::red);
    f.load(first);
    f.init();
    const QString tall = writePicture(QStringLiteral("tall.png"), 100, 400, Qt::blue);
    // Each opening of the file dialog uses up one queued path. With the queue empty the dialog
    // acts as cancelled, which the last click of this test relies on.
    dialogs.paths.push_back(tall);
    f.form.imageButton->click();
    ASSERT_EQ(dialogs.count("openFile"), 1);
    // The dialog was asked to start at the picture in use before the click, so first.png is
    // expected although the new one is loaded by now.
    EXPECT_EQ(dialogs.asked.back().start, QString::fromUtf16(f.decal.PictureFile()).isEmpty() ? QString() : first);
    EXPECT_EQ(f.decal.Width(), 100);
    EXPECT_EQ(f.form.imageButton->size(), QSize(45, 182));
    EXPECT_EQ(f.form.m_pFileName, tall);

    QFile broken(QDir::temp().filePath(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The data opens with the PNG signature but no chunk follows, so the file is recognised as a
    // PNG and fails only while being decoded.
    broken.write("\x89PNG\r\n\x1a\n truncated");
    // Closing flushes the bytes to disk before the form opens the same path.
    broken.close();
    dialogs.paths.push_back(broken.fileName());
    f.form.imageButton->click();
    EXPECT_EQ(f.decal.Width(), 100);
    EXPECT_EQ(f.form.imageButton->size(), QSize(45, 182));
    // Cancelling the file dialog changes nothing either.
    f.form.imageButton->click();
    EXPECT_EQ(f.decal.Width(), 100);
}

TEST(DecalPropForm, TheEyedropperTakesTheMaskColourFromTheScreenInsteadOfOpeningAFile) {
    zem::test::ScriptedDialogs dialogs;
    Fixture f;
    f.load(writePicture(QStringLiteral("dropper.png"), 64, 64, Qt::green));
    f.decal.SetMaskType(CKyImageMap::kMaskColor);
    f.decal.SetMaskColor(0.0f, 1.0f, 0.0f);
    f.init();
    // The colour is read from the screen, so the form has to be really shown and exposed before
    // there are pixels to pick.
    f.form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.form));
    zem::test::saveScreenshot(&f.form, QStringLiteral("DecalPropForm-masked"));
    f.form.pickColor_Click();
    EXPECT_EQ(f.form.m_Dropper, 1);
    EXPECT_TRUE(f.form.pickColor->isFlat());
    // Fully masked, the button shows the checkerboard; (12, 2) lies on a white square.
    const QPoint white(12, 2);
    // A mouse event is sent instead of calling click() because the position decides which pixel is
    // taken. In the composed image the white square spans x 8 to 15 and y 0 to 7.
    QTest::mouseClick(f.form.imageButton, Qt::LeftButton, {}, white);
    EXPECT_EQ(dialogs.count("openFile"), 0);
    float rgb[3] = {0, 0, 0};
    // The mask colour was pure green before, so red and blue going from 0 to 1 prove the pick; the
    // green channel was 1 already.
    f.decal.MaskColor(rgb);
    EXPECT_FLOAT_EQ(rgb[0], 1.0f);
    EXPECT_FLOAT_EQ(rgb[1], 1.0f);
    EXPECT_FLOAT_EQ(rgb[2], 1.0f);
    EXPECT_EQ(f.form.m_Dropper, 1) << "the eyedropper stays on";
    zem::test::saveScreenshot(&f.form, QStringLiteral("DecalPropForm-dropper"));
    // The second call switches the eyedropper off, and the same click at the same place then opens
    // the file dialog again. The empty path queued below means that no file is chosen.
    f.form.pickColor_Click();
    EXPECT_FALSE(f.form.pickColor->isFlat());
    dialogs.paths.push_back(QString());
    QTest::mouseClick(f.form.imageButton, Qt::LeftButton, {}, white);
    EXPECT_EQ(dialogs.count("openFile"), 1);
}

TEST(DecalPropForm, TheMaskColourButtonPicksAndAppliesOnlyOnOk) {
    Fixture f;
    f.decal.SetMaskType(CKyImageMap::kMaskColor);
    f.decal.SetMaskColor(1.0f, 0.0f, 0.0f);
    f.init();
    // maskColor_Click blocks until the colour dialog closes, so the callback has to be registered
    // first. It sets blue and then rejects, and the mask must stay red.
    zem::test::whenModal([](QDialog* d) {
        const float blue[3] = {0.0f, 0.0f, 1.0f};
        static_cast<ColorPicker1*>(d)->SetColor(blue);
        d->reject();
    });
    f.form.maskColor_Click();
    float rgb[3] = {0, 0, 0};
    f.decal.MaskColor(rgb);
    EXPECT_FLOAT_EQ(rgb[0], 1.0f);
    // This variant accepts the dialog itself once the callback returns, so the callback only sets
    // the colour.
    zem::test::acceptWhenModal([](QDialog* d) {
        const float blue[3] = {0.0f, 0.0f, 1.0f};
        static_cast<ColorPicker1*>(d)->SetColor(blue);
    });
    f.form.maskColor_Click();
    f.decal.MaskColor(rgb);
    EXPECT_FLOAT_EQ(rgb[0], 0.0f);
    EXPECT_FLOAT_EQ(rgb[2], 1.0f);
    // The button doubles as the colour sample, with its background taken from the style sheet.
    EXPECT_TRUE(f.form.maskColor->styleSheet().contains(QStringLiteral("#0000ff")));
}

TEST(DecalPropForm, WithoutTheDropperFilesTheButtonHasNoIconAndTheDropperStillWorks) {
    Fixture f;
    // This has to come before init, which is where the form looks for its icon and cursor.
    f.host.toolkit = nullptr;  // no toolkit to find support files with
    f.init();
    EXPECT_TRUE(f.form.pickColor->icon().isNull());
    EXPECT_EQ(f.form.m_pDropperCursor, nullptr);
    f.form.pickColor_Click();
    EXPECT_EQ(f.form.m_Dropper, 1);
    // Dropper mode is on, yet the cursor keeps its normal shape because there is no dropper cursor
    // to put in its place.
    EXPECT_EQ(f.form.imageButton->cursor().shape(), Qt::ArrowCursor);
}

TEST(DecalPropForm, TheDropperFilesFoundByTheToolkitGiveTheIconAndCursor) {
    // The data folder beside the library holds the support files; the toolkit finds them by name.
    Fixture f;
    CKyToolkit toolkit;
    f.host.toolkit = &toolkit;
    f.init();
    EXPECT_FALSE(f.form.pickColor->icon().isNull());
    // An ASSERT, because the hot spot check at the end dereferences this pointer.
    ASSERT_NE(f.form.m_pDropperCursor, nullptr);
    f.form.pickColor_Click();
    // Qt reports BitmapCursor for a cursor made from a picture, so this tells the dropper from the
    // plain arrow.
    EXPECT_EQ(f.form.imageButton->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(f.form.m_pDropperCursor->hotSpot(), QPoint(6, 26)) << "the tip of the dropper";
}
