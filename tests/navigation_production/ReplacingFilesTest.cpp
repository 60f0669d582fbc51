// The windows' writers (render image export, frame output, help pages, language template) write
// through the libraries' temporary files: a full disk is named and loses nothing, and the
// temporary files a killed session left are swept at the next write into the folder.
#include "ProductionFixture.h"

#include "kycore/OutputFile.h"
#include "navigation/production/FrameOutput.h"
#include "render/RenderImageWriter.h"
#include "shell/HelpPages.h"
#include "shell/LanguageTemplate.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using zem::FrameOutput;

namespace {

namespace fs = std::filesystem;

// Runs each writer against a target that already exists, first on a full disk and then beside
// stale temporary files. For the full disk, each writer is wrapped as a function that returns its
// error text, and one loop fills the disk, calls the writer and inspects the folder. That loop
// reports through a return code, which the test decodes afterwards. The second test makes
// temporary files that seem to belong to an ended process and checks that a normal write removes
// them. Sweeping happens at the first write of the process into a folder, so the order of writes
// matters there.
QString qpath(const fs::path& p) { return QString::fromStdString(p.string()); }

// Sorted, because a directory is listed in no particular order and the tests compare whole lists.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Reads the raw bytes. A file that cannot be opened gives an empty string.
std::string text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fills the disk holding folder to the last byte.
void fillDisk(const fs::path& folder) {
    std::ofstream ballast(folder / "ballast", std::ios::binary);
    const std::string block(4096, 'b');
    // The flush sends each block to the disk at once, so a full disk ends the loop instead of
    // leaving data in the stream's buffer.
    while (ballast.write(block.data(), std::streamsize(block.size())) && ballast.flush()) {}
    // The first stream has failed by now and ignores further writes, so a new one tries to append
    // a single byte.
    std::ofstream(folder / "ballast", std::ios::binary | std::ios::app) << 'b' << std::flush;
}

// Gives the image view a picture for the export writers. The answer is set first, since
// RenderingNav renders only when its scripted answer is a finished frame.
void renderSphere(zem::test::ProductionScene& scene) {
    scene.nav.log.setAnswer("Render", 2);
    scene.nav.Render(nullptr, 2, 1, 0, 0);
    scene.nav.log.clear();
}

// The fixed seed gives the same picture on each run. Random bytes hardly compress, so even the PNG
// stays near its raw size: 64 x 64 x 3 = 12288 bytes.
QImage noise(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB888);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x) picture.scanLine(y)[x] = static_cast<uchar>(random.bounded(256));
    return picture;
}

// A temporary file of our naming for target, left by a process that has ended.
fs::path staleTempFor(const fs::path& target) {
    // Yields a process id that was real but is no longer running.
    const pid_t ended = ::fork();
    // _exit skips the exit handlers and the buffered output that the child inherited from the
    // test.
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    fs::path temp;
    const int fd = kycore::createTempBeside(target, temp);
    EXPECT_GE(fd, 0);
    ::close(fd);
    // The file was made by the running test, so it is passed on as a temporary of the ended
    // process.
    return zem::test::asTemporaryOfProcess(temp, ended);
}

}  // namespace

// Each writer owns a block of ten codes, starting at 10, and the last digit tells which check
// failed. A result of 42 means that the fourth writer, "export JPEG", left a temporary file.
TEST(ReplacingFiles, AFullDiskIsNamedAndKeepsThePreviousFileAndLeavesNoTemporaryFile) {
    zem::test::ProductionScene scene;
    renderSphere(scene);
    const fs::path guide = zem::test::makeTempFolder("guide");
    // The guide lies outside the small disk, so the help writer can read its source while the
    // target disk is full.
    std::ofstream(guide / "index.md") << "# Guide\n\nThe first page.\n";
    const fs::path folder = zem::test::makeTempFolder("full");
    struct Writer {
        const char* name;
        std::function<QString(const QString& target)> write;  // the error, empty when written
    };
    const QImage picture = noise(64, 64);
    auto frame = [&picture](const char* format) {
        // format is captured by value because the returned function outlives this call.
        return [&picture, format](const QString& target) -> QString {
            QString error;
            return FrameOutput::writePicture(picture, target, format, &error) == FrameOutput::Result::Written
                       ? QString()
                       : (error.isEmpty() ? QStringLiteral("no reason") : error);
        };
    };
    // The number picks the export format, as the labels in the table below show: 1, 3 and 4.
    auto exported = [&scene](int number) {
        return [&scene, number](const QString& target) -> QString {
            QString error;
            return zem::writeRenderImage(*scene.imageView, target, number, nullptr, &error)
                       ? QString()
                       : (error.isEmpty() ? QStringLiteral("no reason") : error);
        };
    };
    const Writer writers[] = {
        {"frame PNG", frame("PNG")},
        {"frame TIFF", frame("TIFF")},
        {"frame JPEG", frame("JPEG")},
        {"export JPEG", exported(1)},
        {"export TIFF alpha", exported(3)},
        {"export PNG", exported(4)},
        {"language template",
         [](const QString& target) -> QString {
             QString error;
             return zem::writeLanguageTemplate(target, &error) ? QString()
                                                               : (error.isEmpty() ? QStringLiteral("no reason") : error);
         }},
        {"help page",
         [&guide](const QString& target) -> QString {
             QString error;
             // Takes a folder, not a file, and reports success by a start page that is not empty.
             const QUrl start = zem::HelpPages::Render(qpath(guide), QFileInfo(target).absolutePath(), &error);
             if (!start.isEmpty()) return QString();
             return error.isEmpty() ? QStringLiteral("no reason") : error;
         }},
    };
    // The callback reports by return value and stderr instead of gtest checks, and the result is
    // judged outside.
    const int result = zem::test::onASmallDisk(folder, false, [&]() -> int {
        int code = 10;
        for (const Writer& w : writers) {
            const bool help = std::string(w.name) == "help page";
            // The help writer chooses its own file name, so the previous file has to be the
            // index.html it would replace.
            const fs::path target = folder / (help ? "index.html" : "previous.out");
            // The old file has to be written while there is still room, before fillDisk().
            std::ofstream(target) << "previous";
            fillDisk(folder);
            const QString error = w.write(qpath(target));
            // Also catches a writer that claims success, since its error is empty.
            if (!error.contains(QStringLiteral("the disk is full"))) {
                std::fprintf(stderr, "%s: '%s'\n", w.name, error.toUtf8().constData());
                return code;
            }
            if (text(target) != "previous") return code + 1;
            // The expected list is in sorted order: "ballast" comes before both "index.html" and
            // "previous.out".
            if (names(folder) != std::vector<std::string>{"ballast", target.filename().string()}) return code + 2;
            // Frees the disk for the next writer and empties the folder, so that its list of names
            // is exact again.
            fs::remove(folder / "ballast");
            fs::remove(target);
            code += 10;
        }
        return 0;
    });
    if (result == zem::test::kNoSmallDisk) GTEST_SKIP() << "no private file system can be mounted here";
    EXPECT_EQ(result, 0) << "writer " << result / 10 << " (from 1); last digit 0: the cause is not named; "
                         << "1: the old file changed; 2: a temporary file stayed";
}

TEST(ReplacingFiles, WritesReplaceTheTargetKeepItsPermissionsAndSweepStaleTemporaryFiles) {
    const fs::path folder = zem::test::makeTempFolder("frames");
    const QImage picture = noise(40, 30);
    // JPEG is absent because the picture is read back and compared pixel by pixel, which needs a
    // lossless format.
    for (const char* format : {"PNG", "TIFF"}) {
        const fs::path target = folder / (std::string("00001.") + format);
        std::ofstream(target) << "previous";
        // Unlike the 0600 of a usual temporary file, so a replacement that kept its own mode would
        // show.
        fs::permissions(target, fs::perms(0640));
        const fs::path stale = staleTempFor(target);
        // Belongs to another target, which shows that the sweep covers the folder and not just the
        // file being written.
        const fs::path otherStale = staleTempFor(folder / "00002.png");
        ASSERT_EQ(FrameOutput::writePicture(picture, qpath(target), format), FrameOutput::Result::Written) << format;
        const QImage back(qpath(target));
        ASSERT_FALSE(back.isNull()) << format;
        // The reader may choose another pixel format, so the image is converted before comparing.
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB888), picture) << format;
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640)) << format;
        // The first write of the process into the folder sweeps it.
        if (std::string(format) == "PNG") {
            EXPECT_FALSE(fs::exists(stale));
            EXPECT_FALSE(fs::exists(otherStale));
        }
        // In the TIFF round the folder has already been swept, so the stale files are removed by
        // hand. In the PNG round they are gone, and removing a missing file does nothing.
        fs::remove(stale);
        fs::remove(otherStale);
        for (const std::string& name : names(folder)) EXPECT_FALSE(kycore::isTempName(name)) << name;
    }
    // A template written anew, into a folder of its own.
    const fs::path languages = zem::test::makeTempFolder("languages");
    // There is no template.xml yet, so this also covers a write without a previous file.
    const fs::path stale = staleTempFor(languages / "template.xml");
    QString error;
    ASSERT_TRUE(zem::writeLanguageTemplate(qpath(languages / "template.xml"), &error)) << error.toStdString();
    EXPECT_EQ(names(languages), std::vector<std::string>{"template.xml"});
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(QByteArray::fromStdString(text(languages / "template.xml")), zem::languageTemplate());
}
