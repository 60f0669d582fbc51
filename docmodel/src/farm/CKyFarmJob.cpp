#include "kyobjects/CKyFarmJob.h"

#include "kycore/InputFile.h"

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

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMaxListBytes = 64u << 20;
constexpr std::uintmax_t kMaxTaskBytes = 16u << 20;
constexpr std::uintmax_t kMaxMarkerBytes = 64u << 10;
constexpr int kMaxPasses = 100000000;

// The whole file, or false when it is missing, not a regular file or larger than maxBytes.
bool readSmallFile(const fs::path& file, std::uintmax_t maxBytes, std::string& out, std::string& why)
{
    switch (kycore::readInputFile(file, std::size_t(maxBytes), out)) {
    case kycore::InputStatus::Ok: return true;
    case kycore::InputStatus::Missing: why = file.filename().string() + " is missing"; return false;
    case kycore::InputStatus::NotRegular: why = file.filename().string() + " is not a regular file"; return false;
    case kycore::InputStatus::TooLarge: why = file.filename().string() + " is too large"; return false;
    case kycore::InputStatus::CannotRead: break;
    }
    why = file.filename().string() + " cannot be read";
    return false;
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

bool number(std::string_view text, int lo, int hi, int& out)
{
    int v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size() || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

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

std::string oneLine(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

bool present(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

std::vector<fs::path> CKyFarmJob::ListJobs(const fs::path& farmFolder)
{
    std::vector<fs::path> jobs;
    std::error_code ec;
    for (fs::directory_iterator it(farmFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("ZemJob-", 0) == 0 && name.size() > 7 && it->is_directory(ec))
            jobs.push_back(it->path());
    }
    std::sort(jobs.begin(), jobs.end());
    return jobs;
}

bool CKyFarmJob::fail(std::string message)
{
    m_Error = std::move(message);
    m_Tasks.clear();
    return false;
}

bool CKyFarmJob::readTask(const std::string& file, Task& task)
{
    std::string text, why;
    if (!readSmallFile(m_Folder / file, kMaxTaskBytes, text, why))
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
            step.m_File = std::string(rest);
            if (!plainName(rest))
                return fail(where + "\"" + step.m_File + "\" is not a plain file name");
            std::error_code ec;
            if (step.m_Kind != Step::kSaveNative && !fs::is_regular_file(m_Folder / step.m_File, ec))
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
        } else {
            return fail(where + "unknown step \"" + std::string(verb) + "\"");
        }
        task.m_Steps.push_back(std::move(step));
    }
    return true;
}

int CKyFarmJob::Open(const fs::path& jobFolder)
{
    m_Folder = jobFolder;
    m_Tasks.clear();
    m_Error.clear();
    std::string text, why;
    if (!readSmallFile(jobFolder / "tasks.txt", kMaxListBytes, text, why))
        return fail("the job is not complete: " + why) ? 1 : 0;
    std::vector<std::string_view> lines;
    if (!splitLines(text, lines))
        return fail("tasks.txt is truncated") ? 1 : 0;
    if (lines.empty() || lines[0] != "ZemTasks " + std::to_string(CKyFarm::kTaskListVersion))
        return fail("tasks.txt is not a version " + std::to_string(kVersion) + " task list") ? 1 : 0;
    int count = -1;
    if (lines.size() < 2 || word(lines[1]).first != "count" || !number(word(lines[1]).second, 0, CKyFarm::kMaxTasks, count))
        return fail("tasks.txt has no task count") ? 1 : 0;
    if (static_cast<std::size_t>(count) != lines.size() - 2)
        return fail("tasks.txt counts " + std::to_string(count) + " tasks but lists " + std::to_string(lines.size() - 2)) ? 1
                                                                                                                      : 0;
    std::vector<Task> tasks;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const auto [verb, file] = word(lines[i]);
        Task task;
        // "task NNNNNN.ZemTask", numbers rising.
        const bool named = verb == "task" && file.size() == 14 && file.substr(6) == ".ZemTask"
                           && number(file.substr(0, 6), 0, CKyFarm::kMaxTasks - 1, task.m_Number)
                           && std::all_of(file.begin(), file.begin() + 6, [](char c) { return c >= '0' && c <= '9'; });
        if (!named)
            return fail("tasks.txt, line " + std::to_string(i + 1) + ": not a task") ? 1 : 0;
        if (!tasks.empty() && task.m_Number <= tasks.back().m_Number)
            return fail("tasks.txt lists task " + std::string(file) + " out of order or twice") ? 1 : 0;
        task.m_File = std::string(file);
        if (!readTask(task.m_File, task))
            return 0;
        tasks.push_back(std::move(task));
    }
    m_Tasks = std::move(tasks);
    return 1;
}

CKyFarmJob::State CKyFarmJob::GetState(std::time_t now) const
{
    if (present(m_Folder / "failed.txt"))
        return State::kFailed;
    if (present(m_Folder / "done.txt"))
        return State::kDone;
    if (present(m_Folder / "taken.txt"))
        return State::kTaken;
    std::string text, why;
    if (!readSmallFile(m_Folder / "start.txt", kMaxMarkerBytes, text, why))
        return State::kNotStarted;
    std::vector<std::string_view> lines;
    if (!splitLines(text, lines) || lines.size() != 2 || lines[0] != "ZemStart 1")
        return State::kNotStarted;
    if (lines[1] == "now")
        return State::kReady;
    std::time_t when = 0;
    if (!startTime(lines[1], when))
        return State::kNotStarted;
    return now >= when ? State::kReady : State::kWaiting;
}

int CKyFarmJob::Take(const std::string& machine, std::time_t now)
{
    m_Error.clear();
    if (GetState(now) != State::kReady) {
        m_Error = "the job is not ready to be taken";
        return 0;
    }
    const fs::path start = m_Folder / "start.txt";
    const fs::path taken = m_Folder / "taken.txt";
    // Of several machines renaming the same marker, one succeeds; the others find it gone.
    if (std::rename(start.c_str(), taken.c_str()) != 0) {
        m_Error = errno == ENOENT ? "another machine took the job" : std::string("cannot take the job: ") + std::strerror(errno);
        return 0;
    }
    ky::writeFileAtomically(taken, "ZemTaken 1\nby " + oneLine(machine) + "\nat " + localTime(now) + "\n");
    return 1;
}

int CKyFarmJob::mark(const char* file, const char* head, const std::string& message)
{
    m_Error.clear();
    const std::string text = std::string(head) + " 1\nat " + localTime(std::time(nullptr)) + "\n" + oneLine(message) + "\n";
    if (!ky::writeFileAtomically(m_Folder / file, text)) {
        m_Error = std::string("cannot write ") + (m_Folder / file).string() + ": " + std::strerror(errno);
        return 0;
    }
    return 1;
}

int CKyFarmJob::MarkDone(const std::string& message) { return mark("done.txt", "ZemDone", message); }

int CKyFarmJob::MarkFailed(const std::string& message) { return mark("failed.txt", "ZemFailed", message); }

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
