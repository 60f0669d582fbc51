// Routes the document model's log (ky::log) into Qt's logging: each category of the log is a
// QLoggingCategory of the same name that shows warnings and errors and hides debug and info
// messages unless QT_LOGGING_RULES or QLoggingCategory::setFilterRules says otherwise.
// Install once at start-up; the categories live until the process ends. Any thread may log.
#pragma once

#include <QLoggingCategory>

namespace HostLog {

// Makes Qt's logging the sink of ky::log.
void install();

// The Qt category of a log category name, made on first use.
const QLoggingCategory& category(const char* name);

}  // namespace HostLog
