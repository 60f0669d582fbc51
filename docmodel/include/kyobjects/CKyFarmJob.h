// A render-farm job as a render machine sees it: the job folders CKyFarm completed in a farm
// folder, a job's task list and tasks, its start marker, and the markers by which one machine
// takes a job and reports it done or failed (docs/formats.md, "Render-farm jobs"). One object
// per job folder, on one thread; several machines may work on the same farm folder at once.
//
// Reading is all or nothing: a task list or task file that is truncated, of another version,
// with counts that do not add up or naming files the job does not hold is refused with a reason.
// Taking is atomic: the start marker is renamed to the taken marker, and of any number of
// machines renaming it at the same time exactly one succeeds.
#pragma once

#include "KyVersion.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

class KY_EXPORT CKyFarmJob {
public:
    static constexpr int kVersion = 1;

    // One step of a task, in the order the machine performs them.
    struct Step {
        enum Kind { kRead, kSlices, kRender, kLockTone, kSavePng, kSaveNative };
        Kind m_Kind = kRead;
        std::string m_File;  // kRead, kSlices, kSavePng, kSaveNative: a plain file name in the job
        int m_Value = 0;     // kRender: passes; kLockTone: 0 or 1; kSavePng: 1 with alpha
    };
    struct Task {
        int m_Number = 0;
        std::string m_File;  // "NNNNNN.ZemTask"
        std::vector<Step> m_Steps;
    };
    enum class State {
        kNotStarted,  // complete, but no start marker ("Later")
        kWaiting,     // to start at a time still to come
        kReady,       // may be taken
        kTaken,       // a machine took it and works on it
        kDone,
        kFailed,
    };

    CKyFarmJob() = default;
    // A job whose state may be asked before its tasks are read.
    explicit CKyFarmJob(const std::filesystem::path& jobFolder) : m_Folder(jobFolder) {}

    // The complete job folders ("ZemJob-" + name; staging folders are not jobs) in the farm
    // folder, by name. Empty when the folder cannot be read.
    static std::vector<std::filesystem::path> ListJobs(const std::filesystem::path& farmFolder);

    // Reads the job's task list and every task. Nonzero when read; otherwise LastError says why
    // and the object holds no tasks.
    int Open(const std::filesystem::path& jobFolder);
    const std::filesystem::path& Folder() const { return m_Folder; }
    const std::vector<Task>& Tasks() const { return m_Tasks; }

    // The job's state by its markers as they are now; `now` decides whether a deferred start
    // has come. The start time is local time.
    State GetState(std::time_t now) const;
    // Takes a ready job for `machine` (a name written into the taken marker). Nonzero when this
    // caller took it; 0 when it is not ready or another machine was first.
    int Take(const std::string& machine, std::time_t now);
    // Marks a taken job finished; the message says what was done or what went wrong.
    int MarkDone(const std::string& message);
    int MarkFailed(const std::string& message);

    // Reads a slice file: the first row (from the bottom) and the row count of a strip.
    static int ReadSliceFile(const std::filesystem::path& file, int& firstRow, int& rowCount, std::string& error);

    const std::string& LastError() const { return m_Error; }

private:
    bool fail(std::string message);
    bool readTask(const std::string& file, Task& task);
    int mark(const char* file, const char* head, const std::string& message);

    std::filesystem::path m_Folder;
    std::vector<Task> m_Tasks;
    std::string m_Error;
};
