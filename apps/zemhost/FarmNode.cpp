/*
 * Renders jobs from a shared farm folder. run repeats sweep, which takes a job, renews its lease
 * from a second thread and lets renderJob work through the tasks and assemble the pictures.
 * runTask renders a single task for a scheduler, submit hands a job to Slurm, and status prints a
 * table. Outputs are first written to a private folder inside the job, held by descriptor, and
 * then moved into place; done markers follow the outputs they stand for. Two flags, s_bStop and
 * m_bLeaseLost, end a render at its next pass end.
 */
#include "FarmNode.h"

#include "kycore/OutputFile.h"

#include "render/RenderImageWriter.h"

#include <kycore/FilmFiles.h>
#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyModelFiler.h>
#include <kyobjects/CKyRaytraceNotify.h>
#include <kyobjects/CKyView.h>
#include <kyobjects/KyText.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Static because a signal handler has no node to reach. Nothing here clears it: once set, the
// loops wind down and the process ends.
std::atomic<bool> FarmNode::s_bStop{false};

namespace {

using Step = CKyFarmJob::Step;
using Task = CKyFarmJob::Task;

// The view a node renders: stops after the task's passes, or at the next pass end once the
// node is asked to stop or lost its lease, and notes a failure.
class NodeView final : public CKyView {
public:
    // The view keeps only the pointer, so the flag must outlive it; renderTask passes a member of
    // the node.
    NodeView(CKyDoc* doc, const std::atomic<bool>* leaseLost) : CKyView(doc), m_pLeaseLost(leaseLost) {}

    // Returning 0 ends the render and 1 lets it go on. With m_Passes at 16, the end of pass 15
    // returns 1 and that of pass 16 returns 0.
    int Notify(CKyRaytraceNotify* n) override
    {
        if (n->m_Type == CKyRaytraceNotify::kFailure) {
            m_bFailed = true;
            return 0;
        }
        if (n->m_Type == CKyRaytraceNotify::kPassEnd) {
            // Tested before the pass count, so a stop that arrives during the last pass also
            // counts as an interruption and the task is not marked done.
            if (FarmNode::s_bStop || (m_pLeaseLost && *m_pLeaseLost)) {
                m_bInterrupted = true;
                return 0;
            }
            return n->m_Pass >= m_Passes.load() ? 0 : 1;
        }
        return 1;
    }

    // Set anew for each render step. These members are atomic because renderTask polls and reads
    // them while notifications may come from render threads.
    std::atomic<int> m_Passes{1};
    std::atomic<bool> m_bFailed{false};
    std::atomic<bool> m_bInterrupted{false};
    const std::atomic<bool>* m_pLeaseLost = nullptr;
};

// What a task works on: the model last read, its camera, and the strip to render.
struct TaskState {
    // The view points into the document. Declared after it, the view is destroyed first.
    std::unique_ptr<CKyDoc> doc;
    std::unique_ptr<NodeView> view;
    // Once read, the strip applies to every later render step of the task, even after another
    // model is read.
    std::optional<std::pair<int, int>> strip;  // first row from the bottom, row count
    // Guards the save steps; reading another model clears it, so a picture of the earlier model
    // cannot be saved under the later one's name.
    bool rendered = false;
};

// A file of the job opened without following links, reachable by a path of its own.
class JobFile {
public:
    // OpenFile writes its reason into m_Why while m_Fd is being initialised. That works only
    // because m_Why is declared first and therefore already constructed; keep the two members in
    // this order.
    JobFile(const CKyFarmJob& job, const std::string& name) : m_Fd(job.OpenFile(name, m_Why)) {}
    ~JobFile()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    JobFile(const JobFile&) = delete;
    JobFile& operator=(const JobFile&) = delete;
    bool ok() const { return m_Fd >= 0; }
    const std::string& why() const { return m_Why; }
    // Leads to the file that is already open, so a name replaced in the job folder in the meantime
    // makes no difference. The path holds only as long as this object lives, since the destructor
    // closes the descriptor.
    fs::path path() const { return fs::path("/proc/self/fd") / std::to_string(m_Fd); }
    // Returns at most the first 4096 bytes, and an empty string on a read error. pread takes its
    // own offset, so repeated calls start at the front each time.
    std::string text() const
    {
        char buffer[4096] = {};
        const ssize_t n = ::pread(m_Fd, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }
    // A file shorter than eight bytes gives a shorter string, which then simply fails the
    // comparison with the model signature.
    std::string magic() const
    {
        char bytes[8] = {};
        const ssize_t n = ::pread(m_Fd, bytes, sizeof bytes, 0);
        return n > 0 ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
    }

private:
    std::string m_Why;
    int m_Fd = -1;
};

QString qpath(const fs::path& p) { return QString::fromStdString(p.string()); }

// Does no more than set the flag, because little else is allowed inside a signal handler. The
// render view, the task loop, the sweep and the idle wait look at it.
void stopNode(int) { FarmNode::s_bStop = true; }

void catchStopSignals()
{
    std::signal(SIGINT, stopNode);
    std::signal(SIGTERM, stopNode);
}

// Goes through the open descriptor rather than the folder's name, so writes reach the same folder
// even if its path changes. Valid until dropPrivateFolder closes the descriptor.
fs::path privatePath(int folder, const std::string& name)
{
    return fs::path("/proc/self/fd") / std::to_string(folder) / name;
}

// The process id keeps two nodes on one machine apart, as in "render1:4711".
std::string machineName()
{
    return QSysInfo::machineHostName().toStdString() + ":" + std::to_string(::getpid());
}

// The rows of the task's strip, from its slice file.
bool stripOf(const CKyFarmJob& job, const Task& task, int& first, int& rows, std::string& why)
{
    // The first slices step decides. assemble calls this to learn which rows of a part's film
    // count; a task without such a step is reported through why.
    for (const Step& step : task.m_Steps)
        if (step.m_Kind == Step::kSlices)
            return CKyFarmJob::ReadSliceFile(job.At(step.m_File), first, rows, why) != 0;
    why = "task " + std::to_string(task.m_Number) + " has no strip";
    return false;
}

// When a task saves several native files the last one wins, as it holds the task's final film.
// Empty when the task saves none.
std::string lastNative(const Task& task)
{
    std::string file;
    for (const Step& step : task.m_Steps)
        if (step.m_Kind == Step::kSaveNative)
            file = step.m_File;
    return file;
}

// Whether a task shares the passes of a picture with other tasks: it then renders with a
// sample pattern of its own, so that the films add up.
unsigned seedOf(const CKyFarmJob& job, std::size_t taskIndex)
{
    // An image lists its tasks by index, while the seed is the task's number: tasks 3 and 4
    // sharing a picture get seeds 3 and 4. With equal seeds both films would hold the same samples
    // and their sum would gain nothing. Strips cover different rows and a lone task has nothing to
    // add up with, so they get 0.
    for (const CKyFarmJob::Image& image : job.Images())
        if (!image.m_bStrips && image.m_Tasks.size() > 1
            && std::find(image.m_Tasks.begin(), image.m_Tasks.end(), static_cast<int>(taskIndex)) != image.m_Tasks.end())
            return static_cast<unsigned>(job.Tasks()[taskIndex].m_Number);
    return 0;
}

// Quotes for a POSIX shell, where nothing can be escaped inside single quotes. Each quote in the
// text closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// "0-3,7,9-10" from rising numbers.
std::string ranges(const std::vector<int>& numbers)
{
    std::string text;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        // Moves j to the end of the run that starts at i. For 0,1,2,3,7,9,10 the first run ends at
        // index 3 and gives "0-3", then 7 stands alone and the last two give "9-10". A number that
        // does not follow its predecessor by one starts a new run.
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        if (!text.empty())
            text += ',';
        text += std::to_string(numbers[i]);
        if (j > i)
            text += "-" + std::to_string(numbers[j]);
        i = j + 1;
    }
    return text;
}

}  // namespace

FarmNode::FarmNode(Options options) : m_Options(std::move(options)) {}

void FarmNode::say(const std::string& line) const
{
    if (report) {
        report(line);
        return;
    }
    std::printf("%s\n", line.c_str());
    // Flushed line by line, because output into a pipe or log file is otherwise buffered and
    // progress would show up late.
    std::fflush(stdout);
}

// Created on first need and then reused for the whole job, by the tasks as well as by assemble.
// Returns the open descriptor, or -1 with the reason in why. The descriptor belongs to the node;
// callers must not close it.
int FarmNode::privateFolder(CKyFarmJob& job, std::string& why)
{
    if (m_Private >= 0)
        return m_Private;
    // Outputs are written into a folder of this node inside the job, which nobody else can
    // write into, and moved into the job from there.
    std::string pattern = job.At(".zemnode-XXXXXX").string();
    if (pattern.empty()) {
        why = "the job folder cannot be opened";
        return -1;
    }
    // mkdtemp writes the chosen name over the X characters, so it needs a writable,
    // zero-terminated copy. It creates the folder with access for the owner only.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
        why = std::string("cannot create a working folder in the job: ") + std::strerror(errno);
        return -1;
    }
    // Noted before the folder is opened, so that dropPrivateFolder can remove it even when opening
    // fails.
    m_PrivateName = fs::path(buffer.data()).filename().string();
    // The flags make the open fail if the name is no longer a real directory, and keep the
    // descriptor from being inherited by programs that are started.
    m_Private = ::open(buffer.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_Private < 0)
        why = std::string("cannot open the working folder: ") + std::strerror(errno);
    return m_Private;
}

// Must run before the node turns to another job: privateFolder returns the descriptor it already
// has, so the next job's outputs would otherwise land in this job's folder. Both members are
// reset, which makes a second call harmless. Errors while removing are ignored.
void FarmNode::dropPrivateFolder(CKyFarmJob& job)
{
    if (m_Private >= 0)
        ::close(m_Private);
    m_Private = -1;
    if (!m_PrivateName.empty()) {
        std::error_code ec;
        fs::remove_all(job.At(m_PrivateName), ec);
    }
    m_PrivateName.clear();
}

// Carries out the steps in file order, passing model, camera and strip along in s. A step that
// lacks what it depends on fails the task. The done marker is written after the last step, so a
// task that ends early carries none and is rendered from the start next time.
FarmNode::Result FarmNode::renderTask(CKyFarmJob& job, const Task& task)
{
    const auto failed = [](std::string why) { return Result{Outcome::kFailed, std::move(why)}; };
    const std::string where = "task " + std::to_string(task.m_Number) + ": ";
    std::string why;
    const int priv = privateFolder(job, why);
    if (priv < 0)
        return failed(where + why);
    // The index is the distance from the first task, so task must be a reference into job.Tasks()
    // and not a copy of an element.
    const std::size_t taskIndex = static_cast<std::size_t>(&task - job.Tasks().data());
    const unsigned seed = taskIndex < job.Tasks().size() ? seedOf(job, taskIndex) : 0;
    TaskState s;
    std::vector<std::string> outputs;
    for (const Step& step : task.m_Steps) {
        std::string error;
        switch (step.m_Kind) {
        case Step::kRead: {
            // Stays open until the end of this case, because the readers below go through its
            // descriptor path.
            const JobFile file(job, step.m_File);
            if (!file.ok())
                return failed(where + "cannot read " + file.why());
            const std::u16string path = ky::fromPath(file.path());
            // The file's first bytes, not its name, tell a model from a camera.
            if (file.magic() == "ZEMMODEL") {
                auto doc = std::make_unique<CKyDoc>();
                auto view = std::make_unique<NodeView>(doc.get(), &m_bLeaseLost);
                CKyModelFiler filer(doc.get());
                if (!filer.Read(path.c_str(), view.get()))
                    return failed(where + "cannot read " + step.m_File + ": " + filer.LastError());
                if (m_Options.threads)
                    doc->SetMaxThreads(*m_Options.threads);
                doc->LoadAllMaterials();
                // The old view must go before the old document it points to, so these two moves
                // keep this order.
                s.view = std::move(view);
                s.doc = std::move(doc);
                s.rendered = false;
            } else {
                if (!s.view)
                    return failed(where + "reads the camera " + step.m_File + " before any model");
                // Only the camera changes and the model stays loaded, so one task can render the
                // same model from several cameras.
                if (!CKyModelFiler::ReadView(path.c_str(), s.view.get(), &error))
                    return failed(where + "cannot read " + step.m_File + ": " + error);
            }
            break;
        }
        case Step::kSlices: {
            int first = 0, rows = 0;
            if (!CKyFarmJob::ReadSliceFile(job.At(step.m_File), first, rows, error))
                return failed(where + error);
            s.strip = std::make_pair(first, rows);
            break;
        }
        case Step::kRender: {
            if (!s.view)
                return failed(where + "renders before any model was read");
            int w = 0, h = 0;
            s.view->Resolution(w, h);
            if (s.strip) {
                const auto [first, rows] = *s.strip;
                // Checked against the resolution of the camera now in force. A strip that starts
                // at or above the top edge would leave an empty region.
                if (first >= h)
                    return failed(where + "its strip starts at row " + std::to_string(first) + " of an image "
                                  + std::to_string(h) + " rows high");
                // The last strip may reach past the image and is cut off there. In an image 1000
                // rows high, first 900 with 200 rows gives top 1000 and the region 0.9 to 1.0.
                const float top = float(std::min(first + rows, h));
                s.view->SetUseRegion(1);
                s.view->SetRegion(0.0f, 1.0f, float(first) / float(h), top / float(h));
            }
            s.view->SetSampleSeed(seed);
            // The pass count goes to the view, which ends the render in Notify, and to the
            // document as its limit. The failure flag is cleared because a task can render more
            // than once with the same view.
            s.view->m_Passes = step.m_Value;
            s.view->m_bFailed = false;
            s.doc->SetMaxPass(step.m_Value);
            s.view->SetDenoiseFiles(s.doc->DenoiseFinal());
            if (!s.view->StartRaytracing()) {
                const std::string why = s.view->LastRenderError();
                return failed(where + (why.empty() ? std::string("the renderer did not start") : "the image is refused: " + why));
            }
            // StartRaytracing returns while the render is still running. This wait has no stop
            // test of its own: Notify ends the render at a pass end and the loop then falls
            // through.
            while (s.view->IsRaytracing())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Both flags interrupt the view alike, so the order of these tests decides the
            // outcome. A lost lease comes first because the job must not be handed back by a node
            // that no longer holds it. Interruption comes before failure, so that stopping a node
            // does not mark the job as failed.
            if (m_bLeaseLost)
                return {Outcome::kLeaseLost, where + "another node took the job over"};
            if (s.view->m_bInterrupted || s_bStop)
                return {Outcome::kStopped, where + "the render node was stopped"};
            if (s.view->m_bFailed || !s.view->RaytraceImageExists())
                return failed(where + "the render failed");
            s.rendered = true;
            break;
        }
        case Step::kLockTone:
            if (!s.view)
                return failed(where + "locks the exposure before any model was read");
            s.view->LockToneOp(step.m_Value);
            break;
        case Step::kSavePng:
        case Step::kSaveNative: {
            if (!s.rendered)
                return failed(where + "saves " + step.m_File + " before anything was rendered");
            if (job.IsLink(step.m_File))
                return failed(where + step.m_File + " is a symbolic link; it is not written through");
            // For a PNG step the value chooses the writer: 0 writes it plain, anything else with
            // alpha.
            const int writer = step.m_Kind == Step::kSaveNative ? CKyDoc::kSaveNative
                               : step.m_Value                   ? CKyDoc::kSavePngAlpha
                                                                : CKyDoc::kSavePng;
            QString reason;
            // Brought up to date before writing, so that the file shows the denoised state of the
            // film just rendered.
            if (s.doc->DenoiseFinal())
                s.view->UpdateDenoisedImage();
            // Written to the private folder first; a write that breaks off leaves its remains
            // there and not under the picture's name.
            if (!zem::writeRenderImage(*s.view, qpath(privatePath(priv, step.m_File)), writer, nullptr, &reason))
                return failed(where + "cannot write " + step.m_File + (reason.isEmpty() ? "" : ": " + reason.toStdString()));
            if (!job.MoveIn(priv, step.m_File, step.m_File))
                return failed(where + job.LastError());
            break;
        }
        }
    }
    // Comes last on purpose: other processes take the marker as proof that all of the task's files
    // are in place.
    if (!job.MarkTaskDone(task.m_Number, "by " + m_Options.machine))
        return failed(where + job.LastError());
    return {};
}

// Joins the parts of each picture whose tasks are all done and skips the others. Returns an empty
// string on success, otherwise the reason, stopping at the first picture that fails; pictures
// moved in before that stay.
std::string FarmNode::assemble(CKyFarmJob& job)
{
    std::string why;
    const int priv = privateFolder(job, why);
    if (priv < 0)
        return why;
    for (const CKyFarmJob::Image& image : job.Images()) {
        const bool ready = std::all_of(image.m_Tasks.begin(), image.m_Tasks.end(),
                                       [&](int t) { return job.TaskDone(job.Tasks()[std::size_t(t)].m_Number); });
        if (!ready)
            continue;
        const std::string where = "the picture " + image.m_File + ": ";
        std::shared_ptr<kycore::Film> film;
        kycore::NativeImageInfo info;
        bool sameAdaptation = true;
        for (int t : image.m_Tasks) {
            const Task& task = job.Tasks()[std::size_t(t)];
            const std::string part = lastNative(task);
            const JobFile file(job, part);
            if (!file.ok())
                return where + file.why();
            std::shared_ptr<kycore::Film> piece;
            kycore::NativeImageInfo pieceInfo;
            const kycore::Result r = kycore::readNativeFile(file.path(), piece, pieceInfo);
            if (!r.ok)
                return where + "cannot read " + part + ": " + r.error;
            if (!film) {
                // The first part sets size, channels and image information for the whole. Strips
                // each ran the full number of passes, so its count is taken over; parts that share
                // passes start at 0 and add theirs below, two of 50 making 100.
                info = pieceInfo;
                film = std::make_shared<kycore::Film>(piece->width(), piece->height(), piece->lightingChannels());
                film->setPasses(image.m_bStrips ? piece->passes() : 0);
            } else if (piece->width() != film->width() || piece->height() != film->height()
                       || piece->lightingChannels() != film->lightingChannels()) {
                // The copying and adding below use one index for both films, so differing sizes
                // would read outside the part.
                return where + part + " is not the size of the other parts";
            }
            sameAdaptation = sameAdaptation && pieceInfo.adaptationLuminance == info.adaptationLuminance;
            info.denoiseFinal = info.denoiseFinal || pieceInfo.denoiseFinal;
            const std::size_t stride = std::size_t(film->floatsPerPixel());
            // The denoiser's features go with the lighting, so the whole picture denoises as one.
            const std::size_t features = std::size_t(kycore::Film::kFeatureFloats);
            const std::size_t rowPixels = std::size_t(film->width());
            if (image.m_bStrips) {
                int first = 0, rows = 0;
                if (!stripOf(job, task, first, rows, why))
                    return where + why;
                // Cut off at the top edge just as in renderTask, since the slice file may name
                // more rows than the image has.
                const int last = std::min(first + rows, film->height());
                for (int y = first; y < last; ++y) {
                    // A part is a film of full size in which only its own strip counts, so rows
                    // are copied to the same place. In a film 1920 pixels wide, row 900 starts at
                    // pixel 1,728,000; data and features multiply that by their floats per pixel,
                    // counts use it as it is.
                    const std::size_t at = std::size_t(y) * rowPixels;
                    std::copy_n(piece->data().begin() + std::ptrdiff_t(at * stride), rowPixels * stride,
                                film->data().begin() + std::ptrdiff_t(at * stride));
                    std::copy_n(piece->counts().begin() + std::ptrdiff_t(at), rowPixels,
                                film->counts().begin() + std::ptrdiff_t(at));
                    std::copy_n(piece->featureData().begin() + std::ptrdiff_t(at * features), rowPixels * features,
                                film->featureData().begin() + std::ptrdiff_t(at * features));
                }
            } else {
                // Data and sample counts are added alike, so each part weighs in by the samples it
                // took.
                for (std::size_t i = 0; i < film->data().size(); ++i)
                    film->data()[i] += piece->data()[i];
                for (std::size_t i = 0; i < film->counts().size(); ++i)
                    film->counts()[i] += piece->counts()[i];
                // Each part's half-buffers are halves of the sum's samples too.
                for (std::size_t i = 0; i < film->featureData().size(); ++i)
                    film->featureData()[i] += piece->featureData()[i];
                film->setPasses(film->passes() + piece->passes());
            }
            // The sum of the parts' render times, not the time that passed while they ran side by
            // side.
            film->setElapsedMs(film->elapsedMs() + piece->elapsedMs());
        }
        // An image without tasks passes the ready test, because all_of is true for an empty list,
        // and ends up here with no film.
        if (!film)
            continue;
        // Parts exposed each for itself are exposed again as one picture.
        if (!info.toneLocked && !sameAdaptation)
            info.adaptationLuminance = film->logAverageLuminance(info.multipliers);
        const std::string whole = ".whole-" + image.m_File + ".ZemImage";
        // The joined film is stored in native form first even when a PNG is wanted, because the
        // picture writer works on a view and the view gets the film by reading this file.
        const kycore::Result written = kycore::writeNativeFile(*film, info, privatePath(priv, whole));
        if (!written.ok)
            return where + "cannot write it: " + written.error;
        if (image.m_Writer != CKyDoc::kSaveNative) {
            CKyDoc doc;
            CKyView view(&doc);
            const std::u16string path = ky::fromPath(privatePath(priv, whole));
            QString reason;
            // Parts rendered to be denoised give a picture denoised from the whole film.
            view.SetDenoiseFiles(info.denoiseFinal);
            if (!view.ReadNativeFile(path.c_str()))
                return where + "cannot read it back";
            if (!zem::writeRenderImage(view, qpath(privatePath(priv, image.m_File)), image.m_Writer, nullptr, &reason))
                return where + "cannot write it" + (reason.isEmpty() ? "" : ": " + reason.toStdString());
            ::unlinkat(priv, whole.c_str(), 0);
        } else if (::renameat(priv, whole.c_str(), priv, image.m_File.c_str()) != 0) {
            return where + "cannot write it: " + std::strerror(errno);
        }
        if (!job.MoveIn(priv, image.m_File, image.m_File))
            return where + job.LastError();
        say(job.Folder().filename().string() + ": wrote " + image.m_File);
    }
    return {};
}

// Tasks that already carry a done marker are skipped, so a job taken over or handed back resumes
// where it ended. If none is left, the result keeps its initial value, which counts as done, and
// the pictures are still assembled.
FarmNode::Result FarmNode::renderJob(CKyFarmJob& job)
{
    const std::string jobName = job.Folder().filename().string();
    const std::size_t total = job.Tasks().size();
    std::size_t index = 0;
    Result result;
    for (const Task& task : job.Tasks()) {
        ++index;
        if (job.TaskDone(task.m_Number))
            continue;
        if (s_bStop) {
            result = {Outcome::kStopped, "the render node was stopped before task " + std::to_string(task.m_Number)};
            break;
        }
        say(jobName + ": task " + std::to_string(task.m_Number) + " (" + std::to_string(index) + " of " + std::to_string(total)
            + ")");
        const auto started = std::chrono::steady_clock::now();
        result = renderTask(job, task);
        if (result.outcome != Outcome::kDone)
            break;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        char line[64];
        std::snprintf(line, sizeof line, " done in %.2f s", seconds);
        say(jobName + ": task " + std::to_string(task.m_Number) + line);
    }
    // Reached with kDone only if the loop was not cut short, so each picture finds all its parts.
    if (result.outcome == Outcome::kDone) {
        const std::string why = assemble(job);
        if (!why.empty())
            result = {Outcome::kFailed, why};
    }
    // Runs for every outcome, so neither a stop nor a failure leaves the working folder or its
    // descriptor behind.
    dropPrivateFolder(job);
    return result;
}

// Goes through the farm folder once and works on each job it can take, one after the other. An
// unreadable folder is reported through folderReadable, so that run can tell it from a folder
// without jobs.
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
        if (fs::is_symlink(fs::symlink_status(folder, ec))) {
            // Never rendered, and no marker is written into it: both would land where it points.
            if (m_Refused.insert(folder.filename().string()).second)
                say(folder.filename().string() + ": refused, the job folder is a symbolic link");
            continue;
        }
        if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0) {
            // A job this node may not read or write is somebody else's: said once, not taken.
            if (m_Refused.insert(folder.filename().string()).second)
                say(folder.filename().string() + ": left alone, this node cannot work in it: " + std::strerror(errno));
            continue;
        }
        // Only the markers are looked at before the job is taken; its tasks are read after.
        CKyFarmJob job(folder);
        const std::time_t now = std::time(nullptr);
        const CKyFarmJob::State state = job.GetState(now);
        // A taken job is a candidate only after its lease has run out. If Take then fails, the
        // sweep just moves on to the next job.
        const bool takeOver = state == CKyFarmJob::State::kTaken && job.LeaseExpired(now);
        if ((state != CKyFarmJob::State::kReady && !takeOver) || !job.Take(m_Options.machine, now, m_Options.leaseSeconds))
            continue;
        const std::string name = folder.filename().string();
        if (takeOver) {
            say(name + ": taken over, its lease had run out");
            // The working folders of the node that held it go; that node no longer writes.
            for (fs::directory_iterator it(job.At("."), ec), end; !ec && it != end; it.increment(ec))
                if (it->path().filename().string().rfind(".zemnode-", 0) == 0) {
                    // A separate error code: with ec, one folder that cannot be removed would end
                    // the walk over the others.
                    std::error_code ignored;
                    fs::remove_all(job.At(it->path().filename().string()), ignored);
                }
        }
        // Cleared before the renewer starts, as the flag may still be set from the job before.
        m_bLeaseLost = false;
        std::atomic<bool> working{true};
        std::thread renewer([&] {
            // Renewing at a third of the lease leaves room for a late or slow attempt: 60 s gives
            // 20 s. A lease of 0 or less counts as 1 s and gives 333 ms, which keeps the interval
            // positive.
            const auto every = std::chrono::milliseconds(std::max(1, m_Options.leaseSeconds) * 1000 / 3);
            auto next = std::chrono::steady_clock::now() + every;
            while (working) {
                // Sleeps in short slices so that the join below does not have to wait for a whole
                // renewal interval.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (std::chrono::steady_clock::now() < next)
                    continue;
                next += every;
                if (!job.Renew())
                    m_bLeaseLost = true;
            }
        });
        Result r;
        if (!job.Open(folder))
            r = {Outcome::kFailed, job.LastError()};
        else
            r = renderJob(job);
        working = false;
        // The renewer must be finished before the last renewal and the markers below, or it could
        // still renew a lease that has just been given up.
        renewer.join();
        // A node that lost the job marks nothing in it: it is the other node's now.
        if (m_bLeaseLost || !job.Renew())
            r = {Outcome::kLeaseLost, "another node took the job over"};
        switch (r.outcome) {
        case Outcome::kDone: {
            const std::string message = std::to_string(job.Tasks().size()) + " tasks rendered, last by " + m_Options.machine;
            // The job counts as done only once its marker is written. Without the marker it goes
            // back to be taken again; its task markers remain, so little is rendered twice.
            if (job.MarkDone(message)) {
                say(name + ": done");
                ++result.done;
            } else {
                std::fprintf(stderr, "zemhost: %s: %s\n", name.c_str(), job.LastError().c_str());
                job.HandBack();
                ++result.failed;
            }
            break;
        }
        case Outcome::kFailed:
            if (job.MarkFailed(r.message)) {
                say(name + ": failed: " + r.message);
            } else {
                // No marker could be written: the job goes back rather than staying taken.
                std::fprintf(stderr, "zemhost: %s: failed (%s) and %s\n", name.c_str(), r.message.c_str(),
                             job.LastError().c_str());
                job.HandBack();
            }
            ++result.failed;
            break;
        case Outcome::kStopped:
            // Another node can pick the job up at once and continue after the finished tasks. Only
            // if handing back fails is it marked failed, so that it does not stay taken by a node
            // that is gone.
            if (job.HandBack())
                say(name + ": handed back: " + r.message);
            else if (!job.MarkFailed(r.message + "; it could not be handed back"))
                std::fprintf(stderr, "zemhost: %s: %s\n", name.c_str(), job.LastError().c_str());
            ++result.handedBack;
            break;
        case Outcome::kLeaseLost:
            // Neither marked nor counted, since the job's fate is now up to the other node.
            say(name + ": left to the node that took it over");
            break;
        }
    }
    return result;
}

// Sweeps until stopped, or a single time with cmd.once. A failed job does not end the loop but is
// remembered for the exit code; jobs handed back do not count as failures.
int FarmNode::run(const CommandLine& cmd)
{
    Options options;
    options.farmFolder = fs::path(cmd.farmFolder.toStdString());
    options.threads = cmd.threads;
    options.machine = machineName();
    if (cmd.leaseSeconds)
        options.leaseSeconds = *cmd.leaseSeconds;
    FarmNode node(options);
    // Temporary files of a node killed while it wrote markers or images; job folders reached
    // through a link are not entered.
    kycore::sweepStaleTemps(options.farmFolder);
    for (const fs::path& job : CKyFarmJob::ListJobs(options.farmFolder)) {
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(job, ec)))
            kycore::sweepStaleTemps(job);
    }
    catchStopSignals();
    bool anyFailed = false;
    // Keeps the waiting message to one line per idle stretch; a finished or failed job allows it
    // again.
    bool idleSaid = false;
    for (;;) {
        const Sweep sweep = node.sweep();
        if (!sweep.folderReadable) {
            std::fprintf(stderr, "zemhost: the farm folder %s cannot be read\n", qPrintable(cmd.farmFolder));
            return CommandLine::kExitInput;
        }
        anyFailed = anyFailed || sweep.failed > 0;
        if (cmd.once || s_bStop) {
            if (sweep.done + sweep.failed + sweep.handedBack == 0 && !s_bStop)
                node.say("no job to take in " + options.farmFolder.string());
            break;
        }
        if (sweep.done + sweep.failed > 0)
            idleSaid = false;
        else if (!idleSaid) {
            node.say("waiting for jobs in " + options.farmFolder.string());
            idleSaid = true;
        }
        // Five seconds between sweeps, slept in steps of 100 ms so that a stop signal is noticed
        // quickly.
        for (int i = 0; i < 50 && !s_bStop; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (s_bStop)
            break;
    }
    return anyFailed ? CommandLine::kExitRender : CommandLine::kExitOk;
}

// Renders one task of a job and leaves taking and renewing to others, so several of these can work
// on the same job at once. A job in the taken state is therefore accepted: submit takes it before
// the scheduler starts the tasks.
int FarmNode::runTask(const CommandLine& cmd)
{
    const fs::path folder = fs::absolute(fs::path(cmd.jobFolder.toStdString()));
    CKyFarmJob job;
    if (!job.Open(folder)) {
        std::fprintf(stderr, "zemhost: %s: %s\n", folder.string().c_str(), job.LastError().c_str());
        return CommandLine::kExitInput;
    }
    const auto it = std::find_if(job.Tasks().begin(), job.Tasks().end(),
                                 [&](const Task& t) { return t.m_Number == cmd.taskNumber; });
    if (it == job.Tasks().end()) {
        std::fprintf(stderr, "zemhost: the job %s has no task %d\n", folder.string().c_str(), cmd.taskNumber);
        return CommandLine::kExitUsage;
    }
    const CKyFarmJob::State state = job.GetState(std::time(nullptr));
    // A task that starts late or is run again finds nothing to do, which is no error.
    if (state == CKyFarmJob::State::kDone) {
        std::printf("task %d: the job is done\n", cmd.taskNumber);
        return CommandLine::kExitOk;
    }
    // One failed task marks the whole job, and those still queued then end here without rendering.
    if (state == CKyFarmJob::State::kFailed) {
        std::fprintf(stderr, "zemhost: the job %s has failed; task %d is not rendered\n", folder.string().c_str(),
                     cmd.taskNumber);
        return CommandLine::kExitRender;
    }
    Options options;
    options.threads = cmd.threads;
    options.machine = machineName();
    FarmNode node(options);
    catchStopSignals();
    // A finished task is not rendered again but still goes on to the check below, so running it
    // once more can complete a job whose pictures were not assembled.
    if (job.TaskDone(cmd.taskNumber)) {
        node.say("task " + std::to_string(cmd.taskNumber) + ": already done");
    } else {
        const Result r = node.renderTask(job, *it);
        // Leaves no failure marker, unlike the outcomes below, so the task can simply be run
        // again.
        if (r.outcome == Outcome::kStopped) {
            node.dropPrivateFolder(job);
            std::fprintf(stderr, "zemhost: %s\n", r.message.c_str());
            return CommandLine::kExitRender;
        }
        if (r.outcome != Outcome::kDone) {
            node.dropPrivateFolder(job);
            if (!job.MarkFailed(r.message))
                std::fprintf(stderr, "zemhost: %s\n", job.LastError().c_str());
            std::fprintf(stderr, "zemhost: %s\n", r.message.c_str());
            return CommandLine::kExitRender;
        }
        node.say("task " + std::to_string(cmd.taskNumber) + ": done");
    }
    // The task that finds every task done finishes the job; two finding it at once write the
    // same pictures, each atomically.
    int code = CommandLine::kExitOk;
    // With eight tasks, the process that counts eight markers after its own goes on to assemble;
    // the earlier ones count fewer and just end.
    if (job.TasksDone() == static_cast<int>(job.Tasks().size()) && job.GetState(std::time(nullptr)) != CKyFarmJob::State::kDone) {
        const std::string why = node.assemble(job);
        if (!why.empty()) {
            job.MarkFailed(why);
            std::fprintf(stderr, "zemhost: %s\n", why.c_str());
            code = CommandLine::kExitRender;
        } else if (!job.MarkDone(std::to_string(job.Tasks().size()) + " tasks rendered, last by " + options.machine)) {
            std::fprintf(stderr, "zemhost: %s\n", job.LastError().c_str());
            // The pictures are written at this point and only the marker is missing, hence the
            // output code rather than the render code.
            code = CommandLine::kExitOutput;
        } else {
            node.say(folder.filename().string() + ": done");
        }
    }
    node.dropPrivateFolder(job);
    return code;
}

// Takes no job and writes nothing, so it can run beside working nodes.
int FarmNode::status(const CommandLine& cmd)
{
    const fs::path farm(cmd.farmFolder.toStdString());
    std::error_code ec;
    if (!fs::is_directory(farm, ec)) {
        std::fprintf(stderr, "zemhost: the farm folder %s cannot be read\n", qPrintable(cmd.farmFolder));
        return CommandLine::kExitInput;
    }
    const std::time_t now = std::time(nullptr);
    std::printf("%-32s %-14s %-11s %s\n", "JOB", "STATE", "TASKS", "NODE");
    for (const fs::path& folder : CKyFarmJob::ListJobs(farm)) {
        const std::string name = folder.filename().string();
        if (fs::is_symlink(fs::symlink_status(folder, ec))) {
            std::printf("%-32s %-14s %-11s %s\n", name.c_str(), "refused", "-", "a symbolic link, never rendered");
            continue;
        }
        CKyFarmJob job;
        // A job that cannot be opened still gets a row: its state is asked for all the same, the
        // progress shows "?" and the last column gives the reason.
        const bool read = job.Open(folder) != 0;
        const CKyFarmJob::State state = job.GetState(now);
        std::string text;
        switch (state) {
        case CKyFarmJob::State::kNotStarted: text = "not started"; break;
        case CKyFarmJob::State::kWaiting: text = "waiting"; break;
        case CKyFarmJob::State::kReady: text = "ready"; break;
        case CKyFarmJob::State::kTaken: text = job.LeaseExpired(now) ? "lease expired" : "taken"; break;
        case CKyFarmJob::State::kDone: text = "done"; break;
        case CKyFarmJob::State::kFailed: text = "failed"; break;
        }
        const std::string progress =
            read ? std::to_string(job.TasksDone()) + "/" + std::to_string(job.Tasks().size()) : std::string("?");
        std::string node = job.TakenBy();
        if (!read)
            node = "unreadable: " + job.LastError();
        else if (state == CKyFarmJob::State::kFailed || state == CKyFarmJob::State::kDone) {
            // The marker's last line says why, or what was done.
            std::string marker;
            const JobFile file(job, state == CKyFarmJob::State::kFailed ? "failed.txt" : "done.txt");
            if (file.ok())
                marker = file.text();
            // Trailing line ends go first, or the last line would come out empty. "a\nb\n" shrinks
            // to "a\nb" and yields "b"; text without a line end is shown whole.
            while (!marker.empty() && marker.back() == '\n')
                marker.pop_back();
            node = marker.substr(marker.find_last_of('\n') == std::string::npos ? 0 : marker.find_last_of('\n') + 1);
        }
        std::printf("%-32s %-14s %-11s %s\n", name.c_str(), text.c_str(), progress.c_str(), node.c_str());
    }
    return CommandLine::kExitOk;
}

// Checks everything that can be checked before touching the job, then starts it, takes it, writes
// the script and calls sbatch. From Take onwards each failure hands the job back, so that it does
// not stay taken with nothing queued.
int FarmNode::submit(const CommandLine& cmd)
{
    const fs::path folder = fs::absolute(fs::path(cmd.jobFolder.toStdString()));
    CKyFarmJob job;
    if (!job.Open(folder)) {
        std::fprintf(stderr, "zemhost: %s: %s\n", folder.string().c_str(), job.LastError().c_str());
        return CommandLine::kExitInput;
    }
    const std::time_t now = std::time(nullptr);
    const CKyFarmJob::State state = job.GetState(now);
    if (state == CKyFarmJob::State::kDone || state == CKyFarmJob::State::kFailed || state == CKyFarmJob::State::kTaken) {
        const std::string what = state == CKyFarmJob::State::kTaken ? "taken by " + job.TakenBy()
                                 : state == CKyFarmJob::State::kDone  ? std::string("done")
                                                                      : std::string("failed");
        std::fprintf(stderr, "zemhost: the job %s is %s; it is not submitted\n", folder.string().c_str(), what.c_str());
        return CommandLine::kExitInput;
    }
    const QString sbatch = QStandardPaths::findExecutable(QStringLiteral("sbatch"));
    if (sbatch.isEmpty()) {
        std::fprintf(stderr, "zemhost: sbatch is not installed (Slurm's client)\n");
        return CommandLine::kExitInput;
    }
    // The array indices are the task numbers themselves, and finished tasks are left out, so
    // submitting a job again renders only the rest.
    std::vector<int> numbers;
    for (const Task& t : job.Tasks())
        if (!job.TaskDone(t.m_Number))
            numbers.push_back(t.m_Number);
    if (numbers.empty()) {
        std::fprintf(stderr, "zemhost: every task of %s is done already\n", folder.string().c_str());
        return CommandLine::kExitInput;
    }
    std::string name;
    // The name goes unquoted into an #SBATCH line, so other characters become underscores: "shot
    // 12.a" gives "shot_12_a". The cast is needed because isalnum is undefined for negative
    // values, which bytes above 127 can have as plain char.
    for (char c : folder.filename().string())
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    std::string script = "#!/bin/sh\n#SBATCH --job-name=" + name + "\n#SBATCH --array=" + ranges(numbers) + "\n";
    // Must be added before the exec line, as sbatch stops reading #SBATCH lines at the first
    // command.
    if (cmd.threads)
        script += "#SBATCH --cpus-per-task=" + std::to_string(*cmd.threads) + "\n";
    // exec replaces the shell, so signals sent by Slurm reach the node itself. The array variable
    // stands in double quotes because it gets its value only when each task starts.
    script += "exec " + quoted(QCoreApplication::applicationFilePath().toStdString()) + " --farm-task " + quoted(folder.string())
              + " \"$SLURM_ARRAY_TASK_ID\"";
    // Given twice on purpose: above it reserves the cores, here it limits the renderer to them.
    if (cmd.threads)
        script += " --threads " + std::to_string(*cmd.threads);
    script += "\n";
    // A job that was not started is started by its submission; the scheduler holds it then.
    if (state != CKyFarmJob::State::kReady && !job.WriteFile("start.txt", "ZemStart 1\nnow\n")) {
        std::fprintf(stderr, "zemhost: cannot start the job %s: %s\n", folder.string().c_str(), std::strerror(errno));
        return CommandLine::kExitOutput;
    }
    // Done before sbatch is called, so that the job is no longer ready while it sits in the queue.
    // The lease is 0 because this process ends soon and the tasks do not renew it.
    if (!job.Take("slurm:" + QSysInfo::machineHostName().toStdString(), now, 0)) {
        std::fprintf(stderr, "zemhost: cannot take the job %s: %s\n", folder.string().c_str(), job.LastError().c_str());
        return CommandLine::kExitInput;
    }
    if (!job.WriteFile("slurm.sh", script)) {
        job.HandBack();
        std::fprintf(stderr, "zemhost: cannot write %s\n", (folder / "slurm.sh").string().c_str());
        return CommandLine::kExitOutput;
    }
    QProcess p;
    p.setWorkingDirectory(qpath(folder));
    // The arguments reach sbatch without a shell, so the paths need no quoting here. With
    // --parsable it prints the bare job id, which the message below repeats; %A and %a give each
    // task a log of its own.
    p.start(sbatch, {QStringLiteral("--parsable"), QStringLiteral("--chdir"), qpath(folder), QStringLiteral("--output"),
                     QStringLiteral("slurm-%A_%a.out"), qpath(folder / "slurm.sh")});
    // Waits up to two minutes. The result is also false when sbatch could not be started, so that
    // case is handled below along with a crash and a non-zero exit code.
    const bool finished = p.waitForFinished(120000);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        job.HandBack();
        std::fprintf(stderr, "zemhost: sbatch refused the job: %s\n",
                     qPrintable(QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));
        return CommandLine::kExitRender;
    }
    std::printf("submitted %s as Slurm job %s (tasks %s)\n", folder.filename().string().c_str(), qPrintable(out),
                ranges(numbers).c_str());
    return CommandLine::kExitOk;
}
