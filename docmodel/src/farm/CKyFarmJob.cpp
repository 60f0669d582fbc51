/*
 * Treats a folder as one job of a farm shared by several machines. Open turns tasks.txt and the
 * task files it names into checked steps, then groups tasks that add to the same picture. Who
 * works on the job is settled through marker files: Take turns start.txt into taken.txt and keeps
 * it open as the lease, Renew refreshes it, and HandBack or the Mark methods end it. GetState and
 * LeaseExpired derive the job's state from these files alone, so different processes see the same
 * answer. Folder access goes through one directory descriptor, opened on first use and shared by
 * the methods.
 */
#include "kyobjects/CKyFarmJob.h"


#include "core/AtomicFile.h"
#include "kyobjects/CKyFarm.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Checked against the size from fstat before the buffer is allocated, so an oversized file costs
// no memory: 64 MiB for the list, 16 MiB for a task, 64 KiB for a marker or slice file.
constexpr std::uintmax_t kMaxListBytes = 64u << 20;
constexpr std::uintmax_t kMaxTaskBytes = 16u << 20;
constexpr std::uintmax_t kMaxMarkerBytes = 64u << 10;
constexpr int kMaxPasses = 100000000;

// The whole file, or false when it is missing, a symbolic link, not a regular file or larger
// than maxBytes. The last part of the path is never followed.
bool readSmallFile(const fs::path& file, std::uintmax_t maxBytes, std::string& out, std::string& why)
{
    const std::string leaf = file.filename().string();
    // O_NONBLOCK keeps the open from hanging on a FIFO; fstat then refuses anything that is not a
    // regular file. Type and size are asked of the descriptor, so they describe the very file that
    // is read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = leaf + (errno == ELOOP ? " is a symbolic link" : " is missing");
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = leaf + " is missing";
        return false;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        why = leaf + " is too large";
        return false;
    }
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file also leaves the loop. If the file shrank after fstat, done stays below the
        // expected size and the read counts as failed.
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done != out.size()) {
        why = leaf + " cannot be read";
        return false;
    }
    return true;
}

// Lines without their ends ("\n" or "\r\n"); a last line without an end counts as truncated.
bool splitLines(std::string_view text, std::vector<std::string_view>& lines)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return false;
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(end + 1);
    }
    return true;
}

// "word rest": the first word and what follows its single space.
std::pair<std::string_view, std::string_view> word(std::string_view line)
{
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return {line, {}};
    return {line.substr(0, space), line.substr(space + 1)};
}

// Accepts a decimal number that fills the whole text and lies in lo..hi. On failure out keeps its
// old value, which LeaseExpired relies on for its default. Leading zeros pass, so "000012" is 12;
// spaces and a plus sign do not.
bool number(std::string_view text, int lo, int hi, int& out)
{
    int v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size() || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Refuses separators, "." and "..", so a name from a task file cannot lead out of the job folder.
// Bytes from 0x80 up pass, which lets UTF-8 names through; the limit of 1024 counts bytes, not
// characters.
bool plainName(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > 1024)
        return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

// "after YYYY-MM-DD HH:MM" as a local time; false when it is not one.
bool startTime(std::string_view text, std::time_t& when)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    char tail = 0;
    const std::string s(text);
    // The extra %c catches trailing text: a sixth conversion makes the count differ from 5. The
    // length test forces full-width fields, as "after " is 6 characters, the date 10, the space 1
    // and the time 5, together 22.
    if (std::sscanf(s.c_str(), "after %4d-%2d-%2d %2d:%2d%c", &y, &mo, &d, &h, &mi, &tail) != 5 || s.size() != 22)
        return false;
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59)
        return false;
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    // A negative value lets mktime work out whether daylight saving time applies at that moment.
    t.tm_isdst = -1;
    when = std::mktime(&t);
    return when != static_cast<std::time_t>(-1);
}

std::string localTime(std::time_t t)
{
    std::tm parts{};
    localtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// Markers are read line by line, so a line break inside a machine name or message would otherwise
// start a line of its own, such as a second "lease" line.
std::string oneLine(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

mode_t currentUmask()
{
    // The umask can be read only by setting it, so it is cleared and put back at once. It belongs
    // to the whole process, so a file created by another thread in between would get the wider
    // mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Replaces the whole content of an open file. pwrite with explicit offsets ignores the
// descriptor's position, so it works on a lease that was written before; the final ftruncate drops
// what is left of longer old content.
bool writeAll(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
}

// Tells whether the name in the folder still leads to the file held open, by device and inode.
// After another machine has moved the marker aside and created a new one, the name exists but the
// inode differs, so the lease is lost.
bool sameFile(int fd, int dir, const char* name)
{
    struct stat held {}, now {};
    return ::fstat(fd, &held) == 0 && ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == now.st_dev
           && held.st_ino == now.st_ino;
}

// What a marker may hold at most: the failure marker is written into the space the taken
// marker reserved.
constexpr std::size_t kMarkerSpace = 4096;

// The number is padded to six digits: 12 gives "000012.ZemDone".
std::string taskMarker(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "%.6i.ZemDone", number);
    return name;
}

}  // namespace

// Closing the lease does not remove taken.txt. A job dropped without HandBack or a Mark call stays
// taken until its lease runs out.
CKyFarmJob::~CKyFarmJob()
{
    releaseLease();
    if (m_Dir >= 0)
        ::close(m_Dir);
}

// Opens the folder once and remembers a failure too; Open resets both for a new folder or after a
// failed attempt. Holding the descriptor ties later access to this directory even if its path is
// renamed or replaced.
int CKyFarmJob::dir() const
{
    if (!m_bDirTried) {
        m_bDirTried = true;
        m_Dir = ::open(m_Folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    return m_Dir;
}

// Gives path-based functions a way through the held directory descriptor, by its entry in
// /proc/self/fd. The path is valid only in this process and while m_Dir stays open; it is empty
// when the folder cannot be opened.
fs::path CKyFarmJob::At(const std::string& name) const
{
    if (dir() < 0)
        return {};
    return fs::path("/proc/self/fd") / std::to_string(m_Dir) / name;
}

// The entry itself is examined, so a symbolic link counts as present even when its target is gone.
// An error of any kind reads as absent.
bool CKyFarmJob::present(const std::string& name) const
{
    struct stat st {};
    return dir() >= 0 && ::fstatat(m_Dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool CKyFarmJob::IsLink(const std::string& name) const
{
    struct stat st {};
    return dir() >= 0 && ::fstatat(m_Dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The caller owns the returned descriptor and must close it. On -1 the reason is in why, and
// m_Error is left alone.
int CKyFarmJob::OpenFile(const std::string& name, std::string& why) const
{
    if (dir() < 0) {
        why = "the job folder cannot be opened (a symbolic link is not followed)";
        return -1;
    }
    const int fd = ::openat(m_Dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = name + (errno == ELOOP ? " is a symbolic link" : std::string(" cannot be opened: ") + std::strerror(errno));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = name + " is not a regular file";
        return -1;
    }
    return fd;
}

// fromFolder is a directory descriptor that from is relative to. A rename replaces an existing
// file of that name in one step, but works only within one file system; otherwise it fails and the
// source stays where it was.
int CKyFarmJob::MoveIn(int fromFolder, const std::string& from, const std::string& name)
{
    m_Error.clear();
    if (dir() < 0) {
        m_Error = "the job folder cannot be opened";
        return 0;
    }
    if (IsLink(name)) {
        m_Error = name + " is a symbolic link";
        return 0;
    }
    if (::renameat(fromFolder, from.c_str(), m_Dir, name.c_str()) != 0) {
        m_Error = "cannot put " + name + " into the job: " + std::strerror(errno);
        return 0;
    }
    return 1;
}

int CKyFarmJob::WriteFile(const std::string& name, const std::string& bytes)
{
    m_Error.clear();
    if (dir() < 0 || IsLink(name) || !plainName(name)) {
        m_Error = "cannot write " + name + " into the job: not a plain file of it";
        return 0;
    }
    if (!ky::writeFileAtomically(At(name), bytes)) {
        m_Error = "cannot write " + name + ": " + std::strerror(errno);
        return 0;
    }
    return 1;
}

// The reason for a failure is dropped: callers treat an unreadable marker as one without usable
// content.
bool CKyFarmJob::readMarker(const std::string& name, std::string& text) const
{
    std::string why;
    return dir() >= 0 && readSmallFile(At(name), kMaxMarkerBytes, text, why);
}


std::vector<fs::path> CKyFarmJob::ListJobs(const fs::path& farmFolder)
{
    std::vector<fs::path> jobs;
    std::error_code ec;
    for (fs::directory_iterator it(farmFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The prefix is 7 characters long, so a bare "ZemJob-" is skipped. is_directory follows
        // links, so a linked folder is listed here, but Open refuses it.
        if (name.rfind("ZemJob-", 0) == 0 && name.size() > 7 && it->is_directory(ec))
            jobs.push_back(it->path());
    }
    // Directory order is unspecified; sorting gives the same sequence on each machine. An
    // unreadable farm folder yields an empty list rather than an error.
    std::sort(jobs.begin(), jobs.end());
    return jobs;
}

// The result is false on every call, so callers can return it directly and the "? 1 : 0" in Open
// yields 0. Clearing the tasks keeps a refused job from looking partly usable.
bool CKyFarmJob::fail(std::string message)
{
    m_Error = std::move(message);
    m_Tasks.clear();
    return false;
}

// Fills in steps and picture; Open has already set the number and file name. One bad line refuses
// the whole task, and through it the job.
bool CKyFarmJob::readTask(const std::string& file, Task& task)
{
    std::string text, why;
    if (dir() < 0)
        return fail("the job folder cannot be opened (a symbolic link is not followed)");
    if (!readSmallFile(At(file), kMaxTaskBytes, text, why))
        return fail("task " + file + ": " + why);
    std::vector<std::string_view> lines;
    if (!splitLines(text, lines))
        return fail("task " + file + " is truncated");
    if (lines.empty() || lines[0] != "ZemTask " + std::to_string(CKyFarm::kTaskListVersion))
        return fail("task " + file + " is not a version " + std::to_string(kVersion) + " task");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto [verb, rest] = word(lines[i]);
        const std::string where = "task " + file + ", line " + std::to_string(i + 1) + ": ";
        Step step;
        const auto [first, second] = word(rest);
        if (verb == "read" || verb == "slices" || verb == "savenative") {
            step.m_Kind = verb == "read" ? Step::kRead : verb == "slices" ? Step::kSlices : Step::kSaveNative;
            // The whole rest of the line is the name, so it may contain spaces. savepng and image
            // take just the first word as the name, since a number follows it.
            step.m_File = std::string(rest);
            if (!plainName(rest))
                return fail(where + "\"" + step.m_File + "\" is not a plain file name");
            if (step.m_Kind != Step::kSaveNative && IsLink(step.m_File))
                return fail(where + step.m_File + " is a symbolic link");
            struct stat st {};
            // Input files must already be in the job when it is opened. A savenative file is
            // output and need not exist yet.
            if (step.m_Kind != Step::kSaveNative
                && !(::fstatat(m_Dir, step.m_File.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)))
                return fail(where + step.m_File + " is not in the job");
        } else if (verb == "render") {
            step.m_Kind = Step::kRender;
            if (!number(rest, 1, kMaxPasses, step.m_Value))
                return fail(where + "\"" + std::string(rest) + "\" is not a pass count");
        } else if (verb == "locktone") {
            step.m_Kind = Step::kLockTone;
            if (!number(rest, 0, 1, step.m_Value))
                return fail(where + "the tone lock is neither 0 nor 1");
        } else if (verb == "savepng") {
            step.m_Kind = Step::kSavePng;
            step.m_File = std::string(first);
            if (!plainName(first) || !number(second, 0, 1, step.m_Value))
                return fail(where + "savepng needs a plain file name and 0 or 1");
        } else if (verb == "image") {
            // A non-empty m_Image means an earlier image line was accepted, so a second one is
            // refused. The line describes the task as a whole and adds no step, hence the continue
            // below.
            if (!task.m_Image.empty() || !plainName(first) || !number(second, 1, 9, task.m_ImageWriter))
                return fail(where + "image needs a plain file name and a writer number from 1 to 9, once");
            task.m_Image = std::string(first);
            continue;
        } else {
            return fail(where + "unknown step \"" + std::string(verb) + "\"");
        }
        task.m_Steps.push_back(std::move(step));
    }
    return true;
}

// Returns 1 when the whole job is valid, else 0 with the reason in m_Error and no tasks. Reopening
// the same folder keeps directory descriptor and lease; another folder gives up both first, and so
// must be compared before m_Folder is overwritten.
int CKyFarmJob::Open(const fs::path& jobFolder)
{
    m_Tasks.clear();
    m_Error.clear();
    std::string text, why;
    // Reading the tasks of a job this object took keeps its hold on it.
    if (jobFolder != m_Folder || m_Dir < 0) {
        releaseLease();
        if (m_Dir >= 0)
            ::close(m_Dir);
        m_Dir = -1;
        m_bDirTried = false;
    }
    m_Folder = jobFolder;
    m_Images.clear();
    // With O_DIRECTORY, Linux reports a link refused by O_NOFOLLOW as ENOTDIR rather than ELOOP,
    // so both are tested. errno is fresh here, because a failed or changed folder was just tried
    // again.
    if (dir() < 0)
        return fail(errno == ELOOP || errno == ENOTDIR ? "the job folder is a symbolic link" : "the job folder cannot be opened")
                   ? 1
                   : 0;
    if (!readSmallFile(At("tasks.txt"), kMaxListBytes, text, why))
        return fail("the job is not complete: " + why) ? 1 : 0;
    std::vector<std::string_view> lines;
    if (!splitLines(text, lines))
        return fail("tasks.txt is truncated") ? 1 : 0;
    if (lines.empty() || lines[0] != "ZemTasks " + std::to_string(CKyFarm::kTaskListVersion))
        return fail("tasks.txt is not a version " + std::to_string(kVersion) + " task list") ? 1 : 0;
    int count = -1;
    if (lines.size() < 2 || word(lines[1]).first != "count" || !number(word(lines[1]).second, 0, CKyFarm::kMaxTasks, count))
        return fail("tasks.txt has no task count") ? 1 : 0;
    // The first two lines are the header and the count, so "count 3" needs exactly five lines.
    // This catches a list that was cut off at a line end, which splitLines cannot notice.
    if (static_cast<std::size_t>(count) != lines.size() - 2)
        return fail("tasks.txt counts " + std::to_string(count) + " tasks but lists " + std::to_string(lines.size() - 2)) ? 1
                                                                                                                      : 0;
    std::vector<Task> tasks;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const auto [verb, file] = word(lines[i]);
        // Six digits and the 8 characters of ".ZemTask" make 14. The digit test is needed beside
        // number(), which would accept "-00000" as 0.
        Task task;
        // "task NNNNNN.ZemTask", numbers rising.
        const bool named = verb == "task" && file.size() == 14 && file.substr(6) == ".ZemTask"
                           && number(file.substr(0, 6), 0, CKyFarm::kMaxTasks - 1, task.m_Number)
                           && std::all_of(file.begin(), file.begin() + 6, [](char c) { return c >= '0' && c <= '9'; });
        if (!named)
            return fail("tasks.txt, line " + std::to_string(i + 1) + ": not a task") ? 1 : 0;
        // Strictly rising numbers rule out duplicates with one comparison; gaps are allowed.
        if (!tasks.empty() && task.m_Number <= tasks.back().m_Number)
            return fail("tasks.txt lists task " + std::string(file) + " out of order or twice") ? 1 : 0;
        task.m_File = std::string(file);
        if (!readTask(task.m_File, task))
            return 0;
        tasks.push_back(std::move(task));
    }
    // Tasks are published only after all of them parsed. readImages must come afterwards, since it
    // works on m_Tasks.
    m_Tasks = std::move(tasks);
    return readImages() ? 1 : 0;
}

// Groups tasks by picture name, in order of first appearance. Tasks sharing a picture must agree
// on the writer number and on whether they have a slices step, and each must save a native image.
bool CKyFarmJob::readImages()
{
    std::vector<Image> images;
    for (std::size_t i = 0; i < m_Tasks.size(); ++i) {
        const Task& task = m_Tasks[i];
        if (task.m_Image.empty())
            continue;
        const bool native = std::any_of(task.m_Steps.begin(), task.m_Steps.end(),
                                        [](const Step& s) { return s.m_Kind == Step::kSaveNative; });
        const bool strip = std::any_of(task.m_Steps.begin(), task.m_Steps.end(),
                                       [](const Step& s) { return s.m_Kind == Step::kSlices; });
        if (!native)
            return fail("task " + task.m_File + " adds to the picture " + task.m_Image + " but saves no native image");
        auto it = std::find_if(images.begin(), images.end(), [&](const Image& im) { return im.m_File == task.m_Image; });
        if (it == images.end()) {
            images.push_back({task.m_Image, task.m_ImageWriter, {}, strip});
            // push_back may move the vector's elements, so the iterator is taken anew.
            it = images.end() - 1;
        } else if (it->m_Writer != task.m_ImageWriter || it->m_bStrips != strip) {
            return fail("the tasks of the picture " + task.m_Image + " disagree on its format or on strips");
        }
        // This is the position in m_Tasks, not the task's number: the list's second task is stored
        // as 1 even if its file is 000007.ZemTask.
        it->m_Tasks.push_back(static_cast<int>(i));
    }
    m_Images = std::move(images);
    return true;
}

// The order of the tests matters because markers overlap for a moment: mark writes done.txt before
// removing taken.txt, and HandBack writes start.txt before doing so. The end of the job wins over
// taken, and taken over a start marker.
CKyFarmJob::State CKyFarmJob::GetState(std::time_t now) const
{
    if (present("failed.txt"))
        return State::kFailed;
    if (present("done.txt"))
        return State::kDone;
    if (present("taken.txt"))
        return State::kTaken;
    std::string text;
    if (!readMarker("start.txt", text))
        return State::kNotStarted;
    std::vector<std::string_view> lines;
    // A start marker that is malformed or cut off leaves the job not started, so a half-written
    // one does not release it.
    if (!splitLines(text, lines) || lines.size() != 2 || lines[0] != "ZemStart 1")
        return State::kNotStarted;
    if (lines[1] == "now")
        return State::kReady;
    std::time_t when = 0;
    if (!startTime(lines[1], when))
        return State::kNotStarted;
    return now >= when ? State::kReady : State::kWaiting;
}

bool CKyFarmJob::LeaseExpired(std::time_t now) const
{
    struct stat st {};
    if (present("failed.txt") || present("done.txt") || dir() < 0
        || ::fstatat(m_Dir, "taken.txt", &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // The change time moves with every renewal, the rename that took the job and every write,
    // and nobody can set it back.
    int lease = kDefaultLeaseSeconds;
    std::string text;
    std::vector<std::string_view> lines;
    if (readMarker("taken.txt", text) && splitLines(text, lines))
        for (std::string_view line : lines)
            if (word(line).first == "lease")
                number(word(line).second, 0, 1 << 30, lease);
    // With a change time of 1000 and a lease of 600, the job can be taken over from 1601 on. A
    // lease of 0 does not expire, and a missing or unusable value leaves the default. now comes
    // from the caller and the change time from the file system, so their clocks must roughly
    // agree.
    return lease > 0 && now > st.st_ctime + lease;
}

std::string CKyFarmJob::TakenBy() const
{
    std::string text;
    std::vector<std::string_view> lines;
    if (readMarker("taken.txt", text) && splitLines(text, lines))
        for (std::string_view line : lines)
            if (word(line).first == "by")
                return std::string(word(line).second);
    return {};
}

// Closes the descriptor and leaves the marker file untouched; removing it is up to the caller.
void CKyFarmJob::releaseLease()
{
    if (m_Lease >= 0)
        ::close(m_Lease);
    m_Lease = -1;
}

// Returns 1 when this object now holds the job, else 0 with the reason in m_Error. GetState and
// LeaseExpired merely decide whether to try; the rename that follows decides between machines that
// saw the same state.
int CKyFarmJob::Take(const std::string& machine, std::time_t now, int leaseSeconds)
{
    m_Error.clear();
    const State state = GetState(now);
    const bool takeOver = state == State::kTaken && LeaseExpired(now);
    if (state != State::kReady && !takeOver) {
        m_Error = state == State::kTaken ? "another machine works on the job" : "the job is not ready to be taken";
        return 0;
    }
    releaseLease();
    int fd = -1;
    if (!takeOver) {
        // Of several machines renaming the same marker, one succeeds; the others find it gone.
        if (::renameat(m_Dir, "start.txt", m_Dir, "taken.txt") != 0) {
            m_Error = errno == ENOENT ? "another machine took the job" : std::string("cannot take the job: ") + std::strerror(errno);
            return 0;
        }
        // The open descriptor is the proof of holding the job: sameFile later compares it with
        // whatever taken.txt has become.
        fd = ::openat(m_Dir, "taken.txt", O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    } else {
        // The expired marker is moved aside (one machine succeeds) and a fresh one created.
        char stale[64];
        std::snprintf(stale, sizeof stale, ".taken-%ld-%d.stale", static_cast<long>(now), static_cast<int>(::getpid()));
        if (::renameat(m_Dir, "taken.txt", m_Dir, stale) != 0) {
            m_Error = "another machine took the job over";
            return 0;
        }
        // O_EXCL makes the creation fail if another machine has put a taken.txt there since the
        // rename. The former holder's descriptor still refers to the file moved aside, so its
        // Renew returns 0.
        fd = ::openat(m_Dir, "taken.txt", O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        ::unlinkat(m_Dir, stale, 0);
    }
    if (fd < 0) {
        m_Error = std::string("cannot take the job: ") + std::strerror(errno);
        return 0;
    }
    m_Lease = fd;
    // Room for the failure marker that may replace this one, whatever the disk holds then.
    ::posix_fallocate(fd, 0, kMarkerSpace);
    // A negative lease is stored as 0, which LeaseExpired reads as one that does not run out.
    std::string text = "ZemTaken 1\nby " + oneLine(machine) + "\nat " + localTime(now) + "\nlease "
                       + std::to_string(std::max(0, leaseSeconds)) + "\n";
    ::fchmod(fd, 0666 & ~currentUmask());
    writeAll(fd, text);
    ::futimens(fd, nullptr);
    return 1;
}

// Setting the times to now also moves the change time LeaseExpired looks at, so this has to be
// called more often than the lease lasts. 0 means that the job is not held any more or the time
// could not be set.
int CKyFarmJob::Renew()
{
    if (m_Lease < 0 || m_Dir < 0 || !sameFile(m_Lease, m_Dir, "taken.txt"))
        return 0;
    return ::futimens(m_Lease, nullptr) == 0 ? 1 : 0;
}

int CKyFarmJob::HandBack()
{
    m_Error.clear();
    if (m_Lease < 0 || !sameFile(m_Lease, m_Dir, "taken.txt")) {
        m_Error = "the job is not held by this machine";
        releaseLease();
        return 0;
    }
    // start.txt is written before taken.txt goes, so the job is not left without a marker if the
    // process stops in between. If the write fails the lease is kept, and the caller can try
    // again.
    if (!ky::writeFileAtomically(At("start.txt"), "ZemStart 1\nnow\n")) {
        m_Error = std::string("cannot hand the job back: ") + std::strerror(errno);
        return 0;
    }
    // Checked again because another machine may have taken the job over during the write; its
    // marker must stay.
    if (sameFile(m_Lease, m_Dir, "taken.txt"))
        ::unlinkat(m_Dir, "taken.txt", 0);
    releaseLease();
    return 1;
}

// Ends the job with done.txt or failed.txt and gives up the lease. If no marker could be written
// it returns 0 with the lease still held, except when taken.txt had already been renamed to
// failed.txt.
int CKyFarmJob::mark(const char* file, const char* head, const std::string& message)
{
    m_Error.clear();
    if (dir() < 0) {
        m_Error = "the job folder cannot be opened";
        return 0;
    }
    std::string text = std::string(head) + " 1\nat " + localTime(std::time(nullptr)) + "\n" + oneLine(message);
    // One byte is left for the final line break, so the text is at most 4096 bytes long and fits
    // the space set aside in Take.
    if (text.size() > kMarkerSpace - 1)
        text.resize(kMarkerSpace - 1);
    text += "\n";
    const bool failed = std::strcmp(file, "failed.txt") == 0;
    if (failed && m_Lease >= 0 && sameFile(m_Lease, m_Dir, "taken.txt")) {
        // The taken marker becomes the failure marker; its reserved space takes the reason.
        if (::renameat(m_Dir, "taken.txt", m_Dir, file) == 0) {
            // The rename comes first, so the job already counts as failed even if writing the
            // reason does not succeed; 0 then means that the text may be missing.
            const bool ok = writeAll(m_Lease, text) && ::fsync(m_Lease) == 0;
            releaseLease();
            if (!ok)
                m_Error = std::string("cannot write the reason into ") + file + ": " + std::strerror(errno);
            return ok ? 1 : 0;
        }
    }
    if (!ky::writeFileAtomically(At(file), text)) {
        // Saved before the fallback, whose calls may overwrite errno; the message reports why the
        // atomic write failed.
        const int error = errno;
        // Written in place when no temporary file fits.
        const int fd = ::openat(m_Dir, file, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666 & ~currentUmask());
        const bool ok = fd >= 0 && writeAll(fd, text);
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            m_Error = std::string("cannot write ") + (m_Folder / file).string() + ": " + std::strerror(error);
            return 0;
        }
    }
    // A finished job keeps no taken marker.
    if (m_Lease < 0 || sameFile(m_Lease, m_Dir, "taken.txt"))
        ::unlinkat(m_Dir, "taken.txt", 0);
    // Runs after the marker check above, which needs the descriptor to tell this machine's
    // taken.txt from that of a machine that took over.
    releaseLease();
    return 1;
}

int CKyFarmJob::MarkDone(const std::string& message) { return mark("done.txt", "ZemDone", message); }

int CKyFarmJob::MarkFailed(const std::string& message) { return mark("failed.txt", "ZemFailed", message); }

// The marker's existence is what counts; its text is not read.
bool CKyFarmJob::TaskDone(int number) const { return present(taskMarker(number)); }

int CKyFarmJob::MarkTaskDone(int number, const std::string& message)
{
    m_Error.clear();
    if (dir() < 0 || !ky::writeFileAtomically(At(taskMarker(number)), "ZemTaskDone 1\n" + oneLine(message) + "\n")) {
        m_Error = "cannot mark task " + std::to_string(number) + " done: " + std::strerror(errno);
        return 0;
    }
    return 1;
}

// Counts just the tasks of the last successful Open, so markers with other numbers are ignored and
// the result is 0 before the job is opened.
int CKyFarmJob::TasksDone() const
{
    return static_cast<int>(std::count_if(m_Tasks.begin(), m_Tasks.end(), [this](const Task& t) { return TaskDone(t.m_Number); }));
}

// Expects exactly two lines, "ZemSlice 1" and for example "rows 128 64", which gives first row 128
// and 64 rows. The count must be at least 1, and firstRow and rowCount are set only on success.
int CKyFarmJob::ReadSliceFile(const fs::path& file, int& firstRow, int& rowCount, std::string& error)
{
    std::string text, why;
    std::vector<std::string_view> lines;
    if (!readSmallFile(file, kMaxMarkerBytes, text, why)) {
        error = why;
        return 0;
    }
    int first = 0, count = 0;
    if (splitLines(text, lines) && lines.size() == 2 && lines[0] == "ZemSlice 1" && word(lines[1]).first == "rows") {
        const auto [a, b] = word(word(lines[1]).second);
        if (number(a, 0, 1 << 20, first) && number(b, 1, 1 << 20, count)) {
            firstRow = first;
            rowCount = count;
            return 1;
        }
    }
    error = file.filename().string() + " is not a slice file";
    return 0;
}
