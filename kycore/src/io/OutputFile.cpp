/*
 * Replaces files by way of a temporary in the same folder and clears away temporaries that were
 * left behind. writeFileReplacing() creates the temporary, writes and syncs it, gives it the
 * target's permissions and renames it over the target, so a failure before the rename leaves the
 * old file as it was. The temporary's name records machine and process, which sweepStaleTemps()
 * parses to tell abandoned files from those in use.
 */
#include "kycore/OutputFile.h"

#include "kycore/Checksum.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace kycore {

namespace {

// Shared by the code that builds names and the code that parses them; the two must agree on the
// layout.
constexpr std::string_view kMarker = ".zemtmp-";

// Eight hex digits naming this machine (FNV-1a of its host name).
std::string machineTag()
{
    // Worked out once per process. The buffer starts zeroed and its last byte is withheld from
    // gethostname(), so the name is terminated even if cut short.
    static const std::string tag = [] {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) != 0)
            host[0] = 0;
        const std::uint32_t h = fnv1a32(host, std::strlen(host));
        char text[16];
        std::snprintf(text, sizeof text, "%08x", unsigned(h));
        return std::string(text);
    }();
    return tag;
}

struct TempParts {
    std::string machine;
    long pid = 0;
};

// Parses ".<leaf>.zemtmp-<8 hex>-<pid>-<6 characters>".
bool parseTempName(const std::string& name, TempParts& parts)
{
    if (name.size() < 2 || name[0] != '.')
        return false;
    // Searches from the end because the leaf may itself contain the marker. A position below 2
    // would leave no leaf after the dot.
    const std::size_t at = name.rfind(kMarker);
    if (at == std::string::npos || at < 2)
        return false;
    const std::string rest = name.substr(at + kMarker.size());
    // 8 hex, '-', digits, '-', 6 characters
    if (rest.size() < 8 + 1 + 1 + 1 + 6 || rest[8] != '-')
        return false;
    for (int i = 0; i < 8; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(rest[std::size_t(i)])))
            return false;
    // In "3fa9c210-4711-aB3xYz" the second dash is at 13, which leaves 20 - 13 - 1 = 6 characters
    // after it.
    const std::size_t dash = rest.find('-', 9);
    if (dash == std::string::npos || dash == 9 || rest.size() - dash - 1 != 6)
        return false;
    long pid = 0;
    for (std::size_t i = 9; i < dash; ++i) {
        if (rest[i] < '0' || rest[i] > '9' || pid > 1000000000L)
            return false;
        pid = pid * 10 + (rest[i] - '0');
    }
    // Filled in only once the whole name has matched.
    parts.machine = rest.substr(0, 8);
    parts.pid = pid;
    return true;
}

}  // namespace

// Staying in the target's folder keeps both names on one file system, as rename() requires. On
// success the caller owns the descriptor and the file.
int createTempBeside(const std::filesystem::path& target, std::filesystem::path& temp)
{
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string pattern = (folder / ("." + target.filename().string() + std::string(kMarker) + machineTag() + "-"
                                           + std::to_string(::getpid()) + "-XXXXXX"))
                                    .string();
    // mkostemp() writes the chosen characters over the X's, so it needs a writable,
    // zero-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    temp = std::filesystem::path(name.data());
    return fd;
}

void adoptTargetPermissions(const std::filesystem::path& temp, const std::filesystem::path& target)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        ::chmod(temp.c_str(), st.st_mode & 07777);
        return;
    }
    // The mask can be read only by setting it, so it is put back at once. A new target then gets
    // the usual mode, such as 0644 under a mask of 022, in place of the 0600 that mkostemp()
    // gives.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp.c_str(), 0666 & ~mask);
}

bool isTempName(const std::string& fileName)
{
    TempParts parts;
    return parseTempName(fileName, parts);
}

int sweepStaleTemps(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return 0;
    const auto now = fs::file_time_type::clock::now();
    int removed = 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        TempParts parts;
        const fs::path path = it->path();
        if (!parseTempName(path.filename().string(), parts))
            continue;
        // Never through a link: the folder may be shared.
        if (!fs::is_regular_file(it->symlink_status(ec)) || ec)
            continue;
        const auto written = fs::last_write_time(path, ec);
        if (ec)
            continue;
        const auto age = now - written;
        bool stale = age > std::chrono::hours(24);
        // A process id means something only on the machine that issued it, so files from other
        // machines have to wait out the 24 hours.
        if (!stale && parts.machine == machineTag() && parts.pid != long(::getpid())) {
            // Signal 0 delivers nothing and only tests whether the process exists; EPERM means it
            // does, under another user.
            const bool running = parts.pid > 0 && (::kill(pid_t(parts.pid), 0) == 0 || errno == EPERM);
            stale = !running;
        }
        if (stale && fs::remove(path, ec))
            ++removed;
    }
    return removed;
}

Result writeFileReplacing(const std::filesystem::path& target, const void* data, std::size_t length)
{
    std::filesystem::path temp;
    const int fd = createTempBeside(target, temp);
    if (fd < 0)
        return Result::failure(describeWriteError(target, errno));
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t left = length;
    int cause = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that accepts nothing sets no error; treating it as a full disk keeps the
            // loop from spinning.
            cause = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= std::size_t(n);
    }
    // Syncing before the rename keeps the target's name from pointing at data that has not reached
    // the disk.
    if (cause == 0 && ::fsync(fd) != 0)
        cause = errno;
    // Closes after a failed write as well, but keeps the first error as the cause.
    if (::close(fd) != 0 && cause == 0)
        cause = errno;
    if (cause == 0) {
        // Done before the rename, so the target does not appear under its final name with the
        // temporary's narrow mode.
        adoptTargetPermissions(temp, target);
        if (::rename(temp.c_str(), target.c_str()) == 0)
            return Result::success();
        // Saved now because unlink() below may change errno.
        cause = errno;
    }
    ::unlink(temp.c_str());
    return Result::failure(describeWriteError(target, cause));
}

std::string describeWriteError(const std::filesystem::path& target, int errorNumber)
{
    if (errorNumber == ENOSPC)
        return "the disk is full";
    if (errorNumber == EDQUOT)
        return "the disk quota is used up";
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    struct statvfs fs {};
    // A full disk can surface as some other error, so the free space open to ordinary users is
    // checked before falling back to the system's text.
    if (::statvfs(folder.c_str(), &fs) == 0 && fs.f_bavail == 0)
        return "the disk is full";
    if (errorNumber != 0)
        return std::strerror(errorNumber);
    return "the file could not be written";
}

}  // namespace kycore
