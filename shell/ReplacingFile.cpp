/*
 * Collects a writer's output in a temporary file and puts it in the target's place with one
 * rename. open() creates the file, writeData() and seek() work on its descriptor, and commit() or
 * discard() ends the work. m_fd is non-negative only while the file is open, and a non-empty
 * m_temp means there is still a file to remove. The first failure sticks in m_failed, so commit()
 * refuses even if the writer ignored the error.
 */
#include "ReplacingFile.h"

#include "kycore/OutputFile.h"

#include <QFile>

#include <cerrno>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace zem {

namespace {

// Sweeps each folder once per process: a temporary file of this process is never stale, so a
// second sweep could only find what another process left since.
void sweepOnce(const std::filesystem::path& folder) {
    static std::mutex lock;
    static std::set<std::filesystem::path> swept;
    {
        // The lock guards the set only. The sweep runs outside it, so a slow folder does not hold
        // up other threads.
        const std::lock_guard<std::mutex> guard(lock);
        if (!swept.insert(folder).second) return;
    }
    kycore::sweepStaleTemps(folder);
}

}  // namespace

ReplacingFile::ReplacingFile(const QString& target) {
    const std::filesystem::path given(QFile::encodeName(target).toStdString());
    std::error_code ec;
    // Made absolute at once, so a later change of the working directory cannot redirect the
    // rename.
    m_target = std::filesystem::absolute(given, ec);
    if (ec) m_target = given;
}

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::open(OpenMode mode) {
    // ReadWrite contains the ReadOnly bit and is therefore refused too.
    if (m_fd >= 0 || (mode & ReadOnly) || !(mode & WriteOnly) || (mode & Append)) {
        setErrorString(QStringLiteral("the file can only be opened once, for writing"));
        return false;
    }
    sweepOnce(m_target.parent_path());
    m_fd = kycore::createTempBeside(m_target, m_temp);
    if (m_fd < 0) {
        setErrorString(QString::fromStdString(kycore::describeWriteError(m_target, errno)));
        return false;
    }
    m_failed = false;
    m_cause = 0;
    return QIODevice::open(mode | Unbuffered);
}

void ReplacingFile::fail(int errorNumber) {
    // Keeps the first cause; later errors are often only its consequences.
    if (!m_failed) m_cause = errorNumber;
    m_failed = true;
    setErrorString(QString::fromStdString(kycore::describeWriteError(m_target, m_cause)));
}

qint64 ReplacingFile::writeData(const char* data, qint64 size) {
    if (m_fd < 0 || m_failed) return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, static_cast<size_t>(size - done));
        // An interrupted call has written nothing and is repeated, while a short write continues
        // from done. A result of 0 is treated as a full disk, since the loop would otherwise never
        // end.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(n < 0 ? errno : ENOSPC);
            return -1;
        }
        done += n;
    }
    return done;
}

qint64 ReplacingFile::readData(char* data, qint64 maxSize) {
    if (m_fd < 0) return -1;
    const ssize_t n = ::read(m_fd, data, static_cast<size_t>(maxSize));
    return n < 0 ? -1 : n;
}

bool ReplacingFile::seek(qint64 pos) {
    // The descriptor moves first, so QIODevice's own position changes only if that succeeded.
    if (m_fd < 0 || ::lseek(m_fd, static_cast<off_t>(pos), SEEK_SET) != static_cast<off_t>(pos)) return false;
    return QIODevice::seek(pos);
}

qint64 ReplacingFile::size() const {
    struct stat st {};
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? static_cast<qint64>(st.st_size) : 0;
}

bool ReplacingFile::commit() {
    if (m_fd < 0) return false;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete contents. close() is checked as well, because some file systems report write
    // errors only there.
    if (!m_failed && ::fsync(m_fd) != 0) fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    QIODevice::close();
    if (::close(fd) != 0 && !m_failed) fail(errno);
    if (!m_failed) {
        // Done before the rename, so the target does not appear under its name with the temporary
        // file's permissions.
        kycore::adoptTargetPermissions(m_temp, m_target);
        if (::rename(m_temp.c_str(), m_target.c_str()) == 0) {
            // Nothing is left to remove: the destructor's discard() must not unlink a name that is
            // no longer this object's.
            m_temp.clear();
            return true;
        }
        fail(errno);
    }
    discard();
    return false;
}

void ReplacingFile::cancelWriting() {
    discard();
}

void ReplacingFile::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        QIODevice::close();
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

}  // namespace zem
