// Writes that fail remove their temporary files and name a full disk; temporary files a killed
// process left are swept, and nothing else is.
#include "kycore/Film.h"
#include "kycore/FilmFiles.h"
#include "kycore/OutputFile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> names(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string text(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Our temporary name for target, as if written by process pid.
fs::path tempNameOf(const fs::path& target, long pid)
{
    fs::path temp;
    const int fd = kycore::createTempBeside(target, temp);
    EXPECT_GE(fd, 0);
    ::close(fd);
    std::string name = temp.filename().string();
    const std::size_t last = name.rfind('-');
    const std::size_t before = name.rfind('-', last - 1);
    name = name.substr(0, before + 1) + std::to_string(pid) + name.substr(last);
    const fs::path renamed = temp.parent_path() / name;
    fs::rename(temp, renamed);
    return renamed;
}

// Runs body in a child process whose folder is a full 64 KiB disk of its own; the child's exit
// code is the body's result (0 passed, 77 when no private disk can be made here).
int onAFullDisk(const fs::path& folder, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWNS) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                ::_exit(77);
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
            ::_exit(77);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

TEST(OutputFile, AFullDiskIsNamedAndLeavesTheOldFileAndNoTemporaryFile)
{
    const fs::path folder = zem::test::makeTempFolder("full");
    const int result = onAFullDisk(folder, [&]() -> int {
        const fs::path target = folder / "image.ZemImage";
        std::ofstream(target) << "previous";
        // 200 KB of bytes into 64 KiB.
        const std::string big(200 * 1024, 'x');
        const kycore::Result plain = kycore::writeFileReplacing(folder / "image.ZemImage", big.data(), big.size());
        if (plain.ok || plain.error != "the disk is full")
            return 10;
        // A native image of 64 x 64 pixels takes about 130 KB.
        kycore::Film film(64, 64, 1);
        const kycore::Result native = kycore::writeNativeFile(film, {}, target);
        if (native.ok || native.error.find("the disk is full") == std::string::npos)
            return 11;
        if (text(target) != "previous")
            return 12;
        if (names(folder) != std::vector<std::string>{"image.ZemImage"})
            return 13; // a temporary file stayed
        return 0;
    });
    if (result == 77)
        GTEST_SKIP() << "no private file system can be mounted here";
    EXPECT_EQ(result, 0) << "10, 11: the cause is not named; 12: the old file changed; 13: a temporary file stayed";
}

TEST(OutputFile, StaleTemporaryFilesAreSweptAndNothingElse)
{
    const fs::path folder = zem::test::makeTempFolder("sweep");
    const fs::path target = folder / "scene.exr";
    // A process that has ended.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const fs::path dead = tempNameOf(target, ended);
    const fs::path live = tempNameOf(target, ::getppid());
    const fs::path mine = tempNameOf(target, ::getpid());
    // Of another machine: kept while fresh, swept after a day.
    auto otherMachine = [&](const char* stem) {
        const fs::path p = folder / ("." + std::string(stem) + ".zemtmp-0badf00d-1-abcdef");
        std::ofstream(p) << "x";
        return p;
    };
    const fs::path otherFresh = otherMachine("fresh.exr");
    const fs::path otherOld = otherMachine("old.exr");
    fs::last_write_time(otherOld, fs::file_time_type::clock::now() - std::chrono::hours(49));
    // A link of our naming to a file of the user's, and files that only look alike.
    std::ofstream(folder / "precious.exr") << "keep";
    const fs::path link = folder / (".link.exr.zemtmp-0badf00d-1-abcdef");
    fs::create_symlink(folder / "precious.exr", link);
    fs::last_write_time(folder / "precious.exr", fs::file_time_type::clock::now() - std::chrono::hours(49));
    for (const char* lookalike : {"scene.exr.zemtmp-0badf00d-1-abcdef", ".scene.exr.tmp", ".scene.exr.zemtmp-xyz"})
        std::ofstream(folder / lookalike) << "x";

    EXPECT_EQ(kycore::sweepStaleTemps(folder), 2);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(otherOld));
    for (const fs::path& kept : {live, mine, otherFresh})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(text(folder / "precious.exr"), "keep");
    EXPECT_EQ(kycore::sweepStaleTemps(folder), 0);
    EXPECT_TRUE(kycore::isTempName(live.filename().string()));
    EXPECT_FALSE(kycore::isTempName("scene.exr"));
}
