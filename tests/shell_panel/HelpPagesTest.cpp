// The documentation pages behind "Online Help...".
#include "support/RecordingHost.h"

#include "host/CControlPanelDlg.h"
#include "host/FormPtr.h"
#include "shell/ControlPanelForm.h"
#include "shell/HelpPages.h"

#include <QAction>
#include <QDesktopServices>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A failed ASSERT_TRUE returns from this function only, which is why it must be void; the calling
// test carries on.
void write(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A file that cannot be opened reads as an empty string, so the contains checks on it fail without
// stopping the test.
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
    // setUrlHandler calls this by its name through the meta-object, so it must stay a slot of a
    // Q_OBJECT class and keep the name given there.
    void open(const QUrl& url) { opened << url; }
};

}  // namespace

TEST(HelpPages, RendersEveryDocumentAndStartsAtTheReadme) {
    QTemporaryDir source, target;
    write(source.filePath("README.md"),
          "# Zem\n\nSee [the architecture](architecture.md#threads).\n");
    write(source.filePath("architecture.md"),
          "# Architecture\n\n## Threads\n\nOne *GUI* thread.\n");
    // The help folder does not exist beforehand, so Render has to create it. Links between
    // documents must follow the rename and keep their anchor: architecture.md#threads becomes
    // architecture.html#threads.
    const QUrl start = zem::HelpPages::Render(source.path(), target.filePath("help"));
    EXPECT_EQ(start, QUrl::fromLocalFile(target.filePath("help/README.html")));
    const QString readme = read(target.filePath("help/README.html"));
    EXPECT_TRUE(readme.contains("href=\"architecture.html#threads\"")) << readme.toStdString();
    EXPECT_TRUE(readme.contains("<title>README</title>"));
    const QString architecture = read(target.filePath("help/architecture.html"));
    EXPECT_TRUE(architecture.contains("GUI"));
    EXPECT_TRUE(architecture.contains("<html"));
}

// A folder without documents and a folder that does not exist both give an empty URL.
TEST(HelpPages, NothingToRenderGivesNoPage) {
    QTemporaryDir source, target;
    EXPECT_TRUE(zem::HelpPages::Render(source.path(), target.path()).isEmpty());
    EXPECT_TRUE(zem::HelpPages::Render(source.filePath("missing"), target.path()).isEmpty());
}

TEST(HelpPages, TheBuiltLibraryFindsTheProjectDocuments) {
    const QString folder = zem::HelpPages::DocumentsFolder();
    // Must stop the test here: QDir takes an empty path as the current directory, where a
    // README.md might happen to lie.
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("README.md")));
}

TEST(HelpPages, OnlineHelpOpensTheRenderedReadme) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    zem::test::RecordingHost host;
    QWidget owner;
    CControlPanelDlg bridge;
    bridge.m_pHost = &host;
    bridge.CreateControlPanel(&owner);
    bridge.m_pPanel->form()->findChild<QAction*>("OnlineHelp")->trigger();
    // Unset before the asserts. A failing ASSERT leaves the test at once, and the handler, which
    // holds for the whole process, would still point at the destroyed catcher.
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.opened.size(), 1);
    const QString page = catcher.opened.front().toLocalFile();
    EXPECT_TRUE(page.endsWith("/help/README.html")) << page.toStdString();
    EXPECT_TRUE(read(page).contains("Zem"));
    // The log was not cleared, so this covers the panel's creation as well as the menu action.
    EXPECT_TRUE(host.log.calls().empty());
}

#include "HelpPagesTest.moc"
