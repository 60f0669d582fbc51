/*
 * Creates a uniquely named folder, redirects the process environment into its subfolders and
 * publishes the instance through gCurrent, which testRoot() and makeTempFolder() depend on. Both
 * throw once the destructor has cleared that pointer and removed the folder tree.
 */
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zem::test {

namespace {
TestEnvironment* gCurrent = nullptr;
}

TestEnvironment::TestEnvironment() {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X characters in place,
    // so pattern holds the real path afterwards.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zem-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create the test folder");
    m_root = pattern;
    std::filesystem::create_directories(m_root / "home");
    std::filesystem::create_directories(m_root / "config");
    std::filesystem::create_directories(m_root / "tmp");
    setenv("HOME", (m_root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
    setenv("TMPDIR", (m_root / "tmp").c_str(), 1);
    gCurrent = this;
}

TestEnvironment::~TestEnvironment() {
    gCurrent = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

const std::filesystem::path& testRoot() {
    if (!gCurrent) throw std::logic_error("no test environment");
    return gCurrent->root();
}

std::filesystem::path makeTempFolder(const char* stem) {
    static int counter = 0;
    std::filesystem::path folder = testRoot() / "tmp" / (std::string(stem) + std::to_string(++counter));
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace zem::test
