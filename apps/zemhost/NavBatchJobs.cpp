/*
 * Converts render tasks between the window's CTaskInfo records and the NavTask values kept in the
 * drawing, through the host's storeItem and findItem.
 */
#include "NavBatchJobs.h"

#include "NavHost.h"

#include <QWidget>

bool NavBatchJobs::save(const QString& name, const CTaskInfo* tasks, int count) {
    if (count < 0 || (count > 0 && !tasks)) return false;
    std::vector<NavTask> job;
    for (int i = 0; i < count; ++i) job.push_back(NavStore::taskOf(tasks[i]));
    return m_host.storeItem(&NavStore::batchJobs, name, std::move(job));
}

int NavBatchJobs::load(const QString& name, const CTaskInfo*& tasks) {
    tasks = nullptr;
    const std::vector<NavTask>* job = m_host.findItem(&NavStore::batchJobs, name);
    // Returning before m_loaded is cleared keeps the tasks of the last successful load valid.
    if (!job || job->empty()) return 0;
    m_loaded.clear();
    for (const NavTask& t : *job) m_loaded.push_back(NavStore::taskInfoOf(t));
    tasks = m_loaded.data();
    return int(m_loaded.size());
}
