/*
 * Tests turning an old material library into .KyMaterial files, first by calling
 * CKyToolkit::ConvertOldMaterialLib directly and then through the ConvertMaterialLib window. The
 * conversion reports through Notify with an action (0 start, 1 progress, 2 finish), the entries
 * done and the total, and an answer of 0 asks it to stop. It returns the number of files written,
 * or -1 for a library it refuses, and in both cases ends with a finish report. The window starts
 * the conversion when shown and closes itself afterwards.
 */
#include "materials/legacy/CMyConvertLibNotify.h"
#include "materials/legacy/ConvertMaterialLib.h"
#include "support/QtPrint.h"
#include "support/RecordingHost.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyLegacyLib.h>
#include <kyobjects/CKyMaterial.h>
#include <kyobjects/CKyMaterialFile.h>
#include <kyobjects/CKyToolkit.h>

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Node = CKyLegacyLib::Node;

// Copies the characters without a closing zero, so a record ends with its last line.
std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Stone { Granite, Slate }, Brick, a broken record, a record with an unknown line
std::vector<Node> materials() {
    // Five entries and one folder; the totals in the reports count the entries only.
    std::vector<Node> nodes;
    const auto stone = CKyLegacyLib::AddFolder(nodes, 0, u"Stone");
    CKyLegacyLib::AddEntry(nodes, stone, u"Granite", bytes("color=0.4 0.4 0.45\nreflection=0.2\nsharpness=0.7\n"));
    // Uses CR LF line ends where the other records use LF, so both have to be read.
    CKyLegacyLib::AddEntry(nodes, stone, u"Slate", bytes("color=0.2 0.2 0.25\r\nglossy=1\r\n"));
    CKyLegacyLib::AddEntry(nodes, 0, u"Brick", bytes("color=0.6 0.25 0.15\nmetallic=0\n"));
    // A colour component of 2 is out of range, which makes the whole record fail.
    CKyLegacyLib::AddEntry(nodes, 0, u"Broken", bytes("color=2 0 0\n"));
    // The comment line and the unknown key "shine" must be skipped without losing the other
    // values.
    CKyLegacyLib::AddEntry(nodes, 0, u"Glass", bytes("# clear\ntransparency=0.9\nior=1.52\nshine=5\n"));
    return nodes;
}

// The nodes are the same whatever the kind, so a plant library made here differs from a good one
// only in its type. The file is called Lib.mlib, and the conversion puts its output in a Lib
// folder beside it.
QString writeLibrary(const QString& folder, int kind = CKyLegacyLib::kMaterialLibrary) {
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Lib.mlib");
    EXPECT_EQ(CKyLegacyLib::Write(reinterpret_cast<const KyChar*>(path.utf16()), kind, materials()), CKyLegacyLib::kOk);
    return path;
}

// The pointer belongs to the string, which must stay alive and unchanged for as long as the
// pointer is used.
const char16_t* u16(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }

// Records every report and answers from a script (1 once the script is used up).
class Recorder final : public CConvertMaterialLibNotify {
public:
    std::vector<std::array<int, 3>> reports;
    std::vector<int> answers;
    int Notify(int action, int done, int total) override {
        reports.push_back({action, done, total});
        // The report is already stored, so the first one sees size 1 and takes answers[0]. With
        // answers {1, 0}, the second report gets 0.
        if (reports.size() <= answers.size()) return answers[reports.size() - 1];
        return 1;
    }
};

bool readMaterial(const QString& path, CKyMaterial& m) {
    return CKyMaterialFile::Read(u16(path), m) == CKyMaterialFile::kOk;
}

}  // namespace

TEST(LegacyConversion, EveryGoodEntryBecomesAMaterialFileInTheLibrarysFolder) {
    const QString folder = QDir::temp().filePath(QStringLiteral("convert-all"));
    const QString lib = writeLibrary(folder);
    CKyToolkit toolkit;
    Recorder notes;
    // The two flags ask for subfolders and for replacing existing files. Four of the five entries
    // are written, as Broken is refused.
    EXPECT_EQ(toolkit.ConvertOldMaterialLib(u16(lib), 1, 1, &notes), 4);
    ASSERT_FALSE(notes.reports.empty());
    EXPECT_EQ(notes.reports.front(), (std::array<int, 3>{0, 0, 5}));
    EXPECT_EQ(notes.reports.back(), (std::array<int, 3>{2, 5, 5}));
    // One start, five progress and one finish report: a refused entry still counts as done.
    EXPECT_EQ(notes.reports.size(), 7u);
    CKyMaterial granite, slate, glass;
    ASSERT_TRUE(readMaterial(folder + QStringLiteral("/Lib/Stone/Granite.KyMaterial"), granite));
    ASSERT_TRUE(readMaterial(folder + QStringLiteral("/Lib/Stone/Slate.KyMaterial"), slate));
    ASSERT_TRUE(readMaterial(folder + QStringLiteral("/Lib/Glass.KyMaterial"), glass));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Lib/Brick.KyMaterial")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Lib/Broken.KyMaterial"))) << "a colour above 1 is refused";
    float rgb[3];
    granite.Color(rgb);
    EXPECT_FLOAT_EQ(rgb[2], 0.45f);
    EXPECT_FLOAT_EQ(granite.ReflectionIntensity(), 0.2f);
    EXPECT_FLOAT_EQ(granite.ReflectionSharpness(), 0.7f);
    // The value stands before a CR LF, so a stray CR must not spoil it.
    EXPECT_NE(slate.Glossy(), 0);
    EXPECT_FLOAT_EQ(glass.Transparency(), 0.9f);
    EXPECT_FLOAT_EQ(glass.IOR(), 1.52f);
    // The records hold no name; it is taken from the entry in the library.
    EXPECT_EQ(QString::fromUtf16(granite.Name(1)), QStringLiteral("Granite"));
}

TEST(LegacyConversion, OptionsChooseFoldersAndWhetherFilesAreReplaced) {
    const QString folder = QDir::temp().filePath(QStringLiteral("convert-options"));
    const QString lib = writeLibrary(folder);
    CKyToolkit toolkit;
    // Replacing is on, so files left in this fixed folder by an earlier run do not change the
    // count. With subfolders off, Granite lands directly in Lib.
    EXPECT_EQ(toolkit.ConvertOldMaterialLib(u16(lib), 0, 1, nullptr), 4);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Lib/Granite.KyMaterial"))) << "flat without folders";
    QFile brick(folder + QStringLiteral("/Lib/Brick.KyMaterial"));
    ASSERT_TRUE(brick.open(QIODevice::WriteOnly));
    // Content that no conversion would write, so an overwritten file is easy to tell.
    brick.write("mine");
    brick.close();
    // The four good entries already have files and Broken fails anyway, which leaves nothing to
    // write.
    EXPECT_EQ(toolkit.ConvertOldMaterialLib(u16(lib), 0, 0, nullptr), 0) << "existing files are kept";
    ASSERT_TRUE(brick.open(QIODevice::ReadOnly));
    EXPECT_EQ(brick.readAll(), QByteArray("mine"));
}

TEST(LegacyConversion, AStopAnswerEndsTheConversionWithAFinishReport) {
    struct Case {
        std::vector<int> answers;
        int written;
    };
    // Stopped at the start report, after the first entry, after the second.
    const Case cases[] = {{{0}, 0}, {{1, 0}, 1}, {{1, 1, 0}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // The number in the name gives each case a folder of its own.
        const QString folder = QDir::temp().filePath(QStringLiteral("convert-stop-%1").arg(c.written));
        const QString lib = writeLibrary(folder);
        CKyToolkit toolkit;
        Recorder notes;
        notes.answers = c.answers;
        EXPECT_EQ(toolkit.ConvertOldMaterialLib(u16(lib), 1, 1, &notes), c.written);
        EXPECT_EQ(notes.reports.back()[0], 2);
        // Each answer belongs to one report, and the stop adds just the finish report. For {1, 0}
        // that is start, first entry and finish: 3.
        EXPECT_EQ(notes.reports.size(), c.answers.size() + 1);
    }
}

TEST(LegacyConversion, AnUnreadableOrPlantLibraryIsRefusedAndStillFinishes) {
    const QString folder = QDir::temp().filePath(QStringLiteral("convert-refused"));
    const QString plants = writeLibrary(folder, CKyLegacyLib::kPlantLibrary);
    CKyToolkit toolkit;
    // The first path is a readable file of the wrong kind, the second does not exist; both must be
    // refused alike.
    for (const QString& path : {plants, folder + QStringLiteral("/missing.mlib")}) {
        Recorder notes;
        EXPECT_EQ(toolkit.ConvertOldMaterialLib(u16(path), 1, 1, &notes), -1);
        // No start report is sent, so a listener must cope with a finish that comes first.
        ASSERT_EQ(notes.reports.size(), 1u);
        EXPECT_EQ(notes.reports[0][0], 2);
    }
    // The refusal comes before any output folder is made.
    EXPECT_FALSE(QDir(folder + QStringLiteral("/Lib")).exists());
}

TEST(ConvertMaterialLibWindow, NotifyMovesTheBarWithinItsRangeUntilCancelled) {
    ConvertMaterialLib window;
    CMyConvertLibNotify notify;
    // Wired up by hand, so Notify can be tested without a conversion running.
    notify.m_pForm = &window;
    EXPECT_EQ(notify.Notify(0, 0, 8), 1);
    // The start report sets the bar's range from the total.
    EXPECT_EQ(window.progressBar1->maximum(), 8);
    EXPECT_EQ(notify.Notify(1, 3, 8), 1);
    EXPECT_EQ(window.progressBar1->value(), 3);
    EXPECT_EQ(notify.Notify(1, 12, 8), 1);
    EXPECT_EQ(window.progressBar1->value(), 8) << "limited to the range";
    // An unknown action is answered with 1, to carry on, and leaves the bar as it is.
    EXPECT_EQ(notify.Notify(5, 1, 8), 1);
    EXPECT_EQ(window.progressBar1->value(), 8);
    // The flag alone turns the answers to 0; the conversion has to see that answer to stop.
    notify.m_bCancel = 1;
    EXPECT_EQ(notify.Notify(1, 2, 8), 0);
    EXPECT_EQ(window.progressBar1->value(), 8) << "a cancelled conversion leaves the bar alone";
    EXPECT_EQ(notify.Notify(2, 2, 8), 0);
    // A finish report marks the window as finished even after a cancel, which is what lets it
    // close.
    EXPECT_EQ(window.m_bFinished, 1);
}

TEST(ConvertMaterialLibWindow, RunsWhenShownClosesWhenDoneAndCancelStopsAtTheNextReport) {
    struct Case {
        bool cancel;
        int written;
    };
    for (const Case& c : {Case{false, 4}, Case{true, 1}}) {
        SCOPED_TRACE(c.cancel);
        const QString folder = QDir::temp().filePath(QStringLiteral("convert-window-%1").arg(c.cancel));
        const QString lib = writeLibrary(folder);
        zem::test::RecordingHost host;
        CKyToolkit toolkit;
        // The window gets its toolkit from the host, so this must be set before exec.
        host.toolkit = &toolkit;
        ConvertMaterialLib window;
        window.m_pHost = &host;
        // The window keeps only the pointer, so lib is declared first and outlives it.
        window.m_pLib = u16(lib);
        // Pressed while the first report processes the waiting events.
        if (c.cancel)
            QTimer::singleShot(0, &window, [&window] {
                // The second timer puts the click off to a later pass of the event loop, so it
                // arrives once the conversion has begun.
                QTimer::singleShot(0, window.button1, &QPushButton::click);
            });
        // The result is Rejected even after a full conversion; success has to be read from
        // m_nWritten.
        EXPECT_EQ(window.exec(), QDialog::Rejected);
        EXPECT_FALSE(window.isVisible());
        // The cancel arrives during the start report, so one entry is still written before the
        // next report answers 0.
        EXPECT_EQ(window.m_nWritten, c.written);
        EXPECT_EQ(window.m_bFinished, 1);
        // A cancelled Notify does not move the bar, so it stays at 0 although one file was
        // written.
        EXPECT_EQ(window.progressBar1->value(), c.cancel ? 0 : 5);
    }
}

// The host's toolkit is left unset, and the window must still close by itself, with -1 as for a
// refused library.
TEST(ConvertMaterialLibWindow, WithoutAToolkitTheWindowClosesAtOnce) {
    zem::test::RecordingHost host;
    ConvertMaterialLib window;
    window.m_pHost = &host;
    // Held in a variable because m_pLib points into its text during exec.
    const QString missing = QStringLiteral("/nowhere/Lib.mlib");
    window.m_pLib = u16(missing);
    EXPECT_EQ(window.exec(), QDialog::Rejected);
    EXPECT_EQ(window.m_nWritten, -1);
    zem::test::saveScreenshot(&window, QStringLiteral("ConvertMaterialLib"));
}
