// The user guide as HTML pages for the "Online Help..." command: the Markdown pages installed
// beside the windows library are rendered (with their pictures) into the user's cache folder and
// the start page is opened in the default browser. UI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace zem {

class HelpPages {
public:
    // The folder holding the installed guide, or empty when none is found. Searched in order:
    // "help" beside the library, "../share/zem/help" from the library's folder.
    static QString DocumentsFolder();
    // Renders every "*.md" of `sourceFolder` into `targetFolder` as "*.html" (links between the
    // documents follow), copies the pictures (*.png, *.jpg, *.svg, in their sub-folders) and
    // returns the page of index.md, else of README.md, else the first page; an empty URL when
    // nothing could be rendered. Each file is written through a temporary file renamed into
    // place; `error` receives the first file that could not be written and why (empty: none).
    static QUrl Render(const QString& sourceFolder, const QString& targetFolder, QString* error = nullptr);
    // Renders the installed guide into the cache folder; its start page, or empty when there is
    // none or it could not be written (`error` then says why).
    static QUrl prepare(QString* error = nullptr);
    // Renders the guide and opens its start page in the browser. False when there is no guide,
    // it could not be written (*error says why) or no browser could be started; *page then says
    // which file the guide starts at (empty: none).
    static bool open(QString* page = nullptr, QString* error = nullptr);
};

}  // namespace zem
