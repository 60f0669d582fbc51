// The one log of the document model, the windows and the host: diagnostics that are no answer to
// the caller (a model reader's warnings, a language file that cannot be read) go here, under the
// category of their subsystem. The host installs a sink that routes them into its own logging;
// without one, warnings and errors go to standard error and the rest is dropped.
// Any thread: the sink is called on the writer's thread and must be thread-safe.
#pragma once

#include "KyVersion.h"

#include <optional>
#include <string_view>

namespace ky::log {

enum class Level { Debug, Info, Warning, Error };

// The categories, one per subsystem.
inline constexpr const char* kRender = "zem.render";
inline constexpr const char* kImport = "zem.import";
inline constexpr const char* kFarm = "zem.farm";
inline constexpr const char* kFiles = "zem.files";
inline constexpr const char* kMaterials = "zem.materials";
inline constexpr const char* kLanguage = "zem.language";

struct Sink {
    // Whether a message of this level and category is shown, so that a writer builds costly
    // text only when it is.
    bool (*enabled)(Level level, const char* category) = nullptr;
    void (*write)(Level level, const char* category, std::string_view message) = nullptr;
};

// Installs the sink (copied); a sink with a null function brings back standard error.
KY_EXPORT void setSink(const Sink& sink);

KY_EXPORT bool enabled(Level level, const char* category);
// Writes the message when its level and category are enabled.
KY_EXPORT void write(Level level, const char* category, std::string_view message);

inline void debug(const char* category, std::string_view message) { write(Level::Debug, category, message); }
inline void info(const char* category, std::string_view message) { write(Level::Info, category, message); }
inline void warning(const char* category, std::string_view message) { write(Level::Warning, category, message); }
inline void error(const char* category, std::string_view message) { write(Level::Error, category, message); }

// The category of that name among those above, or null: a name read from outside (another
// process's log lines) is taken only when it is one of ours.
KY_EXPORT const char* knownCategory(std::string_view name);

// "debug", "info", "warning", "error", and back (nothing for any other word).
KY_EXPORT const char* levelName(Level level);
KY_EXPORT std::optional<Level> levelNamed(std::string_view name);

}  // namespace ky::log
