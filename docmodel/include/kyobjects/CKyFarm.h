// The render-farm job writer: one object writes one job into the shared farm folder, a folder
// "ZemJob-" + name holding the model, view and slice files and a task list that the render
// machines execute (docs/formats.md, "Render-farm jobs"). User-interface thread; one object
// per job, destroyed after it.
//
// A job is built in a hidden staging folder beside its final place and appears under its own
// name only when WriteNumTasks completes it, so render machines never see half a job. The
// first call that fails puts the writer in a failed state: every later call returns 0 and
// LastError says what went wrong; destroying a writer whose job was not completed removes the
// staging folder with everything written into it.
//
// File names handed to the writer are plain names inside the job folder: no folder part, no
// "." or "..", none of < > : " / \ | ? * and no control characters. Results: nonzero success,
// 0 failure.
#pragma once

#include "KyText.h"
#include "KyVersion.h"

#include <filesystem>
#include <string>
#include <vector>

class CKyDoc;
class CKyNativeImageProgress;
class CKyView;

class KY_EXPORT CKyFarm {
public:
    static constexpr int kTaskListVersion = 1;
    // Longest job name: the folder name "ZemJob-" + name stays within 255 characters.
    static constexpr int kMaxJobNameChars = 248;
    static constexpr int kMaxTasks = 1000000;

    CKyFarm();
    ~CKyFarm();
    CKyFarm(const CKyFarm&) = delete;
    CKyFarm& operator=(const CKyFarm&) = delete;

    // The farm folder (at most 511 characters); it must exist when the job folder is created.
    int SetFarmFolder(const KyChar* pPath);
    // Starts the job "ZemJob-" + name. Refused when the farm folder is missing or not writable,
    // the name is not a valid file name, or a job of that name is already in the farm folder.
    // pOut, when given (kKyFarmChars characters), receives the job folder's final path.
    int CreateJobFolder(const KyChar* pName, KyChar* pOut = nullptr);

    // Data files of the job.
    int WriteModelFile(const KyChar* pName, CKyDoc* pDoc, CKyView* pView, CKyNativeImageProgress* pProgress = nullptr);
    int WriteViewFile(const KyChar* pName, CKyView* pView);
    // The rows (counted from the bottom) that the open task renders; read by TaskGetSlices.
    int WriteSliceFile(int firstRow, int rowCount);
    int WriteNumSlices(int count);

    // A task records, in order, what a render machine does; it is written at CloseTask.
    int OpenTask(int number);
    int TaskReadDataFile(const KyChar* pName);  // a model or view file already in the job
    int TaskRender(int passes);
    int TaskSaveNative(const KyChar* pName);
    int TaskSavePng(const KyChar* pName, int withAlpha);
    // The native image the task saved last is part of the user's picture `name`, written with
    // the writer number (CKyDoc::kSaveJpeg ... kSaveNative) once every task of that picture is
    // done: strips are joined, films of tasks sharing the passes summed.
    int TaskOutputImage(const KyChar* pName, int writer);
    int TaskGetSlices();
    int TaskLockToneOp(int lock);
    int CloseTask();

    // Completes the job with its task count (the number of tasks written; any other count, and
    // a job without tasks, is refused): the job folder appears under its final name.
    int WriteNumTasks(int count);
    // Marks a completed job ready for the render machines now, or from a local date and time.
    int StartJob();
    int StartJob(int year, int month, int day, int hour, int minute);

    int Failed() const { return m_Error.empty() ? 0 : 1; }
    const std::string& LastError() const { return m_Error; }
    // The final job folder (empty before CreateJobFolder succeeded).
    const std::filesystem::path& JobFolder() const { return m_JobFolder; }
    int IsComplete() const { return m_bComplete ? 1 : 0; }

private:
    bool usable(const char* operation);
    bool fail(std::string message);
    bool inTask(const char* operation);
    bool validName(const KyChar* pName, const char* operation, std::string& name);
    bool writeJobFile(const std::string& name, const std::string& bytes);
    int start(const std::string& when);

    std::filesystem::path m_FarmFolder;
    std::filesystem::path m_JobFolder;
    std::filesystem::path m_Staging;
    std::string m_Error;
    bool m_bComplete = false;
    bool m_bStarted = false;
    bool m_bTaskOpen = false;
    bool m_bTaskHasSlice = false;
    int m_Task = -1;
    std::string m_TaskText;
    std::vector<int> m_WrittenTasks;
};
