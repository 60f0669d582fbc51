// Points HOME, XDG_CONFIG_HOME and TMPDIR at a fresh folder for the life of one test process,
// so no test ever touches the user's real settings or temporary files.
#pragma once

#include <filesystem>
#include <functional>

namespace zem::test {

class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    const std::filesystem::path& root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

// The fresh folder of the running test process.
const std::filesystem::path& testRoot();

// A new empty folder inside the test root.
std::filesystem::path makeTempFolder(const char* stem = "work");

// Runs body in a child process in which folder is a 64 KiB disk of its own, filled to the last
// byte when `full`; returns the body's result (0 passed), kNoSmallDisk when no private disk can
// be made here, 1 when the child did not exit.
constexpr int kNoSmallDisk = 77;
int onASmallDisk(const std::filesystem::path& folder, bool full, const std::function<int()>& body);

// Renames a temporary file of the libraries' naming (".<file>.zemtmp-<machine>-<process>-XXXXXX")
// as if process pid had made it, and returns its new path: stale-file sweeps can then be tested
// against a process that has ended, is alive, or is this one.
std::filesystem::path asTemporaryOfProcess(const std::filesystem::path& temp, long pid);

}  // namespace zem::test
