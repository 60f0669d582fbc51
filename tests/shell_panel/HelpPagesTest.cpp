// The documentation pages behind "Online Help...".
#include "support/RecordingHost.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnvironment.h"

#include "host/CControlPanelDlg.h"
#include "host/FormPtr.h"
#include "shell/ControlPanelForm.h"
#include "shell/HelpPages.h"

#include <QAction>
#include <QDesktopServices>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds small Markdown folders in temporary directories, has zem::HelpPages::Render turn them
// into HTML, and reads the results back as text. The later tests go through the control panel
// instead: they trigger its OnlineHelp action and look at what comes out, which is a page handed
// to a file URL handler, an information message or a warning. Handlers and environment variables
// belong to the whole process, so the tests set them before the trigger and mostly put them back
// before the first check that can return early.
void write(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Gives an empty string when the file cannot be opened, so a missing page fails the later
// contains() checks instead of needing a check of its own.
QString read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Receives what the desktop services would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Must stay a slot with this name: setUrlHandler is given "open" as text and finds it through
    // the meta-object.
    void open(const QUrl& url) { opened << url; }
};

}  // namespace

TEST(HelpPages, RendersEveryDocumentAndStartsAtTheReadme) {
    QTemporaryDir source, target;
    write(source.filePath("README.md"),
          "# Zem\n\nSee [the architecture](architecture.md#threads).\n");
    write(source.filePath("architecture.md"),
          "# Architecture\n\n## Threads\n\nOne *GUI* thread.\n");
    // The "help" folder does not exist yet, so reading pages from it also shows that Render
    // creates its target.
    const QUrl start = zem::HelpPages::Render(source.path(), target.filePath("help"));
    EXPECT_EQ(start, QUrl::fromLocalFile(target.filePath("help/README.html")));
    const QString readme = read(target.filePath("help/README.html"));
    // The link's suffix changes from .md to .html while the fragment stays, so
    // architecture.md#threads still lands on its heading.
    EXPECT_TRUE(readme.contains("href=\"architecture.html#threads\"")) << readme.toStdString();
    // The title comes from the file's name; the heading inside the document says "Zem".
    EXPECT_TRUE(readme.contains("<title>README</title>"));
    const QString architecture = read(target.filePath("help/architecture.html"));
    EXPECT_TRUE(architecture.contains("GUI"));
    EXPECT_TRUE(architecture.contains("<html"));
}

TEST(HelpPages, NothingToRenderGivesNoPage) {
    QTemporaryDir source, target;
    // An empty source folder and one that does not exist give the same answer, an empty URL, so a
    // caller has a single case to test for.
    EXPECT_TRUE(zem::HelpPages::Render(source.path(), target.path()).isEmpty());
    EXPECT_TRUE(zem::HelpPages::Render(source.filePath("missing"), target.path()).isEmpty());
}

TEST(HelpPages, AnIndexPageIsTheStartAndPicturesComeAlong) {
    QTemporaryDir source, target;
    write(source.filePath("README.md"), "# Read me\n");
    // With both files present index.md wins; README.md is the start only when there is no index,
    // as in the first test.
    write(source.filePath("index.md"), "# Guide\n\n![The window](images/window.png)\n");
    // Has to come before the picture is written, because opening a QFile for writing does not
    // create missing parent folders.
    ASSERT_TRUE(QDir(source.path()).mkdir("images"));
    write(source.filePath("images/window.png"), "picture");
    const QUrl start = zem::HelpPages::Render(source.path(), target.path());
    EXPECT_EQ(start, QUrl::fromLocalFile(target.filePath("index.html")));
    // The picture keeps its relative path and its bytes, which is why the page's src can stay as
    // it was written. The content is plain text, so this holds without a real image.
    EXPECT_EQ(read(target.filePath("images/window.png")), QStringLiteral("picture"));
    EXPECT_TRUE(read(target.filePath("index.html")).contains("src=\"images/window.png\""));
}

TEST(HelpPages, TheBuiltLibraryFindsTheUserGuide) {
    const QString folder = zem::HelpPages::DocumentsFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString index = read(QDir(folder).filePath("index.md"));
    ASSERT_FALSE(index.isEmpty());
    // Every page the start page names is there, and every picture a page shows.
    static const QRegularExpression link(QStringLiteral("\\]\\(([^)#]+)"));
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.md")}, QDir::Files)) {
        const QString page = read(QDir(folder).filePath(name));
        for (auto m = link.globalMatch(page); m.hasNext();) {
            // The capture runs from "](" to the first ")" or "#": "](panel.md#top)" gives
            // "panel.md". A link to a place in the same page, "](#top)", does not match, since at
            // least one character must precede the "#".
            const QString target = m.next().captured(1);
            // A colon marks a target with a scheme, such as a web address, which has no file in
            // the folder.
            if (target.contains(QLatin1Char(':'))) continue;
            EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(target))) << name.toStdString() << " names " << target.toStdString();
        }
    }
    // The loop above only proves that existing links lead somewhere; this list catches a page that
    // the start page no longer mentions.
    for (const char* page : {"getting-started.md", "panel.md", "materials.md", "lighting.md", "rendering.md",
                             "walkabout.md", "production.md"})
        EXPECT_TRUE(index.contains(QLatin1String(page))) << page;
}

TEST(HelpPages, OnlineHelpOpensTheUserGuide) {
    UrlCatcher catcher;
    // Registered before the trigger so that the request for a file URL ends in the catcher and no
    // real browser starts.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    zem::test::RecordingHost host;
    zem::test::ScriptedDialogs dialogs;
    QWidget owner;
    CControlPanelDlg bridge;
    bridge.m_pHost = &host;
    bridge.CreateControlPanel(&owner);
    bridge.m_pPanel->form()->findChild<QAction*>("OnlineHelp")->trigger();
    // Taken out before the first ASSERT, which may leave the test while the catcher is a local
    // object.
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.opened.size(), 1);
    const QString page = catcher.opened.front().toLocalFile();
    EXPECT_TRUE(page.endsWith("/help/index.html")) << page.toStdString();
    EXPECT_TRUE(read(page).contains("user guide"));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(page).absolutePath() + "/images/host-window.png"));
    // Neither building the panel nor opening the help may call the host.
    EXPECT_TRUE(host.log.calls().empty());
    EXPECT_TRUE(dialogs.asked.empty()) << "no message when the browser opens";
}

TEST(HelpPages, WithoutABrowserTheMessageSaysWhereTheGuideIs) {
    // No program on the search path can open a page.
    QTemporaryDir emptyPath;
    const QByteArray path = qgetenv("PATH");
    // Changes the search path of the whole process, so the old value is kept above and restored
    // right after the trigger, before a failing ASSERT could skip it. No URL handler is set here,
    // which leaves the request to the platform.
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    zem::test::RecordingHost host;
    zem::test::ScriptedDialogs dialogs;
    QWidget owner;
    CControlPanelDlg bridge;
    bridge.m_pHost = &host;
    bridge.CreateControlPanel(&owner);
    bridge.m_pPanel->form()->findChild<QAction*>("OnlineHelp")->trigger();
    qputenv("PATH", path);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked.front().icon, QMessageBox::Information);
    EXPECT_EQ(dialogs.asked.front().title, QStringLiteral("Online Help"));
    const QString text = dialogs.asked.front().text;
    EXPECT_TRUE(text.contains("No web browser")) << text.toStdString();
    // Takes the text after the last line break: a message ending in "\n/x/index.html" gives
    // "/x/index.html". The path must therefore stand alone on the last line for the file check to
    // work.
    const QString shown = text.section(QLatin1Char('\n'), -1);
    EXPECT_TRUE(shown.endsWith("index.html") && QFileInfo::exists(shown)) << shown.toStdString();
}

TEST(HelpPages, AFullCacheDiskIsNamedInTheMessage) {
    const std::filesystem::path cache = zem::test::makeTempFolder("cache");
    zem::test::RecordingHost host;
    zem::test::ScriptedDialogs dialogs;
    QWidget owner;
    CControlPanelDlg bridge;
    bridge.m_pHost = &host;
    bridge.CreateControlPanel(&owner);
    QAction* help = bridge.m_pPanel->form()->findChild<QAction*>("OnlineHelp");
    // The body reports by number, not through test macros: 0 is success and 10 to 14 each name one
    // failed step, spelled out at the final check.
    const int result = zem::test::onASmallDisk(cache, true, [&]() -> int {
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.string()));
        const QString helpFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/help";
        // If the platform ignored the variable, the pages would go to a disk with room and the
        // rest would prove nothing, so this is checked before the trigger.
        if (!helpFolder.startsWith(QString::fromStdString(cache.string()))) return 10;
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        help->trigger();
        QDesktopServices::unsetUrlHandler("file");
        if (!catcher.opened.isEmpty()) return 11;
        // A failed write is a warning, whereas a missing browser is only information because the
        // guide itself exists.
        if (dialogs.asked.size() != 1 || dialogs.asked.front().icon != QMessageBox::Warning) return 12;
        const QString text = dialogs.asked.front().text;
        if (!text.contains("could not be written") || !text.contains("the disk is full")) {
            std::fprintf(stderr, "%s\n", text.toUtf8().constData());
            return 13;
        }
        // Nothing half-written is left in the cache.
        QDirIterator left(helpFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        // Hidden files count too, so a leftover temporary file with a leading dot is found. A help
        // folder that was never created simply has no entries and passes.
        return left.hasNext() ? 14 : 0;
    });
    // Being unable to set up the small disk says nothing about the help pages, so the test is
    // skipped and not failed.
    if (result == zem::test::kNoSmallDisk) GTEST_SKIP() << "no private file system can be mounted here";
    EXPECT_EQ(result, 0) << "10: the cache is elsewhere; 11: a page opened; 12: no warning; 13: the cause is not named; "
                            "14: a file was left in the cache";
}

#include "HelpPagesTest.moc"
