/*
 * Gives a test process its own folder tree, points the environment variables at it and offers
 * helpers for file tests. The constructor publishes the object in gCurrent, which testRoot and
 * through it makeTempFolder read, so both need a living TestEnvironment. The small-disk and
 * renaming helpers work on the paths they are given and do not need one.
 */
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zem::test {

namespace {
TestEnvironment* gCurrent = nullptr;
}

TestEnvironment::TestEnvironment() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the six X in place, hence the writable
    // string.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zem-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create the test folder");
    m_root = pattern;
    std::filesystem::create_directories(m_root / "home");
    std::filesystem::create_directories(m_root / "config");
    std::filesystem::create_directories(m_root / "tmp");
    setenv("HOME", (m_root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
    setenv("TMPDIR", (m_root / "tmp").c_str(), 1);
    // Set last, so a constructor that throws leaves no pointer to a dead object.
    gCurrent = this;
}

TestEnvironment::~TestEnvironment() {
    gCurrent = nullptr;
    // With an error code, remove_all reports failure instead of throwing, and a throw leaving a
    // destructor would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

const std::filesystem::path& testRoot() {
    if (!gCurrent) throw std::logic_error("no test environment");
    return gCurrent->root();
}

std::filesystem::path makeTempFolder(const char* stem) {
    // One counter serves all stems: "a" and then "b" give a1 and b2.
    static int counter = 0;
    std::filesystem::path folder = testRoot() / "tmp" / (std::string(stem) + std::to_string(++counter));
    std::filesystem::create_directories(folder);
    return folder;
}

int onASmallDisk(const std::filesystem::path& folder, bool full, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The ids are read before unshare, because in a new user namespace without a map they
        // would read as the overflow id.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWNS) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(kNoSmallDisk);
            // The kernel refuses an unprivileged gid_map write until setgroups is denied, so this
            // comes first. Each temporary stream closes, and so writes, at the end of its
            // statement.
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        // Mounts are made private first, so that the tmpfs does not spread to the parent's
        // namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
            ::_exit(kNoSmallDisk);
        if (full) {
            std::ofstream ballast(folder / "ballast", std::ios::binary);
            const std::string block(4096, 'b');
            // Flushing each block makes a full disk show at once. 64 KiB holds at most 16 blocks
            // of 4096 bytes.
            while (ballast.write(block.data(), std::streamsize(block.size())) && ballast.flush()) {}
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // An exit status keeps only 8 bits, so body must return 0 to 255: 256 would read as 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

std::filesystem::path asTemporaryOfProcess(const std::filesystem::path& temp, long pid) {
    std::string name = temp.filename().string();
    // Searching from the right leaves hyphens in the file or machine name alone. With pid 7,
    // ".a.zemtmp-my-host-123-AbCdEf" becomes ".a.zemtmp-my-host-7-AbCdEf".
    const std::size_t last = name.rfind('-');
    const std::size_t before = name.rfind('-', last - 1);
    name = name.substr(0, before + 1) + std::to_string(pid) + name.substr(last);
    const std::filesystem::path renamed = temp.parent_path() / name;
    std::filesystem::rename(temp, renamed);
    return renamed;
}

}  // namespace zem::test
