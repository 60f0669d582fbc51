/*
 * Gives ky::log two callbacks, one telling whether a level is on and one printing a message, both
 * going through the Qt category of the given name. Categories are made on first request in a
 * mutex-guarded map that is never emptied, so a returned reference stays valid for later calls and
 * other threads.
 */
#include "HostLog.h"

#include "kyobjects/KyLog.h"

#include <QByteArray>
#include <QMessageLogger>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace HostLog {

namespace {

bool enabled(ky::log::Level level, const char* name) {
    const QLoggingCategory& c = category(name);
    switch (level) {
    case ky::log::Level::Debug: return c.isDebugEnabled();
    case ky::log::Level::Info: return c.isInfoEnabled();
    case ky::log::Level::Warning: return c.isWarningEnabled();
    case ky::log::Level::Error: return c.isCriticalEnabled();
    }
    return false;
}

void write(ky::log::Level level, const char* name, std::string_view message) {
    const QLoggingCategory& c = category(name);
    // The view need not end in a zero, which %s relies on; QByteArray copies the text and adds
    // one.
    const QByteArray text(message.data(), static_cast<qsizetype>(message.size()));
    const QMessageLogger logger;
    switch (level) {
    case ky::log::Level::Debug: logger.debug(c, "%s", text.constData()); break;
    case ky::log::Level::Info: logger.info(c, "%s", text.constData()); break;
    case ky::log::Level::Warning: logger.warning(c, "%s", text.constData()); break;
    case ky::log::Level::Error: logger.critical(c, "%s", text.constData()); break;
    }
}

}  // namespace

const QLoggingCategory& category(const char* name) {
    static std::mutex lock;
    // The map's keys hold the names the categories point to; neither moves once made.
    static std::map<std::string, std::unique_ptr<QLoggingCategory>, std::less<>> categories;
    std::lock_guard<std::mutex> hold(lock);
    auto found = categories.find(std::string_view(name));
    if (found == categories.end()) {
        // The entry goes in without a category first, because the category must point at the key
        // inside the map, not at the caller's string.
        found = categories.emplace(name, nullptr).first;
        found->second = std::make_unique<QLoggingCategory>(found->first.c_str(), QtWarningMsg);
    }
    return *found->second;
}

void install() { ky::log::setSink(ky::log::Sink{enabled, write}); }

}  // namespace HostLog
