/*
 * Finds the installed Markdown guide, renders it to HTML and opens its start page. The calls form
 * a chain: open uses prepare, which locates the documents and has Render write pictures and pages
 * into the cache. Every call renders the whole guide again, so the pages follow the installed
 * documents. A file that fails does not stop the rest, and an empty URL tells the callers there is
 * no start page.
 */
#include "HelpPages.h"

#include "ReplacingFile.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>

#include <dlfcn.h>

namespace zem {

namespace {

// Asks the dynamic loader which file holds the code of DocumentsFolder. Any function of this
// library would do; it has to be a static member, because an ordinary member has no plain address
// to cast.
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
    body.replace(mdLink, QStringLiteral("href=\"\\1.html\\2\""));
    return body;
}

// Writes one file of the rendered guide; the first failure's cause goes to `error`.
bool writePage(const QString& target, const QByteArray& bytes, QString* error) {
    ReplacingFile output(target);
    if (output.open(QIODevice::WriteOnly) && output.write(bytes) == bytes.size() && output.commit()) return true;
    // Filled only while still empty, so later failures do not replace the first; Render clears it
    // at the start.
    if (error && error->isEmpty()) *error = QDir::toNativeSeparators(target) + QStringLiteral(": ") + output.errorString();
    return false;
}

}  // namespace

QString HelpPages::DocumentsFolder() {
    const QString library = libraryFolder();
    if (library.isEmpty()) return {};
    for (const QString& relative : {QStringLiteral("help"), QStringLiteral("../share/zem/help")}) {
        const QDir folder(QDir(library).filePath(relative));
        // A folder without Markdown files is passed over, so an empty "help" does not hide the
        // second place.
        if (folder.exists() && !folder.entryList({QStringLiteral("*.md")}, QDir::Files).isEmpty())
            return folder.canonicalPath();
    }
    return {};
}

QUrl HelpPages::Render(const QString& sourceFolder, const QString& targetFolder, QString* error) {
    if (error) error->clear();
    const QDir source(sourceFolder);
    const QStringList documents =
        source.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
    if (documents.isEmpty() || !QDir().mkpath(targetFolder)) return {};
    QUrl start;
    bool startIsIndex = false;
    // The pictures the pages show, in the folders they are in.
    QDirIterator pictures(sourceFolder, {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.svg")}, QDir::Files,
                          QDirIterator::Subdirectories);
    while (pictures.hasNext()) {
        const QString picture = pictures.next();
        const QString target = QDir(targetFolder).filePath(source.relativeFilePath(picture));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile input(picture);
        // The result is ignored on purpose of the flow: a picture that cannot be written is noted
        // in the error, and the pages still follow.
        if (input.open(QIODevice::ReadOnly)) writePage(target, input.readAll(), error);
    }
    for (const QString& name : documents) {
        QFile input(source.filePath(name));
        if (!input.open(QIODevice::ReadOnly)) continue;
        const QString markdown = QString::fromUtf8(input.readAll());
        // Removes only the last extension, as the link rewriting does: "a.b.md" becomes "a.b.html"
        // in both.
        const QString base = QFileInfo(name).completeBaseName();
        const QString target = QDir(targetFolder).filePath(base + QStringLiteral(".html"));
        if (!writePage(target, pageHtml(base, markdown).toUtf8(), error)) continue;
        // The start page: "index", else "README", else the first.
        const bool index = base.compare(QStringLiteral("index"), Qt::CaseInsensitive) == 0;
        // Reached only for pages that were written, so the start page exists. With about.md,
        // index.md and README.md in that order, about is taken first, index replaces it, and
        // README no longer can.
        if (start.isEmpty() || index || (!startIsIndex && base.compare(QStringLiteral("README"), Qt::CaseInsensitive) == 0)) {
            start = QUrl::fromLocalFile(target);
            startIsIndex = startIsIndex || index;
        }
    }
    return start;
}

QUrl HelpPages::prepare(QString* error) {
    if (error) error->clear();
    const QString documents = DocumentsFolder();
    if (documents.isEmpty()) return {};
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QString cause;
    const QUrl start = Render(documents, QDir(cache).filePath(QStringLiteral("help")), &cause);
    // The cause is passed on only without a start page, so a single lost picture does not look
    // like a failed guide.
    if (start.isEmpty() && error) *error = cause;
    return start;
}

bool HelpPages::open(QString* page, QString* error) {
    const QUrl start = prepare(error);
    // Set before the browser is tried, so the caller can still name the page if none starts.
    if (page) *page = start.isEmpty() ? QString() : start.toLocalFile();
    return !start.isEmpty() && QDesktopServices::openUrl(start);
}

}  // namespace zem
