// A render machine's side of a farm job: the tasks a job writer wrote read back step by step,
// broken task lists are refused, and of several machines exactly one takes a job.
#include "docmodel_farm/FarmFixtures.h"
#include "support/TestEnvironment.h"

#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyFarm.h"
#include "kyobjects/CKyFarmJob.h"
#include "kyobjects/CKyView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include <sys/stat.h>

namespace fs = std::filesystem;
using farmtest::u16;
using Step = CKyFarmJob::Step;
using State = CKyFarmJob::State;

namespace {

// Writes a two-task strip job "Strips" (no start call) and returns its folder.
fs::path writeJob(const fs::path& farm, const std::string& name = "Strips")
{
    CKyDoc doc;
    // The view is built on the document, so it is declared second and destroyed first.
    CKyView view(&doc);
    CKyFarm w;
    // The temporary UTF-16 string lives until the end of the full expression, so the pointer is
    // good for this one call. farmtest::u16 widens byte by byte, so folder and job names must stay
    // ASCII.
    EXPECT_EQ(w.SetFarmFolder(u16(farm.string()).c_str()), 1);
    EXPECT_EQ(w.CreateJobFolder(u16(name).c_str()), 1) << w.LastError();
    // Model and view come before any task, because a task can only name data files that the writer
    // has already written.
    EXPECT_EQ(w.WriteModelFile(u"0.ZemModel", &doc, &view), 1);
    EXPECT_EQ(w.WriteViewFile(u"000001.ZemView", &view), 1);
    // Each task covers 32 rows: task 0 gets rows 0 to 31, task 1 rows 32 to 63.
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(w.OpenTask(t), 1);
        // No file name is given: the slice file is named after the open task (000001.ZemSlice for
        // task 1). So this call needs an open task and must come before TaskGetSlices, which
        // refers to that file.
        EXPECT_EQ(w.WriteSliceFile(32 * t, 32), 1);
        EXPECT_EQ(w.TaskGetSlices(), 1);
        EXPECT_EQ(w.TaskReadDataFile(u"0.ZemModel"), 1);
        // Only the second task gets the view, tone lock and PNG steps, so it holds every step kind
        // used here and is the one the read-back test looks at.
        if (t == 1) {
            EXPECT_EQ(w.TaskReadDataFile(u"000001.ZemView"), 1);
            EXPECT_EQ(w.TaskLockToneOp(1), 1);
            EXPECT_EQ(w.TaskSavePng(u"000001.png", 1), 1);
        }
        // Pass counts 7 and 8 differ, so a step credited to the wrong task shows up in the
        // comparison.
        EXPECT_EQ(w.TaskRender(7 + t), 1);
        EXPECT_EQ(w.TaskSaveNative(t == 0 ? u"00000.ZemImage" : u"00001.ZemImage"), 1);
        EXPECT_EQ(w.CloseTask(), 1);
    }
    // The count must equal the number of tasks written. This call also moves the job to its final
    // name, so JobFolder() is read only afterwards.
    EXPECT_EQ(w.WriteNumTasks(2), 1) << w.LastError();
    return w.JobFolder();
}

// Replaces the whole content of the file. The temporary stream is closed at the end of the
// statement, so the text is on disk when the function returns.
void writeText(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

TEST(FarmJob, TheTasksOfAJobReadBackStepByStep)
{
    const fs::path farm = zem::test::makeTempFolder("farm");
    const fs::path folder = writeJob(farm);
    CKyFarmJob job;
    ASSERT_EQ(job.Open(folder), 1) << job.LastError();
    ASSERT_EQ(job.Tasks().size(), 2u);
    const CKyFarmJob::Task& second = job.Tasks()[1];
    EXPECT_EQ(second.m_Number, 1);
    EXPECT_EQ(second.m_File, "000001.ZemTask");
    // Flattening each step into a tuple lets one comparison cover kind, file, value and the order
    // of the steps.
    std::vector<std::tuple<Step::Kind, std::string, int>> steps;
    for (const Step& s : second.m_Steps)
        steps.emplace_back(s.m_Kind, s.m_File, s.m_Value);
    // The steps must come back in the order writeJob made its calls. A step without a file has an
    // empty name and one without a number has 0; the 8 is the pass count 7 + t for t = 1.
    EXPECT_EQ(steps, (std::vector<std::tuple<Step::Kind, std::string, int>>{
                         {Step::kSlices, "000001.ZemSlice", 0},
                         {Step::kRead, "0.ZemModel", 0},
                         {Step::kRead, "000001.ZemView", 0},
                         {Step::kLockTone, "", 1},
                         {Step::kSavePng, "000001.png", 1},
                         {Step::kRender, "", 8},
                         {Step::kSaveNative, "00001.ZemImage", 0},
                     }));
    // Both start at -1, so values left untouched by the read cannot pass for the expected 32.
    int first = -1, rows = -1;
    std::string error;
    ASSERT_EQ(CKyFarmJob::ReadSliceFile(folder / "000001.ZemSlice", first, rows, error), 1) << error;
    EXPECT_EQ(first, 32);
    EXPECT_EQ(rows, 32);
}

TEST(FarmJob, AJobStartsNowOrAtItsTimeAndIsTakenOnce)
{
    const fs::path farm = zem::test::makeTempFolder("farm");
    CKyDoc doc;
    CKyView view(&doc);
    // startYear picks the start choice: 0 starts at once, a negative year makes no start call, and
    // a positive one sets 1 June of that year at 12:30. The deduced return type is a plain value,
    // so the path is copied out before the writer is destroyed.
    const auto job = [&](const std::string& name, int startYear) {
        CKyFarm w;
        w.SetFarmFolder(u16(farm.string()).c_str());
        w.CreateJobFolder(u16(name).c_str());
        farmtest::completeWithOneTask(w);
        if (startYear == 0)
            w.StartJob();
        else if (startYear > 0)
            w.StartJob(startYear, 6, 1, 12, 30);
        // One check covers all the calls above, because a writer that has failed once stays
        // failed.
        EXPECT_EQ(w.Failed(), 0) << w.LastError();
        return w.JobFolder();
    };
    const fs::path now = job("Now", 0), later = job("Later", -1), after = job("After", 2030);
    // The same moment as the start time of "After", in tm's terms: years count from 1900 (2030
    // gives 130) and months from 0 (June is 5).
    std::tm june{};
    june.tm_year = 2030 - 1900;
    june.tm_mon = 5;
    june.tm_mday = 1;
    june.tm_hour = 12;
    june.tm_min = 30;
    // With -1, mktime works out itself whether summer time applies. The 0 from the initialisation
    // would claim standard time and could shift the result by an hour.
    june.tm_isdst = -1;
    // mktime reads the fields as local time, so the checks below hold only if a job's start time
    // is taken as local time too.
    const std::time_t start = std::mktime(&june);

    CKyFarmJob a, b, c;
    ASSERT_EQ(a.Open(now), 1);
    ASSERT_EQ(b.Open(later), 1);
    ASSERT_EQ(c.Open(after), 1);
    EXPECT_EQ(a.GetState(start), State::kReady);
    EXPECT_EQ(b.GetState(start), State::kNotStarted);
    // A minute early the job waits, and at the exact start second it is ready: the start time
    // itself counts as reached.
    EXPECT_EQ(c.GetState(start - 60), State::kWaiting);
    EXPECT_EQ(c.GetState(start), State::kReady);
    // Take applies the same rules as GetState: a job without a start call and one whose time has
    // not come both give 0.
    EXPECT_EQ(b.Take("node-1", start), 0);
    EXPECT_EQ(c.Take("node-1", start - 60), 0);

    ASSERT_EQ(a.Take("node-1", start), 1) << a.LastError();
    EXPECT_EQ(a.GetState(start), State::kTaken);
    CKyFarmJob other;
    // A taken job can still be opened and read; it is Take that turns the second machine away.
    ASSERT_EQ(other.Open(now), 1);
    // The lease is fresh: nobody takes the job over.
    EXPECT_EQ(other.Take("node-2", std::time(nullptr)), 0);
    EXPECT_NE(farmtest::readAll(now / "taken.txt").find("by node-1"), std::string::npos);
    ASSERT_EQ(a.MarkDone("1 task rendered"), 1);
    EXPECT_EQ(a.GetState(start), State::kDone);
    ASSERT_EQ(c.Take("node-2", start), 1);
    // The line break in the reason comes back as a space in failed.txt, which keeps the reason on
    // a single line.
    ASSERT_EQ(c.MarkFailed("task 0: the render failed\nbadly"), 1);
    EXPECT_EQ(c.GetState(start), State::kFailed);
    EXPECT_NE(farmtest::readAll(after / "failed.txt").find("the render failed badly"), std::string::npos);

    // Staging folders and stray files are no jobs.
    fs::create_directory(farm / ".ZemJob-Half.abc123");
    // The name has the prefix of a job folder, so it must be left out for being a file.
    writeText(farm / "ZemJob-file", "x");
    // The jobs come back sorted by name, not in the order they were made (now, later, after). The
    // finished, the failed and the unstarted job are all listed.
    EXPECT_EQ(CKyFarmJob::ListJobs(farm), (std::vector<fs::path>{after, later, now}));
}

TEST(FarmJob, OfManyMachinesTakingAJobAtOnceExactlyOneGetsIt)
{
    const fs::path farm = zem::test::makeTempFolder("farm");
    CKyFarm w;
    w.SetFarmFolder(u16(farm.string()).c_str());
    w.CreateJobFolder(u"Race");
    farmtest::completeWithOneTask(w);
    ASSERT_EQ(w.StartJob(), 1);
    // Sums what the Take calls return, 1 for a machine that got the job and 0 for one that did
    // not, so the total is the number of winners.
    std::atomic<int> taken{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> machines;
    // The index is captured by value because the loop changes it while threads run. Everything
    // else is captured by reference, which is fine only because all threads are joined before
    // these locals go away.
    for (int i = 0; i < 8; ++i)
        machines.emplace_back([&, i] {
            // Each thread has its own job object, so the threads compete through the folder on
            // disk, as separate machines do.
            CKyFarmJob job;
            // Opening happens before the wait, so that the threads reach Take as close together as
            // possible once the flag is set.
            job.Open(w.JobFolder());
            while (!go)
                std::this_thread::yield();
            // Adding to an atomic is one indivisible step, so no machine's result is lost when
            // several finish at once.
            taken += job.Take("node-" + std::to_string(i), std::time(nullptr));
        });
    go = true;
    for (std::thread& t : machines)
        t.join();
    EXPECT_EQ(taken, 1);
}

TEST(FarmJob, ABrokenTaskListIsRefused)
{
    const fs::path farm = zem::test::makeTempFolder("farm");
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        const char* reason;
    };
    // A sound list for the two-task job from writeJob. Cutting its last 3 characters leaves "task
    // 000001.ZemTa" without a final line break, which must be reported as truncated, not as an
    // unknown file.
    const std::string list = "ZemTasks 1\ncount 2\ntask 000000.ZemTask\ntask 000001.ZemTask\n";
    // Each row gives the file to overwrite, its new text and a fragment of the expected reason.
    // "no task list" stands for an empty tasks.txt, not an absent one.
    const std::vector<Case> cases = {
        {"no task list", "tasks.txt", "", "not a version 1 task list"},
        {"a cut task list", "tasks.txt", list.substr(0, list.size() - 3), "truncated"},
        {"another version", "tasks.txt", "ZemTasks 2\ncount 0\n", "not a version 1"},
        {"a count that is not a number", "tasks.txt", "ZemTasks 1\ncount two\n", "no task count"},
        {"more tasks counted than listed", "tasks.txt", "ZemTasks 1\ncount 3\ntask 000000.ZemTask\ntask 000001.ZemTask\n",
         "counts 3 tasks but lists 2"},
        {"fewer tasks counted than listed", "tasks.txt", "ZemTasks 1\ncount 1\ntask 000000.ZemTask\ntask 000001.ZemTask\n",
         "counts 1 tasks but lists 2"},
        {"tasks out of order", "tasks.txt", "ZemTasks 1\ncount 2\ntask 000001.ZemTask\ntask 000000.ZemTask\n", "out of order"},
        {"a task listed twice", "tasks.txt", "ZemTasks 1\ncount 2\ntask 000000.ZemTask\ntask 000000.ZemTask\n", "twice"},
        {"a task that is no task file", "tasks.txt", "ZemTasks 1\ncount 1\ntask ../tasks.txt\n", "not a task"},
        {"a task file that is missing", "tasks.txt", "ZemTasks 1\ncount 1\ntask 000009.ZemTask\n", "missing"},
        {"a cut task", "000000.ZemTask", "ZemTask 1\nread 0.ZemModel\nrend", "truncated"},
        {"a task of another version", "000000.ZemTask", "ZemTask 3\n", "not a version 1 task"},
        {"an unknown step", "000000.ZemTask", "ZemTask 1\nerase 0.ZemModel\n", "unknown step"},
        {"reading a file from outside the job", "000000.ZemTask", "ZemTask 1\nread ../../etc/passwd\n", "not a plain file name"},
        {"reading a file the job does not hold", "000000.ZemTask", "ZemTask 1\nread 7.ZemModel\n", "not in the job"},
        {"saving outside the job", "000000.ZemTask", "ZemTask 1\nsavenative /tmp/x.ZemImage\n", "not a plain file name"},
        {"no passes", "000000.ZemTask", "ZemTask 1\nrender 0\n", "not a pass count"},
        {"a tone lock of 2", "000000.ZemTask", "ZemTask 1\nlocktone 2\n", "neither 0 nor 1"},
        {"a PNG without its alpha switch", "000000.ZemTask", "ZemTask 1\nsavepng 000000.png\n", "savepng needs"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs its own job name (J0, J1 and so on), since the farm folder is shared
        // and a name already in it is refused.
        const fs::path folder = writeJob(farm, "J" + std::to_string(n++));
        // The job was complete and sound before this write, so the one replaced file is what Open
        // must object to.
        writeText(folder / c.file, c.text);
        CKyFarmJob job;
        EXPECT_EQ(job.Open(folder), 0);
        EXPECT_NE(job.LastError().find(c.reason), std::string::npos) << job.LastError();
        // Reading is all or nothing: even when the first task was sound, a refused job offers no
        // tasks to render.
        EXPECT_TRUE(job.Tasks().empty());
    }
    // Only the first text is sound. The others break one rule each: at least one row, a first row
    // not below 0, version 1, a final line break, and exactly two numbers.
    const std::vector<std::pair<std::string, bool>> slices = {
        {"ZemSlice 1\nrows 0 4\n", true},   {"ZemSlice 1\nrows 0 0\n", false}, {"ZemSlice 1\nrows -1 4\n", false},
        {"ZemSlice 2\nrows 0 4\n", false},  {"ZemSlice 1\nrows 0 4", false},  {"ZemSlice 1\nrows 0\n", false},
        {"ZemSlice 1\nrows 0 4 5\n", false},
    };
    for (const auto& [text, sound] : slices) {
        SCOPED_TRACE(text);
        writeText(farm / "x.ZemSlice", text);
        int first = 0, rows = 0;
        std::string error;
        EXPECT_EQ(CKyFarmJob::ReadSliceFile(farm / "x.ZemSlice", first, rows, error), sound ? 1 : 0);
    }
}

TEST(FarmJob, ALeaseRunsOutUnlessRenewedAndIsThenTakenOver)
{
    const fs::path farm = zem::test::makeTempFolder("farm");
    CKyFarm w;
    w.SetFarmFolder(u16(farm.string()).c_str());
    w.CreateJobFolder(u"Lease");
    farmtest::completeWithOneTask(w);
    ASSERT_EQ(w.StartJob(), 1);
    // The lease checks are given times counted from this moment, so the test runs through an
    // expiry without sleeping.
    const std::time_t now = std::time(nullptr);
    CKyFarmJob first, second;
    ASSERT_EQ(first.Open(w.JobFolder()), 1);
    ASSERT_EQ(second.Open(w.JobFolder()), 1);
    // The third argument is the lease in seconds; taken.txt records it as "lease 30".
    ASSERT_EQ(first.Take("node-1", now, 30), 1) << first.LastError();
    EXPECT_EQ(first.TakenBy(), "node-1");
    EXPECT_NE(farmtest::readAll(w.JobFolder() / "taken.txt").find("lease 30\n"), std::string::npos);
    // Within its lease the job stays with its node; after it, another node takes it over.
    EXPECT_FALSE(second.LeaseExpired(now + 29));
    EXPECT_EQ(second.Take("node-2", now + 29, 30), 0);
    EXPECT_EQ(first.Renew(), 1);
    // Renew has no time argument and happens at about now, so the renewed lease of 30 seconds is
    // over at now + 31.
    EXPECT_TRUE(second.LeaseExpired(now + 31));
    ASSERT_EQ(second.Take("node-2", now + 31, 30), 1) << second.LastError();
    EXPECT_EQ(second.TakenBy(), "node-2");
    // The first node learns that it lost the job and cannot hand it back or fail it.
    EXPECT_EQ(first.Renew(), 0);
    // Without this refusal the first node would release a job that the second is rendering.
    EXPECT_EQ(first.HandBack(), 0);
    EXPECT_EQ(second.Renew(), 1);
    // Handed back, the job is ready again with its finished tasks kept.
    ASSERT_EQ(second.MarkTaskDone(0, "by node-2"), 1);
    ASSERT_EQ(second.HandBack(), 1) << second.LastError();
    EXPECT_EQ(second.GetState(now), State::kReady);
    // Finished tasks are kept apart from the claim, so the next node to take the job can skip task
    // 0.
    EXPECT_TRUE(second.TaskDone(0));
    EXPECT_EQ(second.TasksDone(), 1);
    // A lease of 0 never runs out; a finished job keeps no taken marker.
    ASSERT_EQ(first.Take("scheduler", now, 0), 1);
    // Asked through the other object, which did not take the job itself: the lease is read from
    // what the job folder holds.
    EXPECT_FALSE(second.LeaseExpired(now + 1000000));
    ASSERT_EQ(first.MarkFailed("task 0: cannot write 00000.ZemImage"), 1) << first.LastError();
    EXPECT_EQ(first.GetState(now), State::kFailed);
    EXPECT_FALSE(fs::exists(w.JobFolder() / "taken.txt"));
    const std::string failed = farmtest::readAll(w.JobFolder() / "failed.txt");
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(failed.rfind("ZemFailed 1\n", 0), 0u) << failed;
    EXPECT_NE(failed.find("task 0: cannot write 00000.ZemImage\n"), std::string::npos) << failed;
    EXPECT_EQ(failed.find("node"), std::string::npos) << "the taken marker's lines stay behind: " << failed;
}

TEST(FarmJob, NothingInAJobIsReachedThroughASymbolicLink)
{
    // plant changes the finished job or the farm and returns the folder to open. Its arguments are
    // the farm, the job folder and a second temporary folder outside the farm.
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path& farm, const fs::path& job, const fs::path& outside)> plant;
        const char* reason;
    } cases[] = {
        {"a job folder that is a link",
         [](const fs::path& farm, const fs::path& job, const fs::path&) {
             // The job behind the link is intact, so the link itself must be the reason for the
             // refusal.
             fs::create_directory_symlink(job, farm / "ZemJob-Linked");
             return farm / "ZemJob-Linked";
         },
         "symbolic link"},
        {"a model that is a link",
         [](const fs::path&, const fs::path& job, const fs::path& outside) {
             // The model is moved out and linked back under its old name, so its content still
             // resolves and is still valid. A rename works only within one file system, so both
             // temporary folders must lie on the same one.
             fs::rename(job / "0.ZemModel", outside / "0.ZemModel");
             fs::create_symlink(outside / "0.ZemModel", job / "0.ZemModel");
             return job;
         },
         "0.ZemModel is a symbolic link"},
        {"a task list that is a link",
         [](const fs::path&, const fs::path& job, const fs::path& outside) {
             fs::rename(job / "tasks.txt", outside / "tasks.txt");
             fs::create_symlink(outside / "tasks.txt", job / "tasks.txt");
             return job;
         },
         "tasks.txt is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path farm = zem::test::makeTempFolder("farm");
        const fs::path outside = zem::test::makeTempFolder("outside");
        const fs::path folder = c.plant(farm, writeJob(farm), outside);
        CKyFarmJob job;
        EXPECT_EQ(job.Open(folder), 0);
        EXPECT_NE(job.LastError().find(c.reason), std::string::npos) << job.LastError();
        EXPECT_TRUE(job.Tasks().empty());
    }
    // Nor is a link written through: moving a file in over a link is refused.
    const fs::path farm = zem::test::makeTempFolder("farm");
    const fs::path outside = zem::test::makeTempFolder("outside");
    const fs::path folder = writeJob(farm);
    writeText(outside / "precious.png", "keep");
    fs::create_symlink(outside / "precious.png", folder / "00000.ZemImage");
    CKyFarmJob job;
    // The link bears the name of the first task's output, not of an input, so the job opens and
    // the refusal comes only when that file is written.
    ASSERT_EQ(job.Open(folder), 1);
    EXPECT_TRUE(job.IsLink("00000.ZemImage"));
    EXPECT_EQ(job.WriteFile("00000.ZemImage", "x"), 0);
    // The returned 0 alone would not prove that the file behind the link was left untouched; its
    // content does.
    EXPECT_EQ(farmtest::readAll(outside / "precious.png"), "keep");
}

TEST(FarmJob, JobFoldersAreSharedAsTheUmaskSays)
{
    for (const mode_t mask : {mode_t(002), mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(mask);
        // The umask belongs to the whole process. It is put back right after the job is written,
        // before any ASSERT could leave the test early and pass the changed mask on to later
        // tests.
        const mode_t previous = ::umask(mask);
        const fs::path farm = zem::test::makeTempFolder("farm");
        const fs::path folder = writeJob(farm);
        ::umask(previous);
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        // Folders start from 0777 and files from 0666, each less the mask bits: 022 gives 0755 and
        // 0644, 077 gives 0700 and 0600.
        EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask);
        ASSERT_EQ(::stat((folder / "tasks.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    }
}
