// The documentation pages behind "Online Help...".
#include "shell/HelpPages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void write(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QString read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

TEST(HelpPages, RendersEveryDocumentAndStartsAtTheReadme) {
    QTemporaryDir source, target;
    write(source.filePath("README.md"),
          "# Zem\n\nSee [the architecture](architecture.md#threads).\n");
    write(source.filePath("architecture.md"),
          "# Architecture\n\n## Threads\n\nOne *GUI* thread.\n");
    const QUrl start = zem::HelpPages::Render(source.path(), target.filePath("help"));
    EXPECT_EQ(start, QUrl::fromLocalFile(target.filePath("help/README.html")));
    const QString readme = read(target.filePath("help/README.html"));
    EXPECT_TRUE(readme.contains("href=\"architecture.html#threads\"")) << readme.toStdString();
    EXPECT_TRUE(readme.contains("<title>README</title>"));
    const QString architecture = read(target.filePath("help/architecture.html"));
    EXPECT_TRUE(architecture.contains("GUI"));
    EXPECT_TRUE(architecture.contains("<html"));
}

TEST(HelpPages, NothingToRenderGivesNoPage) {
    QTemporaryDir source, target;
    EXPECT_TRUE(zem::HelpPages::Render(source.path(), target.path()).isEmpty());
    EXPECT_TRUE(zem::HelpPages::Render(source.filePath("missing"), target.path()).isEmpty());
}

TEST(HelpPages, TheBuiltLibraryFindsTheProjectDocuments) {
    const QString folder = zem::HelpPages::DocumentsFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("README.md")));
}
