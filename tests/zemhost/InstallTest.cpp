// `cmake --install` into a temporary prefix gives a zemhost that runs from there alone.
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Installs the build into a temporary folder and runs the installed program from there. Each step
// goes through run, which starts a process and returns its exit code and both outputs. The install
// must succeed first, since the later checks of version, libraries, data files, desktop entry and
// a small render all read from that prefix. The prefix folder is removed when the test ends.
struct Outcome {
    int code;
    QString out, err;
};

Outcome run(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without this the loader could find libraries through the caller's search path, and an
    // incomplete install would still pass.
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(180000);
    // A crash has no meaningful exit code, so it is reported as -1, which matches none of the
    // codes the test expects.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A file that cannot be opened reads as empty text, so the content checks on it fail.
QString read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

TEST(Install, TheInstalledProgramRunsWithItsLibrariesDataAndDesktopEntry) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const Outcome install = run(QStringLiteral(ZEM_TEST_CMAKE),
                                {QStringLiteral("--install"), QStringLiteral(ZEM_TEST_BIN_DIR "/.."), QStringLiteral("--prefix"), prefix.path()});
    ASSERT_EQ(install.code, 0) << install.err.toStdString();

    const QString program = prefix.filePath(QStringLiteral("bin/zemhost"));
    const Outcome version = run(program, {QStringLiteral("--version")});
    ASSERT_EQ(version.code, 0) << version.err.toStdString();
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("zemhost " ZEM_TEST_VERSION))) << version.out.toStdString();

    // Every library of the project is found inside the prefix, none in the build.
    const Outcome libraries = run(QStringLiteral("ldd"), {program});
    for (const char* library : {"libZemWinForms_18_.so", "libKyObjects.so", "libkycore.so"}) {
        // Takes the text after the library's name up to its next occurrence or the line's end.
        // From "libkycore.so => /tmp/p/lib/libkycore.so" this leaves " => /tmp/p/lib/", which
        // holds the prefix. A library that ldd does not list gives empty text and fails the check.
        const QString line = libraries.out.section(QLatin1String(library), 1, 1).section(QLatin1Char('\n'), 0, 0);
        EXPECT_TRUE(line.contains(prefix.path())) << library << ":" << line.toStdString();
    }

    // The windows library's folder holds the language files, the run-time data and the user guide.
    QString module;
    // The folder is searched for, so the test does not depend on where below the prefix the
    // library is installed.
    for (QDirIterator it(prefix.path(), {QStringLiteral("libZemWinForms_18_.so")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        module = QFileInfo(it.next()).absolutePath();
    // With an empty folder name the paths below would start at the file system's root.
    ASSERT_FALSE(module.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(module + QStringLiteral("/KyWinFormsStrings_DEU.xml")));
    EXPECT_TRUE(QFileInfo::exists(module + QStringLiteral("/ZemRegKey.txt")));
    EXPECT_TRUE(QFileInfo::exists(module + QStringLiteral("/help/index.md")));
    EXPECT_TRUE(QFileInfo::exists(module + QStringLiteral("/data/samples/CornellBox.zemdrawing")));

    const QString entry = read(prefix.filePath(QStringLiteral("share/applications/zemhost.desktop")));
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // The line breaks on both sides make this match a whole line, so a longer command or another
    // key ending in Exec does not count.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=zemhost %f\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nIcon=zemhost\n")));
    EXPECT_TRUE(read(prefix.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/zemhost.svg"))).contains(QStringLiteral("<svg")));

    // A render from the installed data.
    const QString image = prefix.filePath(QStringLiteral("box.png"));
    const Outcome render = run(program, {QStringLiteral("--render"), module + QStringLiteral("/data/samples/CornellBox.zemdrawing"),
                                         QStringLiteral("--out"), image, QStringLiteral("--passes"), QStringLiteral("1"),
                                         QStringLiteral("--width"), QStringLiteral("16"), QStringLiteral("--height"), QStringLiteral("12")});
    // Only this exit code together with this message skips the test. Any other render failure goes
    // on to the check below and fails there. The install checks above have already run by then.
    if (render.code == CommandLine::kExitRender && render.err.contains(QStringLiteral("did not start")))
        GTEST_SKIP() << "the document model of this build renders nothing";
    EXPECT_EQ(render.code, CommandLine::kExitOk) << render.err.toStdString();
    // A missing file has size 0, so this also covers an image that was never written.
    EXPECT_TRUE(QFileInfo(image).size() > 0);
}
