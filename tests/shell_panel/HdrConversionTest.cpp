// "Convert to HDRI...": from the chosen picture through the luminance dialog to the HDR file.
#include "support/ModalDriver.h"
#include "support/RecordingHost.h"
#include "support/ScriptedDialogs.h"

#include "host/CControlPanelDlg.h"
#include "host/FormPtr.h"
#include "lighting/ConvertToHdr.h"
#include "shell/ControlPanelForm.h"

#include <kycore/HdrFiles.h>
#include <kyobjects/CKyHdrImage.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>
#include <gtest/gtest.h>

using zem::test::ScriptedDialogs;

namespace {

// Runs the whole conversion from the menu action: an open dialog gives the picture, ConvertToHdr
// the luminances and a save dialog the target, and then the HDR file is written. Panel adds a
// temporary folder for the source and the result. ScriptedDialogs hands out its paths in the order
// the dialogs ask, while the luminance dialog is answered by a modal callback or by DialogSpy.
// These have to be in place before convert is called. The picture's folder is remembered as soon
// as a picture is chosen, even if a later step fails.
struct Panel {
    zem::test::RecordingHost host;
    QWidget owner;
    CControlPanelDlg bridge;
    ControlPanelForm* form = nullptr;
    QTemporaryDir dir;

    Panel() {
        bridge.m_pHost = &host;
        bridge.CreateControlPanel(&owner);
        form = bridge.m_pPanel->form();
    }
    void convert() { form->findChild<QAction*>("convertToHDRIToolStripMenuItem")->trigger(); }
    // A dusky picture with one lamp; flat: one colour all over.
    QString picture(bool flat = false) {
        // Red rises from 0 to 126 across the 64 columns and blue falls from 130 to 37 down the 32
        // rows, so all values stay within a byte.
        QImage image(64, 32, QImage::Format_RGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) image.setPixel(x, y, flat ? qRgb(90, 90, 90) : qRgb(x * 2, 60, 130 - y * 3));
        if (!flat) image.setPixel(5, 5, qRgb(255, 255, 255));
        const QString path = dir.filePath("courtyard.png");
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

// Notes every luminance dialog that is shown, and closes it again.
class DialogSpy : public QObject {
public:
    // A filter on the application sees the events of its widgets, so the dialog is caught without
    // a pointer to it.
    DialogSpy() { qApp->installEventFilter(this); }
    ~DialogSpy() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<ConvertToHdr*>(watched)) {
                ++shown;
                // Show arrives while the dialog is still opening, so the reject is left to the
                // event loop. With the dialog as context, the timer is dropped if the dialog is
                // destroyed first.
                QTimer::singleShot(0, dialog, &QDialog::reject);
            }
        // False passes the event on, so the dialog is still shown normally.
        return false;
    }
};

// Averages the luminance over all pixels. The weights add up to 1, so a pixel of (1, 1, 1) counts
// as exactly kFileWhiteLuminance. The image must have at least one pixel, as the sum is divided by
// their number.
double averageLuminance(const CKyHdrImage& image) {
    double sum = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            float rgba[4];
            image.Pixels()->Sample(x, y, rgba);
            sum += kycore::kFileWhiteLuminance * (0.2126 * rgba[0] + 0.7152 * rgba[1] + 0.0722 * rgba[2]);
        }
    return sum / (image.Width() * image.Height());
}

}  // namespace

TEST(HdrConversion, WritesTheFileWithTheChosenLuminances) {
    Panel p;
    ScriptedDialogs dialogs;
    const QString source = p.picture();
    // The target has no extension; the file is then looked for as night.hdr.
    dialogs.paths = {source, p.dir.filePath("night")};
    bool shown = false;
    zem::test::acceptWhenModal(
        [&](QDialog* dialog) {
            shown = true;
            dialog->findChild<QRadioButton*>("Night")->setChecked(true);
        },
        "ConvertToHdr");
    p.convert();
    EXPECT_TRUE(shown);
    ASSERT_EQ(dialogs.count("saveFile"), 1);
    // The second request is the save dialog, whose recorded text is the suggested path: the source
    // without its extension.
    EXPECT_EQ(dialogs.asked[1].text, p.dir.filePath("courtyard"));
    EXPECT_EQ(dialogs.asked[0].text, "Image Files (*.jpg *.png *.tif *.bmp)");
    CKyHdrImage written;
    const QString target = p.dir.filePath("night.hdr");
    ASSERT_TRUE(written.Init(reinterpret_cast<const char16_t*>(target.utf16())));
    EXPECT_EQ(written.Width(), 64);
    // Night presets an average of 1, so the pixels written have to be scaled to that average.
    EXPECT_NEAR(averageLuminance(written), 1.0, 0.01);
    EXPECT_EQ(p.form->pConvertHdrPath, p.dir.path());
    EXPECT_EQ(dialogs.count("message"), 0);
}

TEST(HdrConversion, AMaximumAFlatPictureCannotReachIsReported) {
    Panel p;
    ScriptedDialogs dialogs;
    dialogs.paths = {p.picture(true), p.dir.filePath("flat")};
    // Accepts Day's presets unchanged. With one colour all over, each pixel equals the average of
    // 5000, so the maximum of 20000 is out of reach.
    zem::test::acceptWhenModal([](QDialog*) {}, "ConvertToHdr");
    p.convert();
    ASSERT_EQ(dialogs.count("message"), 1);
    EXPECT_TRUE(dialogs.asked.back().text.contains("20000")) << dialogs.asked.back().text.toStdString();
    // The message does not stop the conversion: the file is written all the same.
    EXPECT_TRUE(QFileInfo::exists(p.dir.filePath("flat.hdr")));
}

TEST(HdrConversion, AnUnloadableImageIsReportedAndItsFolderIsRemembered) {
    Panel p;
    ScriptedDialogs dialogs;
    const QString broken = p.dir.filePath("broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    dialogs.paths = {broken};
    DialogSpy spy;
    p.convert();
    // A picture that cannot be loaded ends the command before the luminance dialog opens.
    EXPECT_EQ(spy.shown, 0);
    EXPECT_EQ(dialogs.count("saveFile"), 0);
    EXPECT_EQ(dialogs.count("message"), 1);
    EXPECT_EQ(p.form->pConvertHdrPath, p.dir.path());
}

TEST(HdrConversion, CancellingTheLuminanceDialogWritesNothing) {
    Panel p;
    ScriptedDialogs dialogs;
    dialogs.paths = {p.picture()};
    DialogSpy spy;
    p.convert();
    // Shows that the command got as far as the luminance dialog, so it is the cancel there that
    // kept the save dialog away.
    EXPECT_EQ(spy.shown, 1);
    EXPECT_EQ(dialogs.count("saveFile"), 0);
    EXPECT_EQ(QDir(p.dir.path()).entryList({"*.hdr"}, QDir::Files).size(), 0);
    EXPECT_EQ(p.form->pConvertHdrPath, p.dir.path());
}

TEST(HdrConversion, CancellingThePictureKeepsTheFolder) {
    Panel p;
    ScriptedDialogs dialogs;
    p.form->pConvertHdrPath = "/pictures";
    // No path is queued, which the script answers as a cancel.
    p.convert();
    EXPECT_EQ(dialogs.count("openFile"), 1);
    EXPECT_EQ(p.form->pConvertHdrPath, "/pictures");
}

TEST(HdrConversion, AFailedWriteIsReported) {
    Panel p;
    ScriptedDialogs dialogs;
    // The parent folder does not exist, so the failure comes only at the write, after the dialogs
    // have been answered.
    dialogs.paths = {p.picture(), p.dir.filePath("missing-folder/out.hdr")};
    zem::test::acceptWhenModal({}, "ConvertToHdr");
    p.convert();
    ASSERT_EQ(dialogs.count("message"), 1);
    EXPECT_EQ(dialogs.asked.back().icon, QMessageBox::Warning);
}
