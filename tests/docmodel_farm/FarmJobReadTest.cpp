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
#include <thread>

namespace fs = std::filesystem;
using farmtest::u16;
using Step = CKyFarmJob::Step;
using State = CKyFarmJob::State;

namespace {

// Writes a two-task strip job "Strips" (no start call) and returns its folder.
fs::path writeJob(const fs::path& farm, const std::string& name = "Strips")
{
    CKyDoc doc;
    CKyView view(&doc);
    CKyFarm w;
    // These checks are EXPECT and not ASSERT because a fatal check returns without a value, which
    // a function returning a path does not allow.
    EXPECT_EQ(w.SetFarmFolder(u16(farm.string()).c_str()), 1);
    EXPECT_EQ(w.CreateJobFolder(u16(name).c_str()), 1) << w.LastError();
    EXPECT_EQ(w.WriteModelFile(u"0.ZemModel", &doc, &view), 1);
    EXPECT_EQ(w.WriteViewFile(u"000001.ZemView", &view), 1);
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(w.OpenTask(t), 1);
        // Task 0 gets rows 0 to 31 and task 1 rows 32 to 63. The slice file has to be written
        // before TaskGetSlices can refer to it.
        EXPECT_EQ(w.WriteSliceFile(32 * t, 32), 1);
        EXPECT_EQ(w.TaskGetSlices(), 1);
        EXPECT_EQ(w.TaskReadDataFile(u"0.ZemModel"), 1);
        // Only the second task gets these extra steps, so the two lists differ and a mix-up of the
        // tasks would be noticed.
        if (t == 1) {
            EXPECT_EQ(w.TaskReadDataFile(u"000001.ZemView"), 1);
            EXPECT_EQ(w.TaskLockToneOp(1), 1);
            EXPECT_EQ(w.TaskSavePng(u"000001.png", 1), 1);
        }
        // The pass counts differ per task as well: 7 for the first, 8 for the second.
        EXPECT_EQ(w.TaskRender(7 + t), 1);
        EXPECT_EQ(w.TaskSaveNative(t == 0 ? u"00000.ZemImage" : u"00001.ZemImage"), 1);
        EXPECT_EQ(w.CloseTask(), 1);
    }
    // The count must equal the number of tasks written. This call completes the job and gives the
    // folder its final name, so JobFolder is asked only afterwards.
    EXPECT_EQ(w.WriteNumTasks(2), 1) << w.LastError();
    return w.JobFolder();
}

// Replaces the whole content of an existing file, which is how the tests below break a sound job.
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
    // The steps are copied into tuples so that kind, file and value can be compared as one list,
    // including their order.
    std::vector<std::tuple<Step::Kind, std::string, int>> steps;
    for (const Step& s : second.m_Steps)
        steps.emplace_back(s.m_Kind, s.m_File, s.m_Value);
    // The order is that of the writer's calls. A step without a file has an empty name and one
    // without a number has 0; the 8 is the pass count 7 + 1 of task 1.
    EXPECT_EQ(steps, (std::vector<std::tuple<Step::Kind, std::string, int>>{
                         {Step::kSlices, "000001.ZemSlice", 0},
                         {Step::kRead, "0.ZemModel", 0},
                         {Step::kRead, "000001.ZemView", 0},
                         {Step::kLockTone, "", 1},
                         {Step::kSavePng, "000001.png", 1},
                         {Step::kRender, "", 8},
                         {Step::kSaveNative, "00001.ZemImage", 0},
                     }));
    // Both start at -1, so the 32 and 32 below can only come from the slice file.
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
    // Makes a complete job without tasks. The year selects the start: 0 starts it now, a negative
    // year leaves out the start call, and any other means 1 June of that year at 12:30.
    const auto job = [&](const std::string& name, int startYear) {
        CKyFarm w;
        w.SetFarmFolder(u16(farm.string()).c_str());
        w.CreateJobFolder(u16(name).c_str());
        w.WriteNumTasks(0);
        if (startYear == 0)
            w.StartJob();
        else if (startYear > 0)
            w.StartJob(startYear, 6, 1, 12, 30);
        EXPECT_EQ(w.Failed(), 0) << w.LastError();
        return w.JobFolder();
    };
    const fs::path now = job("Now", 0), later = job("Later", -1), after = job("After", 2030);
    // The moment written for "After", as a time_t. A std::tm counts years from 1900 and months
    // from 0, so June 2030 is year 130 and month 5. The -1 for tm_isdst lets mktime find out
    // whether summer time applies, and the result is local time.
    std::tm june{};
    june.tm_year = 2030 - 1900;
    june.tm_mon = 5;
    june.tm_mday = 1;
    june.tm_hour = 12;
    june.tm_min = 30;
    june.tm_isdst = -1;
    const std::time_t start = std::mktime(&june);

    CKyFarmJob a, b, c;
    ASSERT_EQ(a.Open(now), 1);
    ASSERT_EQ(b.Open(later), 1);
    ASSERT_EQ(c.Open(after), 1);
    // The current time is passed in, so the test need not wait for 2030. One minute early the job
    // is still waiting; at the very second it is ready.
    EXPECT_EQ(a.GetState(start), State::kReady);
    EXPECT_EQ(b.GetState(start), State::kNotStarted);
    EXPECT_EQ(c.GetState(start - 60), State::kWaiting);
    EXPECT_EQ(c.GetState(start), State::kReady);
    // Only a ready job can be taken, so neither the job without a start nor the one that is a
    // minute early may be.
    EXPECT_EQ(b.Take("node-1", start), 0);
    EXPECT_EQ(c.Take("node-1", start - 60), 0);

    ASSERT_EQ(a.Take("node-1", start), 1) << a.LastError();
    EXPECT_EQ(a.GetState(start), State::kTaken);
    // A second object stands for another machine. It shares nothing with the first but the folder,
    // so the refusal has to come from what the first left there.
    CKyFarmJob other;
    ASSERT_EQ(other.Open(now), 1);
    EXPECT_EQ(other.Take("node-2", start), 0);
    EXPECT_NE(farmtest::readAll(now / "taken.txt").find("by node-1"), std::string::npos);
    ASSERT_EQ(a.MarkDone("1 task rendered"), 1);
    EXPECT_EQ(a.GetState(start), State::kDone);
    ASSERT_EQ(c.Take("node-2", start), 1);
    // The line break in the reason must become a space in failed.txt, as the search below expects.
    ASSERT_EQ(c.MarkFailed("task 0: the render failed\nbadly"), 1);
    EXPECT_EQ(c.GetState(start), State::kFailed);
    EXPECT_NE(farmtest::readAll(after / "failed.txt").find("the render failed badly"), std::string::npos);

    // Staging folders and stray files are no jobs.
    fs::create_directory(farm / ".ZemJob-Half.abc123");
    writeText(farm / "ZemJob-file", "x");
    // The list is sorted by path, hence After, Later, Now. Jobs stay in it whatever their state:
    // "After" has failed and "Now" is done by this point.
    EXPECT_EQ(CKyFarmJob::ListJobs(farm), (std::vector<fs::path>{after, later, now}));
}

TEST(FarmJob, OfManyMachinesTakingAJobAtOnceExactlyOneGetsIt)
{
    const fs::path farm = zem::test::makeTempFolder("farm");
    CKyFarm w;
    w.SetFarmFolder(u16(farm.string()).c_str());
    w.CreateJobFolder(u"Race");
    w.WriteNumTasks(0);
    ASSERT_EQ(w.StartJob(), 1);
    // Take returns 1 to the winner and 0 to the others, so the sum is the number of machines that
    // got the job.
    std::atomic<int> taken{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> machines;
    for (int i = 0; i < 8; ++i)
        machines.emplace_back([&, i] {
            // Each thread opens the job before it waits for the signal, so that the eight calls of
            // Take fall as close together as possible. The number i is captured by value because
            // the loop goes on changing it.
            CKyFarmJob job;
            job.Open(w.JobFolder());
            while (!go)
                std::this_thread::yield();
            taken += job.Take("node-" + std::to_string(i), std::time(nullptr));
        });
    go = true;
    // Joining comes before the check and also keeps the writer and the counters, captured by
    // reference, alive for as long as the threads use them.
    for (std::thread& t : machines)
        t.join();
    EXPECT_EQ(taken, 1);
}

TEST(FarmJob, ABrokenTaskListIsRefused)
{
    const fs::path farm = zem::test::makeTempFolder("farm");
    // Each case overwrites one file of an otherwise sound job, so the reason can only stem from
    // that text.
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        const char* reason;
    };
    // A sound list to cut from. Without its last three characters it ends in "ZemTa" with no line
    // break and must be reported as truncated.
    const std::string list = "ZemTasks 1\ncount 2\ntask 000000.ZemTask\ntask 000001.ZemTask\n";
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
        // The number gives each case a job name of its own, because a name already in the farm
        // folder is refused.
        const fs::path folder = writeJob(farm, "J" + std::to_string(n++));
        writeText(folder / c.file, c.text);
        CKyFarmJob job;
        EXPECT_EQ(job.Open(folder), 0);
        EXPECT_NE(job.LastError().find(c.reason), std::string::npos) << job.LastError();
        // No part of the list may survive a refusal, even where the fault lies in a task file and
        // tasks.txt itself is sound.
        EXPECT_TRUE(job.Tasks().empty());
    }
    // The flag tells whether the text is accepted. That takes version 1, a first row of at least
    // 0, at least one row, exactly two numbers, and a line break at the end.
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
