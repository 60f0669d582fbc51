// A render node of a render farm (zemhost --farm-node): takes the ready jobs of a farm folder
// one at a time (each job goes to exactly one node, whatever number of nodes watch the folder),
// performs each task's steps with the document model and the kernel, without any window, writes
// the images into the job folder and marks the job done or failed with a message
// (docs/formats.md, "Render-farm jobs"). Runs on the calling thread, which waits while the
// library's render thread renders.
#pragma once

#include "CommandLine.h"

#include <kyobjects/CKyFarmJob.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class FarmNode {
public:
    struct Options {
        std::filesystem::path farmFolder;
        std::optional<int> threads;
        // The name written into the markers of the jobs this node takes.
        std::string machine;
    };
    // What one look at the farm folder did.
    struct Sweep {
        bool folderReadable = true;
        int done = 0;
        int failed = 0;
    };

    explicit FarmNode(Options options);

    // Takes and renders every job that is ready now, one after another.
    Sweep sweep();
    // Renders the tasks of a job this node took; empty when every task was done, otherwise why
    // the job failed.
    std::string renderJob(const CKyFarmJob& job);

    // Progress lines (one per task) go here; stdout when not set.
    std::function<void(const std::string&)> report;
    // Set from another thread or a signal handler: the node ends after the task it renders.
    static std::atomic<bool> s_bStop;

    // zemhost --farm-node: one sweep with --once, else sweeps every few seconds until stopped
    // (SIGINT, SIGTERM). Returns a CommandLine exit code.
    static int run(const CommandLine& cmd);

private:
    void say(const std::string& line) const;

    Options m_Options;
};
