// Writes that fail remove their temporary files and name a full disk; temporary files a killed
// process left are swept, and nothing else is.
#include "kycore/Film.h"
#include "kycore/FilmFiles.h"
#include "kycore/OutputFile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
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
    return zem::test::asTemporaryOfProcess(temp, pid);
}

}  // namespace

TEST(OutputFile, AFullDiskIsNamedAndLeavesTheOldFileAndNoTemporaryFile)
{
    const fs::path folder = zem::test::makeTempFolder("full");
    const int result = zem::test::onASmallDisk(folder, false, [&]() -> int {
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
    if (result == zem::test::kNoSmallDisk)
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
