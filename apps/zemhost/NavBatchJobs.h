// The batch section of a WalkAbout window's navigation object: render tasks stored under a job's
// name, and the tasks of the job last loaded, which stay valid until the next load. UI thread
// only; owned by its NavHost.
#pragma once

#include "NavStore.h"

#include <QString>
#include <vector>

class NavHost;

class NavBatchJobs {
public:
    explicit NavBatchJobs(NavHost& host) : m_host(host) {}

    bool save(const QString& name, const CTaskInfo* tasks, int count);
    // The job's tasks through `tasks` and their count; 0 and null for a missing or empty job.
    int load(const QString& name, const CTaskInfo*& tasks);

private:
    NavHost& m_host;
    std::vector<CTaskInfo> m_loaded;
};
