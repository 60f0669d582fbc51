/*
 * Writes a render job as a folder of text and model files, built under a hidden staging name and
 * renamed into place when the task list is done. The calls go in order: SetFarmFolder,
 * CreateJobFolder, the data files and tasks, WriteNumTasks, then StartJob. Between OpenTask and
 * CloseTask the Task methods append lines to one text in memory, which CloseTask writes out. The
 * first failure is kept in m_Error, and every later step then returns 0 without touching the job.
 */
#include "kyobjects/CKyFarm.h"

#include "core/AtomicFile.h"
#include "kyobjects/CKyModelFiler.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The precision in the formats pads with zeros, so task 7 gives "000007.ZemTask" and names sort in
// task order up to six digits. The format must take exactly one int and its result must fit 31
// characters, or it is cut.
std::string numbered(const char* format, int n)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, n);
    return buffer;
}

bool validDate(int year, int month, int day, int hour, int minute)
{
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap years only when 400 divides them: 2000 has a 29 February, 2100 has
    // none.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    return day >= 1 && day <= days;
}

}  // namespace

CKyFarm::CKyFarm() = default;

CKyFarm::~CKyFarm()
{
    // A job that was never completed takes its staging folder with it. The error_code form is used
    // because a destructor must not throw.
    if (!m_Staging.empty() && !m_bComplete) {
        std::error_code ec;
        std::filesystem::remove_all(m_Staging, ec);
    }
}

// Keeps the first message only, since later ones would merely be consequences. It returns false in
// every case, so bool helpers can return it directly and the int methods turn it into 0.
bool CKyFarm::fail(std::string message)
{
    if (m_Error.empty())
        m_Error = std::move(message);
    return false;
}

// The gate for everything that writes into the staging folder: it is open from CreateJobFolder
// until WriteNumTasks succeeds, and closed for good by any error.
bool CKyFarm::usable(const char* operation)
{
    if (!m_Error.empty())
        return false;
    if (m_Staging.empty())
        return fail(std::string(operation) + ": no job folder was created");
    if (m_bComplete)
        return fail(std::string(operation) + ": the job is already complete");
    return true;
}

bool CKyFarm::inTask(const char* operation)
{
    if (!usable(operation))
        return false;
    if (!m_bTaskOpen)
        return fail(std::string(operation) + ": no task is open");
    return true;
}

// Sets name even when the check fails, because the message quotes it. A null or empty pName is
// refused as an empty text.
bool CKyFarm::validName(const KyChar* pName, const char* operation, std::string& name)
{
    const std::u16string_view text = pName ? ky::textOf(pName, kKyPathChars) : std::u16string_view();
    // textOf stops at the buffer limit, so the bounded length is tested as well: a name with no
    // terminator within kKyPathChars characters is refused instead of being cut.
    bool ok = !text.empty() && text != u"." && text != u".." && (!pName || ky::boundedLength(pName, kKyPathChars) < kKyPathChars);
    // Names become both path parts and words in line-based files: a slash could lead out of the
    // job folder, and a line break would start a new line in the task text.
    for (char16_t c : text)
        if (c < 0x20 || c == 0x7f || std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos)
            ok = false;
    name = ky::toUtf8(text);
    if (!ok)
        return fail(std::string(operation) + ": \"" + name + "\" is not a plain file name");
    return true;
}

bool CKyFarm::writeJobFile(const std::string& name, const std::string& bytes)
{
    // The bytes go to the staging folder, while the message names the final job folder, which is
    // the one the caller knows.
    const std::filesystem::path target = m_Staging / name;
    if (!ky::writeFileAtomically(target, bytes))
        return fail("cannot write " + (m_JobFolder / name).string() + ": " + std::strerror(errno));
    return true;
}

int CKyFarm::SetFarmFolder(const KyChar* pPath)
{
    if (!m_Error.empty())
        return 0;
    if (!m_Staging.empty())
        return fail("SetFarmFolder: the job folder was already created") ? 1 : 0;
    const std::size_t length = pPath ? ky::boundedLength(pPath, kKyFarmChars) : 0;
    // boundedLength stops at kKyFarmChars, so a length equal to it means that the terminator is
    // missing.
    if (length == 0 || length >= static_cast<std::size_t>(kKyFarmChars))
        return fail("SetFarmFolder: the farm folder must be 1 to 511 characters long") ? 1 : 0;
    m_FarmFolder = ky::toPath(std::u16string_view(pPath, length));
    return 1;
}

int CKyFarm::CreateJobFolder(const KyChar* pName, KyChar* pOut)
{
    if (!m_Error.empty())
        return 0;
    if (!m_Staging.empty())
        return fail("CreateJobFolder: this writer already has a job") ? 1 : 0;
    if (m_FarmFolder.empty())
        return fail("CreateJobFolder: no farm folder was set") ? 1 : 0;
    std::string name;
    if (!validName(pName, "CreateJobFolder", name))
        return 0;
    // validName has already refused a null pName, so it can be read again here. The limit counts
    // UTF-16 characters, not the UTF-8 bytes of name.
    if (ky::textOf(pName, kKyPathChars).size() > static_cast<std::size_t>(kMaxJobNameChars))
        return fail("CreateJobFolder: the job name is longer than 248 characters") ? 1 : 0;
    std::error_code ec;
    if (!std::filesystem::is_directory(m_FarmFolder, ec))
        return fail("the farm folder " + m_FarmFolder.string() + " does not exist") ? 1 : 0;
    const std::filesystem::path final = m_FarmFolder / ("ZemJob-" + name);
    // symlink_status does not follow links, so even a link that points nowhere counts as a taken
    // name.
    if (std::filesystem::exists(std::filesystem::symlink_status(final, ec)))
        return fail("a job named \"" + name + "\" is already in the farm folder " + m_FarmFolder.string()) ? 1 : 0;
    const std::u16string finalText = ky::fromPath(final);
    // pOut must have room for kKyFarmChars characters. The length is checked before anything is
    // created, so the copy at the end cannot fail for lack of space.
    if (pOut && finalText.size() >= static_cast<std::size_t>(kKyFarmChars))
        return fail("CreateJobFolder: the job folder's path is longer than 511 characters") ? 1 : 0;
    // The staging folder lies in the farm folder itself, because the final rename works only
    // within one file system. The random ending lets two writers prepare jobs of the same name
    // side by side; the first to finish gets the name.
    std::string pattern = (m_FarmFolder / (".ZemJob-" + name + ".XXXXXX")).string();
    // mkdtemp replaces the X characters in place, so it needs a writable, zero-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        return fail("cannot create a job in the farm folder " + m_FarmFolder.string() + ": " + std::strerror(errno)) ? 1 : 0;
    // From here on the destructor owns the cleanup, which also covers a failure of the permission
    // step below.
    m_Staging = buffer.data();
    m_JobFolder = final;
    // The temporary folder is private; a job is shared as the umask says (0002: with the
    // farm's group), and keeps the set-group-id bit a shared farm folder hands down.
    struct stat st {};
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With umask 0002 the mode becomes 0775, or 02775 when the new folder inherited the
    // set-group-id bit.
    if (::stat(m_Staging.c_str(), &st) != 0 || ::chmod(m_Staging.c_str(), (st.st_mode & S_ISGID) | (0777 & ~mask)) != 0)
        return fail("cannot share the job folder " + m_JobFolder.string() + ": " + std::strerror(errno)) ? 1 : 0;
    if (pOut)
        ky::copyText(finalText, pOut, kKyFarmChars);
    return 1;
}

int CKyFarm::WriteModelFile(const KyChar* pName, CKyDoc* pDoc, CKyView* pView, CKyNativeImageProgress* pProgress)
{
    std::string name;
    if (!usable("WriteModelFile") || !validName(pName, "WriteModelFile", name))
        return 0;
    if (!pDoc)
        return fail("WriteModelFile: no document") ? 1 : 0;
    CKyModelFiler filer(pDoc);
    filer.m_bExport = 1;
    // The filer writes straight into the staging folder, so a model that fails halfway never shows
    // up under the job's final name.
    const std::u16string path = ky::fromPath(m_Staging / name);
    if (!filer.Write(path.c_str(), pView, pProgress))
        return fail("cannot write the model " + (m_JobFolder / name).string() + ": " + filer.LastError()) ? 1 : 0;
    return 1;
}

int CKyFarm::WriteViewFile(const KyChar* pName, CKyView* pView)
{
    std::string name;
    if (!usable("WriteViewFile") || !validName(pName, "WriteViewFile", name))
        return 0;
    if (!pView)
        return fail("WriteViewFile: no view") ? 1 : 0;
    return writeJobFile(name, CKyModelFiler::ViewBytes(*pView)) ? 1 : 0;
}

// The file is named after the open task, so a task has one strip and a second call replaces it.
// For task 3, rows 120 and count 40 put "rows 120 40" into 000003.ZemSlice. Success also sets the
// flag that TaskGetSlices asks for.
int CKyFarm::WriteSliceFile(int firstRow, int rowCount)
{
    if (!inTask("WriteSliceFile"))
        return 0;
    if (firstRow < 0 || rowCount < 1)
        return fail("WriteSliceFile: rows " + std::to_string(firstRow) + " + " + std::to_string(rowCount) + " are not a strip")
                   ? 1
                   : 0;
    const std::string text = "ZemSlice 1\nrows " + std::to_string(firstRow) + " " + std::to_string(rowCount) + "\n";
    if (!writeJobFile(numbered("%.6i.ZemSlice", m_Task), text))
        return 0;
    m_bTaskHasSlice = true;
    return 1;
}

int CKyFarm::WriteNumSlices(int count)
{
    if (!usable("WriteNumSlices"))
        return 0;
    // Zero is accepted here, unlike in WriteNumTasks.
    if (count < 0 || count > kMaxTasks)
        return fail("WriteNumSlices: " + std::to_string(count) + " is not a slice count") ? 1 : 0;
    return writeJobFile("slices.txt", "ZemSlices 1\ncount " + std::to_string(count) + "\n") ? 1 : 0;
}

int CKyFarm::OpenTask(int number)
{
    if (!usable("OpenTask"))
        return 0;
    if (m_bTaskOpen)
        return fail("OpenTask: task " + std::to_string(m_Task) + " is still open") ? 1 : 0;
    // Task numbers start at 0, so the highest is kMaxTasks - 1. They may come in any order and
    // with gaps, since WriteNumTasks compares only how many there are.
    if (number < 0 || number >= kMaxTasks)
        return fail("OpenTask: " + std::to_string(number) + " is not a task number") ? 1 : 0;
    if (std::find(m_WrittenTasks.begin(), m_WrittenTasks.end(), number) != m_WrittenTasks.end())
        return fail("OpenTask: task " + std::to_string(number) + " was already written") ? 1 : 0;
    m_bTaskOpen = true;
    m_bTaskHasSlice = false;
    m_Task = number;
    // The header line also puts a line break before every later entry, which the searches in
    // TaskOutputImage depend on.
    m_TaskText = "ZemTask " + std::to_string(kTaskListVersion) + "\n";
    return 1;
}

int CKyFarm::TaskReadDataFile(const KyChar* pName)
{
    std::string name;
    if (!inTask("TaskReadDataFile") || !validName(pName, "TaskReadDataFile", name))
        return 0;
    std::error_code ec;
    // A data file must be written before a task refers to it, so a finished task cannot name an
    // input that the job lacks.
    if (!std::filesystem::is_regular_file(m_Staging / name, ec))
        return fail("TaskReadDataFile: \"" + name + "\" was not written into the job") ? 1 : 0;
    m_TaskText += "read " + name + "\n";
    return 1;
}

int CKyFarm::TaskRender(int passes)
{
    if (!inTask("TaskRender"))
        return 0;
    if (passes < 1)
        return fail("TaskRender: " + std::to_string(passes) + " is not a pass count") ? 1 : 0;
    m_TaskText += "render " + std::to_string(passes) + "\n";
    return 1;
}

int CKyFarm::TaskSaveNative(const KyChar* pName)
{
    std::string name;
    if (!inTask("TaskSaveNative") || !validName(pName, "TaskSaveNative", name))
        return 0;
    m_TaskText += "savenative " + name + "\n";
    return 1;
}

int CKyFarm::TaskSavePng(const KyChar* pName, int withAlpha)
{
    std::string name;
    if (!inTask("TaskSavePng") || !validName(pName, "TaskSavePng", name))
        return 0;
    m_TaskText += "savepng " + name + (withAlpha ? " 1" : " 0") + "\n";
    return 1;
}

int CKyFarm::TaskOutputImage(const KyChar* pName, int writer)
{
    std::string name;
    if (!inTask("TaskOutputImage") || !validName(pName, "TaskOutputImage", name))
        return 0;
    if (writer < 1 || writer > 9)
        return fail("TaskOutputImage: " + std::to_string(writer) + " is not an image format") ? 1 : 0;
    // The break before and the space after match the keyword only at the start of a line; a file
    // name cannot imitate it, as validName refuses line breaks. TaskSaveNative must therefore come
    // earlier in the same task.
    if (m_TaskText.find("\nsavenative ") == std::string::npos)
        return fail("TaskOutputImage: task " + std::to_string(m_Task) + " saves no native image to make it from") ? 1 : 0;
    // One picture per task: a second image line is refused even for another name or format.
    if (m_TaskText.find("\nimage ") != std::string::npos)
        return fail("TaskOutputImage: task " + std::to_string(m_Task) + " already adds to a picture") ? 1 : 0;
    m_TaskText += "image " + name + " " + std::to_string(writer) + "\n";
    return 1;
}

int CKyFarm::TaskGetSlices()
{
    if (!inTask("TaskGetSlices"))
        return 0;
    // The flag is cleared by OpenTask, so a strip written for an earlier task does not count.
    if (!m_bTaskHasSlice)
        return fail("TaskGetSlices: no slice file was written for task " + std::to_string(m_Task)) ? 1 : 0;
    m_TaskText += "slices " + numbered("%.6i.ZemSlice", m_Task) + "\n";
    return 1;
}

int CKyFarm::TaskLockToneOp(int lock)
{
    if (!inTask("TaskLockToneOp"))
        return 0;
    m_TaskText += std::string("locktone ") + (lock ? "1" : "0") + "\n";
    return 1;
}

int CKyFarm::CloseTask()
{
    if (!inTask("CloseTask"))
        return 0;
    // The task is recorded as written only after its file is in place. WriteNumTasks builds the
    // list from that record, so it never names a task file that failed.
    if (!writeJobFile(numbered("%.6i.ZemTask", m_Task), m_TaskText))
        return 0;
    m_WrittenTasks.push_back(m_Task);
    m_bTaskOpen = false;
    m_TaskText.clear();
    return 1;
}

// Completes the job: the list is written last, then the folder gets its final name. After that the
// job takes no more files, and only StartJob remains.
int CKyFarm::WriteNumTasks(int count)
{
    if (!usable("WriteNumTasks"))
        return 0;
    if (m_bTaskOpen)
        return fail("WriteNumTasks: task " + std::to_string(m_Task) + " is still open") ? 1 : 0;
    if (count < 0 || count > kMaxTasks)
        return fail("WriteNumTasks: " + std::to_string(count) + " is not a task count") ? 1 : 0;
    if (count == 0 || m_WrittenTasks.empty())
        return fail("WriteNumTasks: the job has nothing to render") ? 1 : 0;
    // A render machine reads the job only when the count and the tasks agree.
    if (static_cast<std::size_t>(count) != m_WrittenTasks.size())
        return fail("WriteNumTasks: " + std::to_string(m_WrittenTasks.size())
                    + (m_WrittenTasks.size() == 1 ? " task was written, not " : " tasks were written, not ") + std::to_string(count))
                   ? 1
                   : 0;
    std::string list = "ZemTasks " + std::to_string(kTaskListVersion) + "\ncount " + std::to_string(count) + "\n";
    // A sorted copy puts the list in ascending order whatever order the tasks were written in: 2,
    // 0 is listed as 000000, 000002.
    std::vector<int> tasks = m_WrittenTasks;
    std::sort(tasks.begin(), tasks.end());
    for (int t : tasks)
        list += "task " + numbered("%.6i.ZemTask", t) + "\n";
    if (!writeJobFile("tasks.txt", list))
        return 0;
    // The rename makes the whole job appear at once; it fails rather than replace a job that
    // someone else wrote under the same name meanwhile.
    if (std::rename(m_Staging.c_str(), m_JobFolder.c_str()) != 0)
        return fail("cannot complete the job " + m_JobFolder.string() + ": " + std::strerror(errno)) ? 1 : 0;
    // Set only after the rename, this stops the destructor from removing anything and lets start
    // go ahead.
    m_bComplete = true;
    return 1;
}

// Both StartJob forms end here; when is the second line of the marker, either "now" or "after"
// with a date and time. The marker goes into the final folder, since the staging name no longer
// exists, and is written once per object.
int CKyFarm::start(const std::string& when)
{
    if (!m_Error.empty())
        return 0;
    if (!m_bComplete)
        return fail("StartJob: the job is not complete (no task count was written)") ? 1 : 0;
    if (m_bStarted)
        return fail("StartJob: the job was already started") ? 1 : 0;
    if (!ky::writeFileAtomically(m_JobFolder / "start.txt", "ZemStart 1\n" + when + "\n"))
        return fail("cannot write the start marker of " + m_JobFolder.string() + ": " + std::strerror(errno)) ? 1 : 0;
    m_bStarted = true;
    return 1;
}

int CKyFarm::StartJob() { return start("now"); }

int CKyFarm::StartJob(int year, int month, int day, int hour, int minute)
{
    if (!m_Error.empty())
        return 0;
    // The date is checked before the state of the job. A bad one sticks like any other error, so
    // this object cannot start the job afterwards, even with a valid date.
    if (!validDate(year, month, day, hour, minute))
        return fail("StartJob: not a valid date and time") ? 1 : 0;
    char when[64];
    std::snprintf(when, sizeof when, "after %04d-%02d-%02d %02d:%02d", year, month, day, hour, minute);
    return start(when);
}
