#include "FarmNode.h"

#include "render/RenderImageWriter.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyModelFiler.h>
#include <kyobjects/CKyRaytraceNotify.h>
#include <kyobjects/CKyView.h>
#include <kyobjects/KyText.h>

#include <QSysInfo>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

std::atomic<bool> FarmNode::s_bStop{false};

namespace {

using Step = CKyFarmJob::Step;

// The view a node renders: stops after the task's passes and notes a failure.
class NodeView final : public CKyView {
public:
    explicit NodeView(CKyDoc* doc) : CKyView(doc) {}

    int Notify(CKyRaytraceNotify* n) override
    {
        if (n->m_Type == CKyRaytraceNotify::kFailure) {
            m_bFailed = true;
            return 0;
        }
        if (n->m_Type == CKyRaytraceNotify::kPassEnd)
            return n->m_Pass >= m_Passes.load() ? 0 : 1;
        return 1;
    }

    std::atomic<int> m_Passes{1};
    std::atomic<bool> m_bFailed{false};
};

// What a task works on: the model last read, its camera, and the strip to render.
struct TaskState {
    std::unique_ptr<CKyDoc> doc;
    std::unique_ptr<NodeView> view;
    std::optional<std::pair<int, int>> strip;  // first row from the bottom, row count
    bool rendered = false;
};

std::string magicOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char magic[8] = {};
    in.read(magic, 8);
    return std::string(magic, static_cast<std::size_t>(in.gcount()));
}

QString qpath(const fs::path& p) { return QString::fromStdString(p.string()); }

void stopNode(int) { FarmNode::s_bStop = true; }

}  // namespace

FarmNode::FarmNode(Options options) : m_Options(std::move(options)) {}

void FarmNode::say(const std::string& line) const
{
    if (report) {
        report(line);
        return;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string FarmNode::renderJob(const CKyFarmJob& job)
{
    const fs::path& folder = job.Folder();
    const std::string jobName = folder.filename().string();
    const std::size_t total = job.Tasks().size();
    std::size_t index = 0;
    for (const CKyFarmJob::Task& task : job.Tasks()) {
        ++index;
        if (s_bStop)
            return "the render node was stopped before task " + std::to_string(task.m_Number);
        say(jobName + ": task " + std::to_string(task.m_Number) + " (" + std::to_string(index) + " of " + std::to_string(total)
            + ")");
        const auto started = std::chrono::steady_clock::now();
        TaskState s;
        const std::string where = "task " + std::to_string(task.m_Number) + ": ";
        for (const Step& step : task.m_Steps) {
            const fs::path file = folder / step.m_File;
            std::string error;
            switch (step.m_Kind) {
            case Step::kRead:
                if (magicOf(file) == "ZEMMODEL") {
                    auto doc = std::make_unique<CKyDoc>();
                    auto view = std::make_unique<NodeView>(doc.get());
                    CKyModelFiler filer(doc.get());
                    const std::u16string path = ky::fromPath(file);
                    if (!filer.Read(path.c_str(), view.get()))
                        return where + "cannot read " + step.m_File + ": " + filer.LastError();
                    if (m_Options.threads)
                        doc->SetMaxThreads(*m_Options.threads);
                    doc->LoadAllMaterials();
                    s.view = std::move(view);
                    s.doc = std::move(doc);
                    s.rendered = false;
                } else {
                    if (!s.view)
                        return where + "reads the camera " + step.m_File + " before any model";
                    const std::u16string path = ky::fromPath(file);
                    if (!CKyModelFiler::ReadView(path.c_str(), s.view.get(), &error))
                        return where + "cannot read " + step.m_File + ": " + error;
                }
                break;
            case Step::kSlices: {
                int first = 0, rows = 0;
                if (!CKyFarmJob::ReadSliceFile(file, first, rows, error))
                    return where + error;
                s.strip = std::make_pair(first, rows);
                break;
            }
            case Step::kRender: {
                if (!s.view)
                    return where + "renders before any model was read";
                int w = 0, h = 0;
                s.view->Resolution(w, h);
                if (s.strip) {
                    const auto [first, rows] = *s.strip;
                    if (first >= h)
                        return where + "its strip starts at row " + std::to_string(first) + " of an image "
                               + std::to_string(h) + " rows high";
                    const float top = float(std::min(first + rows, h));
                    s.view->SetUseRegion(1);
                    s.view->SetRegion(0.0f, 1.0f, float(first) / float(h), top / float(h));
                }
                s.view->m_Passes = step.m_Value;
                s.view->m_bFailed = false;
                s.doc->SetMaxPass(step.m_Value);
                s.view->SetDenoiseFiles(s.doc->DenoiseFinal());
                if (!s.view->StartRaytracing())
                    return where + "the renderer did not start";
                while (s.view->IsRaytracing())
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (s.view->m_bFailed || !s.view->RaytraceImageExists())
                    return where + "the render failed";
                s.rendered = true;
                break;
            }
            case Step::kLockTone:
                if (!s.view)
                    return where + "locks the exposure before any model was read";
                s.view->LockToneOp(step.m_Value);
                break;
            case Step::kSavePng:
            case Step::kSaveNative: {
                if (!s.rendered)
                    return where + "saves " + step.m_File + " before anything was rendered";
                const int writer = step.m_Kind == Step::kSaveNative ? CKyDoc::kSaveNative
                                   : step.m_Value                   ? CKyDoc::kSavePngAlpha
                                                                    : CKyDoc::kSavePng;
                QString why;
                if (s.doc->DenoiseFinal())
                    s.view->UpdateDenoisedImage();
                if (!zem::writeRenderImage(*s.view, qpath(file), writer, nullptr, &why))
                    return where + "cannot write " + step.m_File + (why.isEmpty() ? "" : ": " + why.toStdString());
                break;
            }
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        char line[64];
        std::snprintf(line, sizeof line, " done in %.2f s", seconds);
        say(jobName + ": task " + std::to_string(task.m_Number) + line);
    }
    return {};
}

FarmNode::Sweep FarmNode::sweep()
{
    Sweep result;
    std::error_code ec;
    if (!fs::is_directory(m_Options.farmFolder, ec)) {
        result.folderReadable = false;
        return result;
    }
    for (const fs::path& folder : CKyFarmJob::ListJobs(m_Options.farmFolder)) {
        if (s_bStop)
            break;
        // Only the markers are looked at before the job is taken; its tasks are read after.
        CKyFarmJob job(folder);
        const std::time_t now = std::time(nullptr);
        if (job.GetState(now) != CKyFarmJob::State::kReady || !job.Take(m_Options.machine, now))
            continue;
        const std::string name = folder.filename().string();
        std::string failure;
        if (!job.Open(folder))
            failure = job.LastError();
        else
            failure = renderJob(job);
        if (failure.empty()) {
            const std::string message = std::to_string(job.Tasks().size()) + " tasks rendered by " + m_Options.machine;
            job.MarkDone(message);
            say(name + ": done");
            ++result.done;
        } else {
            job.MarkFailed(failure);
            say(name + ": failed: " + failure);
            ++result.failed;
        }
    }
    return result;
}

int FarmNode::run(const CommandLine& cmd)
{
    Options options;
    options.farmFolder = fs::path(cmd.farmFolder.toStdString());
    options.threads = cmd.threads;
    options.machine = QSysInfo::machineHostName().toStdString() + ":" + std::to_string(::getpid());
    FarmNode node(options);
    std::signal(SIGINT, stopNode);
    std::signal(SIGTERM, stopNode);
    bool anyFailed = false;
    bool idleSaid = false;
    for (;;) {
        const Sweep sweep = node.sweep();
        if (!sweep.folderReadable) {
            std::fprintf(stderr, "zemhost: the farm folder %s cannot be read\n", qPrintable(cmd.farmFolder));
            return CommandLine::kExitInput;
        }
        anyFailed = anyFailed || sweep.failed > 0;
        if (cmd.once) {
            if (sweep.done + sweep.failed == 0)
                node.say("no job to take in " + options.farmFolder.string());
            break;
        }
        if (sweep.done + sweep.failed > 0)
            idleSaid = false;
        else if (!idleSaid) {
            node.say("waiting for jobs in " + options.farmFolder.string());
            idleSaid = true;
        }
        for (int i = 0; i < 50 && !s_bStop; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (s_bStop)
            break;
    }
    return anyFailed ? CommandLine::kExitRender : CommandLine::kExitOk;
}
