/*
 * Fills a temporary file in the target's own folder, gives it its mode, flushes it to disk and
 * renames it over the target; a single ok flag makes the later steps fall through to the unlink
 * once one has failed.
 */
#include "core/AtomicFile.h"

#include "kycore/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ky {

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes)
{
    if (target.empty() || target.filename().empty())
        return false;
    std::filesystem::path temp;
    const int fd = kycore::createTempBeside(target, temp);
    if (fd < 0)
        return false;
    const std::string name = temp.string();
    bool ok = true;
    std::size_t done = 0;
    // A write may take fewer bytes than asked, so the loop resumes at done; a return of 0 counts
    // as a failure and cannot spin forever.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    // Keep the permissions of the file being replaced; a new file gets the usual 0644 less umask.
    struct stat st {};
    if (ok && ::stat(target.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    else if (ok) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even when ok is already false.
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(name.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(name.c_str());
    return ok;
}

}  // namespace ky
