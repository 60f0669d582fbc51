/*
 * Checks what the farm job writer puts on disk, often byte for byte, and what it refuses. The
 * order of calls it expects is farm folder, job folder, data files, tasks opened and closed one at
 * a time, the task count, and last an optional start. Until the count is written the work sits in
 * a hidden staging folder; an error makes the writer refuse further work, and destroying it clears
 * the unfinished job away. Several tests therefore keep the writer in an inner block and look at
 * the farm folder after that block ends.
 */
#include "docmodel_farm/FarmFixtures.h"
#include "support/TestEnvironment.h"

#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyFarm.h"
#include "kyobjects/CKyView.h"

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;
using farmtest::entries;
using farmtest::readAll;
using farmtest::u16;

namespace {

// A writer with its farm folder set and a job created.
struct Job {
    // The checks are EXPECTs because the ASSERT macros return from the function and cannot be used
    // in a constructor. A failed setup thus shows up as a test failure, but the test body still
    // runs.
    explicit Job(const fs::path& farm, const std::string& name = "Anim")
    {
        EXPECT_EQ(writer.SetFarmFolder(u16(farm.string()).c_str()), 1);
        EXPECT_EQ(writer.CreateJobFolder(u16(name).c_str()), 1) << writer.LastError();
    }
    // Destroyed with the Job, so the scope of the Job decides when an unfinished job is cleaned
    // away.
    CKyFarm writer;
};

}  // namespace

TEST(Farm, AJobAppearsUnderItsNameOnlyWhenItsTaskCountIsWritten)
{
    const fs::path farm = zem::test::makeTempFolder("farm");
    CKyDoc doc;
    CKyView view(&doc);
    {
        // The inner block ends the writer's life before the final checks, which shows that a
        // completed job outlasts its writer.
        Job job(farm);
        CKyFarm& w = job.writer;
        ASSERT_EQ(w.WriteModelFile(u"0.ZemModel", &doc, &view), 1) << w.LastError();
        ASSERT_EQ(w.WriteViewFile(u"000003.ZemView", &view), 1);
        ASSERT_EQ(w.OpenTask(0), 1);
        EXPECT_EQ(w.TaskReadDataFile(u"0.ZemModel"), 1);
        EXPECT_EQ(w.TaskReadDataFile(u"000003.ZemView"), 1);
        EXPECT_EQ(w.TaskRender(20), 1);
        EXPECT_EQ(w.TaskSavePng(u"000003.png", 1), 1);
        EXPECT_EQ(w.TaskLockToneOp(1), 1);
        EXPECT_EQ(w.CloseTask(), 1);
        // Before completion the farm shows no job folder, only the hidden staging folder.
        EXPECT_FALSE(fs::exists(farm / "ZemJob-Anim"));
        // Exactly one entry is asserted first because the next line dereferences begin(), which an
        // empty set would not allow.
        ASSERT_EQ(entries(farm).size(), 1u);
        // Only the start of the name is compared, as the part after the second dot is not fixed.
        EXPECT_EQ(entries(farm).begin()->rfind(".ZemJob-Anim.", 0), 0u);
        ASSERT_EQ(w.WriteNumTasks(1), 1) << w.LastError();
        EXPECT_EQ(w.IsComplete(), 1);
        // After completion JobFolder() gives the final folder, no longer the staging one.
        EXPECT_EQ(w.JobFolder(), farm / "ZemJob-Anim");
    }
    EXPECT_EQ(entries(farm), (std::set<std::string>{"ZemJob-Anim"}));
    const fs::path job = farm / "ZemJob-Anim";
    // An exact set, so a temporary file left beside the four real ones would fail the test too.
    EXPECT_EQ(entries(job), (std::set<std::string>{"0.ZemModel", "000003.ZemView", "000000.ZemTask", "tasks.txt"}));
    // One line per step after the version line, in the order of the calls: the tone lock was
    // called last and is written last.
    EXPECT_EQ(readAll(job / "000000.ZemTask"),
              "ZemTask 1\nread 0.ZemModel\nread 000003.ZemView\nrender 20\nsavepng 000003.png 1\nlocktone 1\n");
    EXPECT_EQ(readAll(job / "tasks.txt"), "ZemTasks 1\ncount 1\ntask 000000.ZemTask\n");
}

TEST(Farm, StartChoicesWriteTheMarkerOrNone)
{
    // A null start function stands for making no start call at all, and a null marker for
    // expecting no start.txt.
    struct Case {
        const char* name;
        std::function<int(CKyFarm&)> start;
        const char* marker;  // null: no marker
    } cases[] = {
        {"Now", [](CKyFarm& w) { return w.StartJob(); }, "ZemStart 1\nnow\n"},
        {"After", [](CKyFarm& w) { return w.StartJob(2028, 2, 29, 23, 5); }, "ZemStart 1\nafter 2028-02-29 23:05\n"},
        {"Later", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path farm = zem::test::makeTempFolder((std::string("start") + c.name).c_str());
        {
            Job job(farm, c.name);
            // The job must be complete before it can be started, so this comes ahead of the start
            // call.
            ASSERT_EQ(farmtest::completeWithOneTask(job.writer), 1);
            if (c.start) {
                EXPECT_EQ(c.start(job.writer), 1) << job.writer.LastError();
            }
        }
        const fs::path marker = farm / (std::string("ZemJob-") + c.name) / "start.txt";
        if (c.marker) {
            // Month, day, hour and minute are padded to two digits: the arguments 2 and 5 of the
            // "After" case appear as 02 and 05.
            EXPECT_EQ(readAll(marker), c.marker);
        } else {
            EXPECT_FALSE(fs::exists(marker));
        }
        // The task list is there with or without a start, because completing a job and starting it
        // are separate steps.
        EXPECT_TRUE(fs::exists(farm / (std::string("ZemJob-") + c.name) / "tasks.txt"));
    }
}

TEST(Farm, StripTasksReadTheirOwnSliceFile)
{
    const fs::path farm = zem::test::makeTempFolder("strips");
    CKyDoc doc;
    CKyView view(&doc);
    {
        Job job(farm, "Image");
        CKyFarm& w = job.writer;
        ASSERT_EQ(w.WriteModelFile(u"0.ZemModel", &doc, &view), 1);
        // The 100 rows are cut into strips of 32 starting at 0, 32, 64 and 96, which makes four
        // tasks. The last strip gets min(32, 100 - 96) = 4 rows.
        for (int t = 0, y = 0; y < 100; ++t, y += 32) {
            ASSERT_EQ(w.OpenTask(t), 1);
            ASSERT_EQ(w.WriteSliceFile(y, std::min(32, 100 - y)), 1);
            ASSERT_EQ(w.TaskGetSlices(), 1);
            ASSERT_EQ(w.TaskReadDataFile(u"0.ZemModel"), 1);
            ASSERT_EQ(w.TaskRender(20), 1);
            // "0000" plus the number gives five digits only while t is below 10, which four strips
            // keep to.
            ASSERT_EQ(w.TaskSaveNative(u16("0000" + std::to_string(t) + ".ZemImage").c_str()), 1);
            ASSERT_EQ(w.CloseTask(), 1);
            // Called after each task with that task's index, and the last call's value is what
            // stays: t ends at 3, so slices.txt reads count 3 while the job has 4 tasks.
            ASSERT_EQ(w.WriteNumSlices(t), 1);
        }
        ASSERT_EQ(w.WriteNumTasks(4), 1);
    }
    const fs::path job = farm / "ZemJob-Image";
    EXPECT_EQ(readAll(job / "000003.ZemSlice"), "ZemSlice 1\nrows 96 4\n");
    EXPECT_EQ(readAll(job / "slices.txt"), "ZemSlices 1\ncount 3\n");
    // The slices line names the task's own file, 000002.ZemSlice, while the model is the one file
    // that all four tasks share.
    EXPECT_EQ(readAll(job / "000002.ZemTask"),
              "ZemTask 1\nslices 000002.ZemSlice\nread 0.ZemModel\nrender 20\nsavenative 00002.ZemImage\n");
}

// Every way of misusing the writer fails with a reason, and nothing is left in the farm folder.
TEST(Farm, AFailedJobLeavesNothingBehind)
{
    CKyDoc doc;
    CKyView view(&doc);
    // The steps return nothing; the outcome is read from the writer afterwards, where the reason
    // must contain the given fragment.
    struct Case {
        const char* what;
        std::function<void(CKyFarm&, const fs::path&)> steps;
        const char* reason;
    } cases[] = {
        {"render outside a task", [](CKyFarm& w, const fs::path&) { w.TaskRender(5); }, "no task is open"},
        {"a job without tasks", [](CKyFarm& w, const fs::path&) { w.WriteNumTasks(0); }, "nothing to render"},
        {"a count without the tasks", [](CKyFarm& w, const fs::path&) { w.WriteNumTasks(1); }, "nothing to render"},
        {"a picture without a native image",
         [](CKyFarm& w, const fs::path&) {
             // The task renders and writes a picture but never saves a native image, and the
             // picture step depends on one.
             w.OpenTask(0);
             w.TaskRender(1);
             w.TaskOutputImage(u"Image.png", 4);
         },
         "saves no native image"},
        {"a picture in no format",
         [](CKyFarm& w, const fs::path&) {
             w.OpenTask(0);
             w.TaskRender(1);
             // With the native image saved, the format number 12 is the only thing left to refuse.
             w.TaskSaveNative(u"00000.ZemImage");
             w.TaskOutputImage(u"Image.png", 12);
         },
         "not an image format"},
        {"a data file that was never written",
         [](CKyFarm& w, const fs::path&) {
             w.OpenTask(0);
             w.TaskReadDataFile(u"0.ZemModel");
         },
         "was not written"},
        {"a folder in a file name",
         [&](CKyFarm& w, const fs::path&) { w.WriteViewFile(u"../000000.ZemView", &view); }, "not a plain file name"},
        {"slices without a slice file",
         [](CKyFarm& w, const fs::path&) {
             w.OpenTask(0);
             w.TaskGetSlices();
         },
         "no slice file"},
        {"a task written twice",
         [](CKyFarm& w, const fs::path&) {
             // Starting with number 1 while task 0 does not exist is not what fails here; the
             // refusal concerns the second opening of the same number.
             w.OpenTask(1);
             w.CloseTask();
             w.OpenTask(1);
         },
         "already written"},
        {"completing with a task open",
         [](CKyFarm& w, const fs::path&) {
             w.OpenTask(0);
             w.WriteNumTasks(1);
         },
         "still open"},
        {"starting before completion", [](CKyFarm& w, const fs::path&) { w.StartJob(); }, "not complete"},
        {"a task count other than the tasks written",
         [](CKyFarm& w, const fs::path&) {
             w.OpenTask(0);
             w.CloseTask();
             w.WriteNumTasks(2);
         },
         "1 task was written"},
        {"a file that cannot be written",
         [&](CKyFarm& w, const fs::path& farm) {
             // A folder standing where the view file should go makes its rename fail.
             fs::create_directory(farm / *entries(farm).begin() / "000000.ZemView");
             // The staging folder is the only entry in the fresh farm folder, which is why taking
             // the first entry is enough to find it.
             w.WriteViewFile(u"000000.ZemView", &view);
         },
         "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path farm = zem::test::makeTempFolder("fail");
        {
            Job job(farm);
            CKyFarm& w = job.writer;
            // Gives every case a file in the staging folder, so the final check shows that real
            // content is removed and not just an empty folder.
            ASSERT_EQ(w.WriteModelFile(u"1.ZemModel", &doc, &view), 1);
            c.steps(w, farm);
            EXPECT_EQ(w.Failed(), 1);
            EXPECT_NE(w.LastError().find(c.reason), std::string::npos) << w.LastError();
            // Once failed, nothing more is done.
            EXPECT_EQ(w.WriteNumTasks(0), 0);
            EXPECT_EQ(w.IsComplete(), 0);
        }
        // The writer was destroyed at the end of the block above, and that is when the staging
        // folder has to be gone.
        EXPECT_TRUE(entries(farm).empty());
    }
}

TEST(Farm, JobFoldersThatCannotBeCreatedAreRefusedWithAReason)
{
    const fs::path farm = zem::test::makeTempFolder("refuse");
    // An existing job of the same name, with content that is compared at the end to show that it
    // was neither replaced nor added to.
    fs::create_directory(farm / "ZemJob-Taken");
    {
        std::ofstream(farm / "ZemJob-Taken" / "tasks.txt") << "someone else's job";
    }
    std::ofstream(farm / "plain-file") << "x";
    // The long name has 249 characters, one over the limit of 248. A plain file given as the farm
    // folder is reported like one that does not exist.
    struct Case {
        fs::path folder;
        std::u16string name;
        const char* reason;
    } cases[] = {
        {farm, u"Taken", "already in the farm folder"},
        {farm, u"", "not a plain file name"},
        {farm, u"a/b", "not a plain file name"},
        {farm, u"a\\b", "not a plain file name"},
        {farm, u"..", "not a plain file name"},
        {farm, u"tab\there", "not a plain file name"},
        {farm, std::u16string(249, u'x'), "longer than 248"},
        {farm / "missing", u"Job", "does not exist"},
        {farm / "plain-file", u"Job", "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        CKyFarm w;
        // Setting the farm folder succeeds even when the folder is absent; the problem is reported
        // by CreateJobFolder.
        ASSERT_EQ(w.SetFarmFolder(u16(c.folder.string()).c_str()), 1);
        EXPECT_EQ(w.CreateJobFolder(c.name.c_str()), 0);
        EXPECT_NE(w.LastError().find(c.reason), std::string::npos) << w.LastError();
        // A refused job folder leaves the writer failed, so no task can be opened afterwards.
        EXPECT_EQ(w.OpenTask(0), 0);
    }
    EXPECT_EQ(entries(farm), (std::set<std::string>{"ZemJob-Taken", "plain-file"}));
    EXPECT_EQ(readAll(farm / "ZemJob-Taken" / "tasks.txt"), "someone else's job");
}

TEST(Farm, StartTimesMustBeRealDates)
{
    // ok is the expected result of StartJob. 29 February passes in the leap year 2028 and fails in
    // 2027; 23:59 is the last valid minute, with hour 24 and minute 60 both refused.
    struct Case {
        int y, mo, d, h, mi;
        int ok;
    } cases[] = {
        {2028, 2, 29, 0, 0, 1}, {2027, 2, 29, 0, 0, 0}, {2026, 12, 31, 23, 59, 1}, {2026, 4, 31, 12, 0, 0},
        {2026, 1, 1, 24, 0, 0}, {2026, 1, 1, 0, 60, 0}, {2026, 13, 1, 0, 0, 0},   {1969, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.mo) + "-" + std::to_string(c.d) + " " +
                     std::to_string(c.h) + ":" + std::to_string(c.mi));
        // Each date gets a new farm, since all rows use the job name "Anim" and a start.txt from
        // an earlier row would spoil the check.
        const fs::path farm = zem::test::makeTempFolder("date");
        Job job(farm);
        ASSERT_EQ(farmtest::completeWithOneTask(job.writer), 1);
        EXPECT_EQ(job.writer.StartJob(c.y, c.mo, c.d, c.h, c.mi), c.ok);
        // A refused date must not leave a marker, not even a partly written one.
        EXPECT_EQ(fs::exists(farm / "ZemJob-Anim" / "start.txt"), c.ok == 1);
    }
}
