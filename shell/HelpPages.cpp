/*
 * Turns a folder of Markdown documents into HTML pages and shows the start page in the browser.
 * open() finds the documents relative to the loaded library, has them rendered into the cache
 * folder, and passes the resulting URL to the desktop. An empty path or URL signals failure from
 * one step to the next.
 */
#include "HelpPages.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextDocument>

#include <dlfcn.h>

namespace zem {

namespace {

// Asks the loader which file contains the address of DocumentsFolder, which is compiled into this
// library. Gives an empty string when the loader cannot tell.
QString libraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&HelpPages::DocumentsFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

QString pageHtml(const QString& title, const QString& markdown) {
    QTextDocument document;
    document.setMarkdown(markdown);
    document.setMetaInformation(QTextDocument::DocumentTitle, title);
    QString body = document.toHtml();
    // Links between the documents point at their rendered pages.
    static const QRegularExpression mdLink(QStringLiteral("href=\"([^\":]+)\\.md(#[^\"]*)?\""));
    // "guide.md#setup" becomes "guide.html#setup". The pattern refuses colons, so links with a
    // scheme, such as web addresses, keep their .md ending.
    body.replace(mdLink, QStringLiteral("href=\"\\1.html\\2\""));
    return body;
}

}  // namespace

QString HelpPages::DocumentsFolder() {
    const QString library = libraryFolder();
    if (library.isEmpty()) return {};
    for (const QString& relative : {QStringLiteral("docs"), QStringLiteral("../share/zem/docs")}) {
        const QDir folder(QDir(library).filePath(relative));
        // A folder that exists but holds no Markdown file is passed over, so the search goes on to
        // the next candidate.
        if (folder.exists() && !folder.entryList({QStringLiteral("*.md")}, QDir::Files).isEmpty())
            return folder.canonicalPath();
    }
    return {};
}

QUrl HelpPages::Render(const QString& sourceFolder, const QString& targetFolder) {
    const QDir source(sourceFolder);
    const QStringList documents =
        source.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
    if (documents.isEmpty() || !QDir().mkpath(targetFolder)) return {};
    QUrl start;
    for (const QString& name : documents) {
        QFile input(source.filePath(name));
        if (!input.open(QIODevice::ReadOnly)) continue;
        const QString markdown = QString::fromUtf8(input.readAll());
        const QString base = QFileInfo(name).completeBaseName();
        const QString target = QDir(targetFolder).filePath(base + QStringLiteral(".html"));
        QSaveFile output(target);
        if (!output.open(QIODevice::WriteOnly)) continue;
        output.write(pageHtml(base, markdown).toUtf8());
        // The page replaces an earlier one only at commit. A document that fails at any step is
        // skipped and cannot become the start page.
        if (!output.commit()) continue;
        // The first page written is the provisional start, and README replaces it in any letter
        // case. With API, README and guide, start goes from API to README and stays there.
        if (start.isEmpty() || base.compare(QStringLiteral("README"), Qt::CaseInsensitive) == 0)
            start = QUrl::fromLocalFile(target);
    }
    return start;
}

// The pages are rendered again on each call, so they follow the installed documents.
bool HelpPages::open() {
    const QString documents = DocumentsFolder();
    if (documents.isEmpty()) return false;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QUrl start = Render(documents, QDir(cache).filePath(QStringLiteral("help")));
    return !start.isEmpty() && QDesktopServices::openUrl(start);
}

}  // namespace zem
