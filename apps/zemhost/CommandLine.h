// The host's command line: open a drawing or model in the window, render one headless, or work
// as a render node of a farm folder.
// Parsing is pure (no Qt application needed); runRender renders without any window.
#pragma once

#include "Vec3.h"

#include <QString>
#include <QStringList>
#include <optional>

struct CommandLine {
    enum class Action { Open, Render, FarmNode, FarmTask, FarmStatus, FarmSubmit, Help, Version, Error };

    // Exit codes a script can rely on.
    static constexpr int kExitOk = 0;
    static constexpr int kExitUsage = 2;
    static constexpr int kExitInput = 3;
    static constexpr int kExitOutput = 4;
    static constexpr int kExitRender = 5;

    Action action = Action::Open;
    QString error;
    // The drawing or model to open or render; empty to start with an empty drawing.
    QString input;
    QString output;
    int passes = 16;
    std::optional<int> width, height;
    std::optional<int> threads;
    QString engine;
    std::optional<Vec3> eye, target;
    std::optional<float> fovDeg;
    // --seed: varies the sample pattern (the same seed gives the same image).
    std::optional<int> seed;
    // --farm-node: the farm folder, and whether to take the jobs that are ready once and end.
    QString farmFolder;
    bool once = false;
    // --lease: seconds a render node's hold on a job lasts unless renewed.
    std::optional<int> leaseSeconds;
    // --farm-task JOB NUMBER and --farm-submit slurm JOB: the job folder (and the task).
    QString jobFolder;
    int taskNumber = -1;
    bool denoise = false;  // --denoise: the image written is the denoised one

    static CommandLine parse(const QStringList& arguments);
    static CommandLine parse(int argc, char** argv);
    static QString helpText();
    // "zemhost VERSION" and the document model library's version.
    static QString versionText();
    // Image file extensions --out accepts (lower case, without the dot).
    static QStringList outputExtensions();

    // Renders `input` into `output` (HeadlessRender) and returns the exit code.
    static int runRender(const CommandLine& cmd);
};
