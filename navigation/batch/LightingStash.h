// Keeps the document's lighting aside in a temporary file (prefix "ZEM" in the system's
// temporary folder) while a batch task's own lighting file applies, and puts it back. The
// navigation host writes and reads the file (SaveLightingFile, LoadLightingFile); the stash
// deletes it once the lighting is back, at the latest when the stash goes. UI thread only.
#pragma once

#include <QString>

#include <memory>

class CNavInfo;
class QTemporaryFile;

namespace zem {

class LightingStash {
public:
    explicit LightingStash(CNavInfo* nav);
    ~LightingStash();
    LightingStash(const LightingStash&) = delete;
    LightingStash& operator=(const LightingStash&) = delete;

    // Saves the current lighting into a new temporary file; false when none could be made.
    bool save();
    // Loads the saved lighting back and deletes the file; nothing when nothing is saved.
    void restore();
    bool active() const { return m_file != nullptr; }
    const QString& path() const { return m_path; }

private:
    CNavInfo* m_nav;
    std::unique_ptr<QTemporaryFile> m_file;
    QString m_path;
};

}  // namespace zem
