/*
 * Swaps the navigation object's lighting out to a temporary file and back, with m_file marking
 * whether a saved lighting is waiting.
 */
#include "LightingStash.h"

#include "host/CNavInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace zem {

LightingStash::LightingStash(CNavInfo* nav) : m_nav(nav) {}

LightingStash::~LightingStash() { restore(); }

bool LightingStash::save()
{
    // A second save first brings the original back, so a task's lighting is never stashed in its
    // place.
    restore();
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/ZEMXXXXXX"));
    if (!file->open())
        return false;
    file->close();
    m_path = file->fileName();
    m_file = std::move(file);
    m_nav->SaveLightingFile(reinterpret_cast<const ZChar*>(m_path.utf16()));
    return true;
}

void LightingStash::restore()
{
    if (!m_file)
        return;
    m_nav->LoadLightingFile(reinterpret_cast<const ZChar*>(m_path.utf16()));
    m_file.reset();
    QFile::remove(m_path);
}

}  // namespace zem
