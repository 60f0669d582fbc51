/*
 * Reads whole regular files into memory under a size limit and reports failures as a status that
 * can be put into words. openInputFile() settles what the path refers to, readAll() collects the
 * bytes, and the readInputFile() overloads turn a failed allocation into TooLarge. The caller's
 * buffer is replaced only after a complete read.
 */
#include "kycore/InputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kycore {

// On success the caller owns the descriptor and must close it; on failure the result is -1 and
// nothing is left open.
int openInputFile(const std::filesystem::path& path, InputStatus& status)
{
    // O_NONBLOCK keeps open() itself from waiting for a writer on a FIFO; the type is then
    // checked on the descriptor that will be read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // ENOTDIR arises when a file stands where the path needs a folder, so nothing exists at
        // that path.
        status = (errno == ENOENT || errno == ENOTDIR) ? InputStatus::Missing : InputStatus::CannotRead;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        status = InputStatus::NotRegular;
        return -1;
    }
    // Clears only O_NONBLOCK and keeps the other flags, so later reads wait for data in the
    // ordinary way.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        status = InputStatus::CannotRead;
        return -1;
    }
    status = InputStatus::Ok;
    return fd;
}

namespace {

template <typename Buffer>
InputStatus readAll(const std::filesystem::path& path, std::size_t maxBytes, Buffer& out)
{
    InputStatus status = InputStatus::Ok;
    const int fd = openInputFile(path, status);
    if (fd < 0)
        return status;
    struct stat st {};
    Buffer bytes;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        // Refuses an oversized file before memory is reserved for it; a file of exactly maxBytes
        // passes.
        if (std::uint64_t(st.st_size) > maxBytes) {
            ::close(fd);
            return InputStatus::TooLarge;
        }
        bytes.reserve(std::size_t(st.st_size));
    }
    // Read to the end rather than to the stated size: the file may grow or shrink meanwhile.
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            status = InputStatus::CannotRead;
            break;
        }
        if (n == 0)
            break;
        // Checked again on what was really read: with a limit of 100 and 90 bytes held, 10 more
        // fit and 11 do not.
        if (bytes.size() + std::size_t(n) > maxBytes) {
            status = InputStatus::TooLarge;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    if (status == InputStatus::Ok)
        out = std::move(bytes);
    return status;
}

}  // namespace

InputStatus readInputFile(const std::filesystem::path& path, std::size_t maxBytes, std::vector<std::uint8_t>& out)
{
    try {
        return readAll(path, maxBytes, out);
    } catch (const std::bad_alloc&) {
        return InputStatus::TooLarge;
    }
}

InputStatus readInputFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out)
{
    try {
        return readAll(path, maxBytes, out);
    } catch (const std::bad_alloc&) {
        return InputStatus::TooLarge;
    }
}

std::string describeInput(InputStatus status, const std::filesystem::path& path)
{
    const std::string name = "'" + path.string() + "'";
    switch (status) {
    case InputStatus::Ok: return {};
    case InputStatus::Missing: return name + " does not exist";
    case InputStatus::NotRegular: return name + " is not a regular file";
    case InputStatus::CannotRead: return name + " cannot be read";
    case InputStatus::TooLarge: return name + " is too large";
    }
    // Reached only by a value outside the enumerators.
    return name + " cannot be read";
}

}  // namespace kycore
