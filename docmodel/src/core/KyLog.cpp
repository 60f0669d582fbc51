/*
 * Sends each message through one process-wide sink that a mutex guards. setSink replaces the sink,
 * while enabled and write copy it under the lock and call the copy's functions after the lock is
 * released. A sink may therefore log or install another sink without a deadlock, but a message
 * already under way can still reach the sink that was just replaced.
 */
#include "kyobjects/KyLog.h"

#include <cstdio>
#include <mutex>

namespace ky::log {

namespace {

bool standardEnabled(Level level, const char*) { return level >= Level::Warning; }

void standardWrite(Level level, const char* category, std::string_view message)
{
    // A string_view need not end in a zero, so its length is passed as the precision.
    std::fprintf(stderr, "%s: %s: %.*s\n", category, levelName(level), static_cast<int>(message.size()), message.data());
}

struct Installed {
    std::mutex lock;
    Sink sink{standardEnabled, standardWrite};
};

Installed& installed()
{
    // Built on the first call, so code that logs during static initialisation finds a ready sink.
    static Installed one;
    return one;
}

Sink current()
{
    Installed& i = installed();
    std::lock_guard<std::mutex> hold(i.lock);
    return i.sink;
}

}  // namespace

void setSink(const Sink& sink)
{
    Installed& i = installed();
    std::lock_guard<std::mutex> hold(i.lock);
    i.sink = sink.enabled && sink.write ? sink : Sink{standardEnabled, standardWrite};
}

bool enabled(Level level, const char* category)
{
    return category && current().enabled(level, category);
}

void write(Level level, const char* category, std::string_view message)
{
    if (!category)
        return;
    const Sink sink = current();
    if (sink.enabled(level, category))
        sink.write(level, category, message);
}

const char* knownCategory(std::string_view name)
{
    // The result is the constant itself, so it stays valid after the caller's name is gone.
    for (const char* category : {kRender, kImport, kFarm, kFiles, kMaterials, kLanguage})
        if (name == category)
            return category;
    return nullptr;
}

const char* levelName(Level level)
{
    switch (level) {
    case Level::Debug: return "debug";
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
    }
    return "error";
}

std::optional<Level> levelNamed(std::string_view name)
{
    for (const Level level : {Level::Debug, Level::Info, Level::Warning, Level::Error})
        if (name == levelName(level))
            return level;
    return std::nullopt;
}

}  // namespace ky::log
