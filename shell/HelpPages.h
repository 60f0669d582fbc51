// The project's documentation as HTML pages for the "Online Help..." command: the Markdown
// documents installed beside the windows library are rendered into the user's cache folder and
// the README page is opened in the default browser. UI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace zem {

class HelpPages {
public:
    // The folder holding the installed documents, or empty when none is found. Searched in order:
    // "docs" beside the library, "../share/zem/docs" from the library's folder.
    static QString DocumentsFolder();
    // Renders every "*.md" of `sourceFolder` into `targetFolder` as "*.html" (links between the
    // documents follow) and returns the page of README.md, or the first page when there is no
    // README; an empty URL when nothing could be rendered.
    static QUrl Render(const QString& sourceFolder, const QString& targetFolder);
    // Renders the installed documents into the cache folder and opens the start page.
    // Returns false when there is nothing to open.
    static bool open();
};

}  // namespace zem
