// A render-farm job as a render machine sees it: the job folders CKyFarm completed in a farm
// folder, a job's task list and tasks, its start marker, and the markers by which one machine
// takes a job and reports it done or failed (docs/formats.md, "Render-farm jobs"). One object
// per job folder, on one thread; several machines may work on the same farm folder at once.
//
// Reading is all or nothing: a task list or task file that is truncated, of another version,
// with counts that do not add up or naming files the job does not hold is refused with a reason.
// Taking is atomic: the start marker is renamed to the taken marker, and of any number of
// machines renaming it at the same time exactly one succeeds. A taken job carries a lease: the
// taking machine renews it while it works (the marker's modification time), and a job whose
// lease has run out may be taken over by another machine, which resumes at the first task
// without a done marker.
//
// Nothing inside a job folder is reached through a symbolic link: the folder is opened once
// without following links and every file below it is opened relative to it, refusing links.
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
        // The user's picture this task's last native image is part of (empty: none), and the
        // writer number (CKyDoc::kSaveJpeg ... kSaveNative) it is to be written with.
        std::string m_Image;
        int m_ImageWriter = 0;
    };
    // A picture assembled from the native images of its tasks once they are all done: strips
    // joined (tasks with slices) or films summed (tasks splitting the passes).
    struct Image {
        std::string m_File;
        int m_Writer = 0;
        std::vector<int> m_Tasks;  // indexes into Tasks()
        bool m_bStrips = false;
    };
    static constexpr int kDefaultLeaseSeconds = 60;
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
    ~CKyFarmJob();
    CKyFarmJob(const CKyFarmJob&) = delete;
    CKyFarmJob& operator=(const CKyFarmJob&) = delete;

    // The complete job folders ("ZemJob-" + name; staging folders are not jobs) in the farm
    // folder, by name. Empty when the folder cannot be read.
    static std::vector<std::filesystem::path> ListJobs(const std::filesystem::path& farmFolder);

    // Reads the job's task list and every task. Nonzero when read; otherwise LastError says why
    // and the object holds no tasks.
    int Open(const std::filesystem::path& jobFolder);
    const std::filesystem::path& Folder() const { return m_Folder; }
    const std::vector<Task>& Tasks() const { return m_Tasks; }
    const std::vector<Image>& Images() const { return m_Images; }
    // The path by which a plain file name of the job is reached through the folder opened
    // without following links (empty when the folder cannot be opened that way).
    std::filesystem::path At(const std::string& name) const;
    // Opens a file of the job for reading, refusing a symbolic link or anything but a regular
    // file; -1 with the reason in `why` otherwise. The caller closes the descriptor.
    int OpenFile(const std::string& name, std::string& why) const;
    // Whether an entry of that name in the job is a symbolic link.
    bool IsLink(const std::string& name) const;
    // Writes a file of the job atomically; refused when `name` is a symbolic link.
    int WriteFile(const std::string& name, const std::string& bytes);
    // Moves a file from another folder (a descriptor) into the job under `name`, replacing what
    // is there without following it. Refused (0) when `name` is a symbolic link.
    int MoveIn(int fromFolder, const std::string& from, const std::string& name);

    // The job's state by its markers as they are now; `now` decides whether a deferred start
    // has come. The start time is local time.
    State GetState(std::time_t now) const;
    // Whether the job is taken and its lease ran out (the marker was not renewed in time).
    bool LeaseExpired(std::time_t now) const;
    // Who holds the job (the taken marker's "by" line), empty when nobody does.
    std::string TakenBy() const;
    // Takes a ready job, or takes over one whose lease ran out, for `machine` (a name written
    // into the taken marker) with a lease of `leaseSeconds` (0: the lease never runs out, for a
    // scheduler that watches its tasks itself). Nonzero when this caller took it; 0 when it is
    // not to be taken or another machine was first.
    int Take(const std::string& machine, std::time_t now, int leaseSeconds = kDefaultLeaseSeconds);
    // Renews the lease of a job this object took; 0 when the job was taken over meanwhile (or
    // the marker is gone). Safe to call from another thread while the job is worked on.
    int Renew();
    // Gives a taken job back: ready again for any machine, keeping the tasks done.
    int HandBack();
    // Marks the job finished; the message says what was done or what went wrong. Neither
    // leaves the taken marker behind. A failure marker is written into the space of the taken
    // marker this object holds, so that it is written even on a full disk.
    int MarkDone(const std::string& message);
    int MarkFailed(const std::string& message);

    // Task markers: a task whose outputs are all in place is done.
    bool TaskDone(int number) const;
    int MarkTaskDone(int number, const std::string& message);
    int TasksDone() const;

    // Reads a slice file: the first row (from the bottom) and the row count of a strip.
    static int ReadSliceFile(const std::filesystem::path& file, int& firstRow, int& rowCount, std::string& error);

    const std::string& LastError() const { return m_Error; }

private:
    bool fail(std::string message);
    bool readTask(const std::string& file, Task& task);
    bool readImages();
    int mark(const char* file, const char* head, const std::string& message);
    int dir() const;
    bool present(const std::string& name) const;
    bool readMarker(const std::string& name, std::string& text) const;
    void releaseLease();

    std::filesystem::path m_Folder;
    std::vector<Task> m_Tasks;
    std::vector<Image> m_Images;
    std::string m_Error;
    mutable int m_Dir = -1;
    mutable bool m_bDirTried = false;
    int m_Lease = -1;  // the taken marker this object holds
};
