// Points HOME, XDG_CONFIG_HOME and TMPDIR at a fresh folder for the life of one test process,
// so no test ever touches the user's real settings or temporary files.
#pragma once

#include <filesystem>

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

}  // namespace zem::test
