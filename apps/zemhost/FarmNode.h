// A render node of a render farm (zemhost --farm-node): takes the ready jobs of a farm folder
// one at a time (each job goes to exactly one node, whatever number of nodes watch the folder),
// holds each under a lease it renews while it works, performs each task's steps with the
// document model and the kernel, without any window, writes the images into the job folder,
// assembles the user's pictures once their tasks are done and marks the job done or failed
// with a message (docs/formats.md, "Render-farm jobs"). A job whose lease ran out is taken over
// and resumed at its first unfinished task. Also runs one task of a job on its own
// (--farm-task, for a batch scheduler), lists a farm folder's jobs (--farm-status) and submits
// a job to Slurm (--farm-submit slurm). Runs on the calling thread, which waits while the
// library's render thread renders.
#pragma once

#include "CommandLine.h"

#include <kyobjects/CKyFarmJob.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

class FarmNode {
public:
    struct Options {
        std::filesystem::path farmFolder;
        std::optional<int> threads;
        // The name written into the markers of the jobs this node takes.
        std::string machine;
        int leaseSeconds = CKyFarmJob::kDefaultLeaseSeconds;
    };
    // What one look at the farm folder did.
    struct Sweep {
        bool folderReadable = true;
        int done = 0;
        int failed = 0;
        int handedBack = 0;
    };
    // How working on a job (or one task) ended.
    enum class Outcome { kDone, kFailed, kStopped, kLeaseLost };
    struct Result {
        Outcome outcome = Outcome::kDone;
        std::string message;  // why, when not done
    };

    explicit FarmNode(Options options);

    // Takes and renders every job that is ready now (or whose lease ran out), one after another.
    Sweep sweep();
    // Renders the unfinished tasks of a job this node holds, then assembles its pictures.
    Result renderJob(CKyFarmJob& job);
    // Renders one task into the job (outputs moved in atomically, then the task's done marker).
    Result renderTask(CKyFarmJob& job, const CKyFarmJob::Task& task);
    // Writes every picture of the job whose tasks are all done; empty when all are written.
    std::string assemble(CKyFarmJob& job);

    // Progress lines (one per task) go here; stdout when not set.
    std::function<void(const std::string&)> report;
    // Set from another thread or a signal handler: the render stops at the next pass end and
    // the node hands its job back.
    static std::atomic<bool> s_bStop;

    // zemhost --farm-node: one sweep with --once, else sweeps every few seconds until stopped
    // (SIGINT, SIGTERM). Returns a CommandLine exit code.
    static int run(const CommandLine& cmd);
    // zemhost --farm-task JOB NUMBER: the task of that number, skipped when already done; the
    // task that completes the job assembles its pictures and marks it done.
    static int runTask(const CommandLine& cmd);
    // zemhost --farm-status FARM: one line per job with its state, progress and node.
    static int status(const CommandLine& cmd);
    // zemhost --farm-submit slurm JOB: writes JOB/slurm.sh and submits it with sbatch as an
    // array of the job's tasks; the job is taken for the scheduler.
    static int submit(const CommandLine& cmd);

private:
    void say(const std::string& line) const;
    int privateFolder(CKyFarmJob& job, std::string& why);
    void dropPrivateFolder(CKyFarmJob& job);

    Options m_Options;
    std::atomic<bool> m_bLeaseLost{false};
    int m_Private = -1;
    std::string m_PrivateName;
    std::set<std::string> m_Refused;  // linked job folders already reported
};
