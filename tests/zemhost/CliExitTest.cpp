// The program's exit codes and messages, run as a script would run it.
#include "CommandLine.h"
#include "Fixtures.h"
#include "support/PictureMeasure.h"

#include <gtest/gtest.h>

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyFarm.h>
#include <kyobjects/CKyView.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>

namespace {

// What one finished run left behind. The code is -1 after a crash, a value no normal exit can
// give, since those lie between 0 and 255.
struct Outcome {
    int code;
    QString out, err;
};

// Runs zemhost to its end and collects both streams apart, so a test can tell which one a message
// went to. The arguments go over as a list without a shell, so spaces in paths need no quoting. It
// suits only runs that end by themselves; the farm node that keeps watching is driven by hand in
// its own test.
Outcome run(const QStringList& args, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(QStringLiteral(ZEM_TEST_BIN_DIR "/zemhost"), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

TEST(CliExit, HelpAndUsageErrors) {
    const Outcome help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.code, CommandLine::kExitOk);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--render"))) << help.out.toStdString();
    // x.obj is never created, yet the usage code is expected and not the input code: the command
    // line has to be judged before the drawing is opened.
    const Outcome bad = run({QStringLiteral("--render"), QStringLiteral("x.obj")});
    EXPECT_EQ(bad.code, CommandLine::kExitUsage);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("--out"))) << bad.err.toStdString();
}

TEST(CliExit, UnreadableInputIsReported) {
    const QString folder = zemhost_test::tempFolder();
    QFile broken(folder + QStringLiteral("/broken.zemdrawing"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // This is well-formed JSON, so the refusal has to come from what the reader makes of its
    // content and not from a syntax error.
    broken.write("{\"format\": \"ZemDrawing\", \"version\": 1, \"models\": 7}");
    // Closing flushes the text to disk before the other process reads it.
    broken.close();
    // Both ways to fail, a file that is absent and one that is there but unusable, must give the
    // same exit code.
    for (const QString& input : {folder + QStringLiteral("/missing.obj"), broken.fileName()}) {
        const Outcome r = run({QStringLiteral("--render"), input, QStringLiteral("--out"), folder + QStringLiteral("/out.png")});
        EXPECT_EQ(r.code, CommandLine::kExitInput) << input.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Cannot"))) << r.err.toStdString();
        // A failed read must leave no picture. Both rounds name the same output, so a file written
        // in the first would fail the second as well.
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/out.png")));
    }
}

TEST(CliExit, RendersTheSampleRoomHeadless) {
    const QString folder = zemhost_test::tempFolder();
    const QString out = folder + QStringLiteral("/room.png");
    const Outcome r = run({QStringLiteral("--render"), QStringLiteral(ZEM_TEST_DATA_DIR "/samples/Courtyard.zemdrawing"),
                           QStringLiteral("--out"), out, QStringLiteral("--passes"), QStringLiteral("2"), QStringLiteral("--width"),
                           QStringLiteral("48"), QStringLiteral("--height"), QStringLiteral("32")});
    // Only this exact pair, the render code with this message, skips the test. Any other failure
    // goes on to the assertion below and fails.
    if (r.code == CommandLine::kExitRender && r.err.contains(QStringLiteral("did not start")))
        GTEST_SKIP() << "the document model of this build renders nothing: " << r.err.toStdString();
    ASSERT_EQ(r.code, CommandLine::kExitOk) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("not finite"))) << r.err.toStdString();
    // Without trimmed() the final newline would make the last element empty, and the summary is
    // looked for in the last line.
    const QStringList lines = r.out.trimmed().split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.last().contains(QStringLiteral("passes in")) && lines.last().contains(QStringLiteral("rays per second")))
        << r.out.toStdString();
    QImage image(out);
    // A missing or unreadable file gives a null image of size 0 x 0, so this also proves that the
    // picture was written.
    ASSERT_EQ(image.size(), QSize(48, 32));
    // Scaled to 0 to 1, the wide bounds mean grey levels of about 5 and 242: they catch a black or
    // a burnt-out picture, not small changes in the light.
    const double mean = zem::test::meanGray(image) / 255.0;
    EXPECT_GT(mean, 0.02) << "too dark";
    EXPECT_LT(mean, 0.95) << "burnt out";
}

// The same render (same passes, same samples) with and without --denoise: the denoised picture
// keeps the brightness and has far less pixel-to-pixel noise.
TEST(CliExit, DenoiseWritesTheDenoisedImage) {
    const QString folder = zemhost_test::tempFolder();
    // The two runs differ only in the file name and the switch, so a difference in the pictures
    // comes from the denoiser. ASSERT cannot be used in a lambda that returns a value; a failed
    // run is noted here and its null image stops the test at the size checks.
    auto renderTo = [&](const QString& name, bool denoise) {
        QStringList args{QStringLiteral("--render"), QStringLiteral(ZEM_TEST_DATA_DIR "/samples/CornellBox.zemdrawing"),
                         QStringLiteral("--out"), folder + name, QStringLiteral("--passes"), QStringLiteral("4"),
                         QStringLiteral("--width"), QStringLiteral("64"), QStringLiteral("--height"), QStringLiteral("48"),
                         QStringLiteral("--threads"), QStringLiteral("2")};
        if (denoise) args << QStringLiteral("--denoise");
        const Outcome r = run(args);
        EXPECT_EQ(r.code, CommandLine::kExitOk) << r.err.toStdString();
        return QImage(folder + name);
    };
    const QImage raw = renderTo(QStringLiteral("/raw.png"), false), denoised = renderTo(QStringLiteral("/denoised.png"), true);
    ASSERT_EQ(raw.size(), QSize(64, 48));
    // Roughness is a sum over the picture, not an average, so the two values compare only when the
    // sizes are equal.
    ASSERT_EQ(denoised.size(), raw.size());
    const double rawMean = zem::test::meanGray(raw), rawRough = zem::test::grayRoughness(raw);
    const double denoisedMean = zem::test::meanGray(denoised), denoisedRough = zem::test::grayRoughness(denoised);
    // Both limits below are relative to the raw picture and would say nothing about a black one.
    EXPECT_GT(rawMean, 5.0) << "too dark to tell";
    // A raw mean of 100 allows 90 to 110 after denoising.
    EXPECT_NEAR(denoisedMean, rawMean, 0.1 * rawMean);
    // The noise must fall by more than 40 percent: a raw roughness of 10000 has to end below 6000.
    EXPECT_LT(denoisedRough, 0.6 * rawRough);
}

// --seed picks the sample pattern: the same seed renders the same picture bit for bit, another
// seed other noise; a seed that is not a whole number in range is a usage error.
TEST(CliExit, TheSeedPicksTheSamplePattern) {
    const QString folder = zemhost_test::tempFolder();
    // Passes, size and thread count are fixed, so that the seed is the one setting that changes
    // the pixels.
    auto renderTo = [&](const QString& name, const QString& seed) {
        const Outcome r = run({QStringLiteral("--render"), QStringLiteral(ZEM_TEST_DATA_DIR "/samples/CornellBox.zemdrawing"),
                               QStringLiteral("--out"), folder + name, QStringLiteral("--passes"), QStringLiteral("2"),
                               QStringLiteral("--width"), QStringLiteral("32"), QStringLiteral("--height"), QStringLiteral("24"),
                               QStringLiteral("--threads"), QStringLiteral("2"), QStringLiteral("--seed"), seed});
        EXPECT_EQ(r.code, CommandLine::kExitOk) << r.err.toStdString();
        return QImage(folder + name);
    };
    // The same seed is rendered into two files by two separate processes, so the match cannot come
    // from state kept in memory.
    const QImage a = renderTo(QStringLiteral("/a.png"), QStringLiteral("5")), again = renderTo(QStringLiteral("/b.png"), QStringLiteral("5")),
                 other = renderTo(QStringLiteral("/c.png"), QStringLiteral("6"));
    // Two null images compare equal, so without this check two failed renders would pass as a
    // perfect match.
    ASSERT_EQ(a.size(), QSize(32, 24));
    EXPECT_EQ(a, again);
    EXPECT_NE(a, other);
    // One seed below the range, one that is no number and one too large. 2000000000 still fits a
    // signed 32-bit int, so the program's own limit has to refuse it, not an overflow in the
    // conversion.
    for (const char* bad : {"-1", "x", "2000000000"}) {
        const Outcome r = run({QStringLiteral("--render"), QStringLiteral(ZEM_TEST_DATA_DIR "/samples/CornellBox.zemdrawing"),
                               QStringLiteral("--out"), folder + QStringLiteral("/d.png"), QStringLiteral("--seed"), QLatin1String(bad)});
        EXPECT_EQ(r.code, CommandLine::kExitUsage) << bad;
        EXPECT_TRUE(r.err.contains(QStringLiteral("--seed"))) << r.err.toStdString();
    }
}

TEST(CliExit, UnknownEngineIsAUsageError) {
    // The other arguments are valid ones, which leaves the engine name as the only thing to
    // refuse.
    const Outcome r = run({QStringLiteral("--render"), QStringLiteral(ZEM_TEST_DATA_DIR "/samples/CornellBox.zemdrawing"),
                           QStringLiteral("--out"), zemhost_test::tempFolder() + QStringLiteral("/x.png"), QStringLiteral("--engine"),
                           QStringLiteral("warp")});
    EXPECT_EQ(r.code, CommandLine::kExitUsage);
    EXPECT_TRUE(r.err.contains(QStringLiteral("unknown engine"))) << r.err.toStdString();
}

TEST(CliExit, ARenderNodeWatchesItsFarmFolderUntilStopped) {
    const QString folder = zemhost_test::tempFolder();
    // The folder none is never created. A node that cannot read its folder must end with the input
    // code instead of waiting for it to appear.
    const Outcome missing = run({QStringLiteral("--farm-node"), folder + QStringLiteral("/none"), QStringLiteral("--once")});
    EXPECT_EQ(missing.code, CommandLine::kExitInput);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("cannot be read"))) << missing.err.toStdString();

    QProcess node;
    // Without --once the node keeps watching, so run() would wait in vain for its end; the process
    // is started and stopped here.
    node.start(QStringLiteral(ZEM_TEST_BIN_DIR "/zemhost"), {QStringLiteral("--farm-node"), folder});
    ASSERT_TRUE(node.waitForStarted(10000));
    QString out;
    // Output arrives in pieces that may split the sentence, so they are joined until it is
    // complete. The loop also ends when nothing new comes for 20 seconds or the process is gone,
    // and the check after it then fails with what was read.
    while (!out.contains(QStringLiteral("waiting for jobs")) && node.waitForReadyRead(20000))
        out += QString::fromUtf8(node.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("waiting for jobs"))) << out.toStdString();
    // On Unix this sends SIGTERM. A process killed by the signal would be reported as a crash, so
    // the normal exit and the code expected below show that the node catches it and shuts down by
    // itself.
    node.terminate();
    ASSERT_TRUE(node.waitForFinished(20000));
    EXPECT_EQ(node.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(node.exitCode(), CommandLine::kExitOk);
}

TEST(CliExit, ARenderNodeTakesEveryReadyJobButLeavesThoseThatWait) {
    const QString farm = zemhost_test::tempFolder();
    // Writes one job with a single task into the farm folder. startYear picks how it is released:
    // 0 starts it at once, a positive year sets the first of January of that year, and a negative
    // one leaves it without any start call.
    const auto job = [&](const char16_t* name, int startYear) {
        CKyFarm w;
        w.SetFarmFolder(reinterpret_cast<const char16_t*>(farm.utf16()));
        w.CreateJobFolder(name);
        CKyDoc doc;
        CKyView view(&doc);
        // An empty document at 8 x 6 pixels keeps each job small, since the node really renders
        // the ready ones.
        view.SetResolution(8, 6);
        w.WriteModelFile(u"0.ZemModel", &doc, &view);
        // The task reads the model by the name it was written under just above, so both names must
        // stay the same.
        w.OpenTask(0);
        w.TaskReadDataFile(u"0.ZemModel");
        w.TaskRender(1);
        w.CloseTask();
        w.WriteNumTasks(1);
        if (startYear == 0)
            w.StartJob();
        else if (startYear > 0)
            w.StartJob(startYear, 1, 1, 0, 0);
        EXPECT_EQ(w.Failed(), 0) << w.LastError();
    };
    job(u"First", 0);
    job(u"Second", 0);
    job(u"Manual", -1);
    job(u"Future", 2099);
    // With --once the node ends by itself after dealing with the folder, so run() can wait for it.
    const Outcome r = run({QStringLiteral("--farm-node"), farm, QStringLiteral("--once")});
    ASSERT_EQ(r.code, CommandLine::kExitOk) << r.err.toStdString();
    // Looks for a marker file in the job's folder: First and done.txt give ZemJob-First/done.txt
    // under the farm folder.
    const auto has = [&](const char* job, const char* marker) {
        return QFile::exists(farm + QStringLiteral("/ZemJob-") + QLatin1String(job) + u'/' + QLatin1String(marker));
    };
    EXPECT_TRUE(has("First", "done.txt"));
    EXPECT_TRUE(has("Second", "done.txt"));
    // The test is for taken.txt and not done.txt, because a waiting job must not even be claimed.
    EXPECT_FALSE(has("Manual", "taken.txt"));
    EXPECT_FALSE(has("Future", "taken.txt"));
    // The start time must still be there, so that the job can run when its day comes.
    EXPECT_TRUE(has("Future", "start.txt"));
}

// A box glowing with Ke 1 0.5 0 over a black diffuse renders orange, not black; the textures
// its other materials name but that cannot be found or read are listed on stderr, once each.
TEST(CliExit, AGlowingObjRendersInItsOwnColourAndMissingTexturesAreListed) {
    const QString folder = zemhost_test::tempFolder();
    const QString model = zemhost_test::writeMappedObj(
        folder, {QStringLiteral("Lamp"), QStringLiteral("Lamp"), QStringLiteral("Lamp"), QStringLiteral("Lamp"),
                 QStringLiteral("Painted"), QStringLiteral("Stone")});
    ASSERT_FALSE(model.isEmpty());
    const QString out = folder + QStringLiteral("/lamp.png");
    const Outcome r = run({QStringLiteral("--render"), model, QStringLiteral("--out"), out, QStringLiteral("--passes"),
                           QStringLiteral("2"), QStringLiteral("--width"), QStringLiteral("32"), QStringLiteral("--height"),
                           QStringLiteral("32")});
    if (r.code == CommandLine::kExitRender && r.err.contains(QStringLiteral("did not start")))
        GTEST_SKIP() << "the document model of this build renders nothing: " << r.err.toStdString();
    ASSERT_EQ(r.code, CommandLine::kExitOk) << r.err.toStdString();
    // The count has to be exactly 1: 0 would mean a silent loss, 2 a repeated report. The wording
    // also keeps a file that is absent apart from one that is there but cannot be decoded.
    EXPECT_EQ(r.err.count(QStringLiteral("missing.jpg (not found)")), 1) << r.err.toStdString();
    EXPECT_EQ(r.err.count(QStringLiteral("broken.png (cannot be read)")), 1) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("Paint.PNG"))) << "found under its lower-case name";
    const QImage image(out);
    if (const char* keep = std::getenv("ZEM_SCREENSHOT_DIR")) image.save(QString::fromLocal8Bit(keep) + QStringLiteral("/glowing-obj.png"));
    ASSERT_FALSE(image.isNull());
    // Sums over the glowing pixels. All three cover the same pixels, so comparing them orders the
    // colours as averages would, and 32 x 32 x 255 is far within an int.
    int red = 0, blue = 0, green = 0, count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The lamp's faces: bright pixels with more red than blue (the painted face is blue).
            if (qRed(p) < 128 || qRed(p) < 2 * qBlue(p)) continue;
            // Red is at least 128 and at least twice blue here: (255, 188, 0) counts, while white
            // fails, as 255 is less than 510, so a bright background does not blur the result.
            red += qRed(p);
            green += qGreen(p);
            blue += qBlue(p);
            ++count;
        }
    // With no pixel counted the sums would all be 0 and the colour checks would fail with a
    // misleading message.
    ASSERT_GT(count, 0) << "nothing glows";
    EXPECT_GT(red, green) << "orange, red before green";
    EXPECT_GT(green, blue) << "orange, green before blue";
}

TEST(CliExit, VersionNamesTheProgramAndItsLibrary) {
    const Outcome r = run({QStringLiteral("--version")});
    EXPECT_EQ(r.code, CommandLine::kExitOk);
    // Only the start is compared, which leaves the document model's own version free to change.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("zemhost " ZEM_TEST_VERSION " (document model "))) << r.out.toStdString();
}

TEST(CliExit, AnUnwritableImageIsFoundBeforeTheRender) {
    const QString folder = zemhost_test::tempFolder();
    // A folder that already has the picture's name: the path exists and its parent can be written,
    // yet no file can be made there.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("taken.png")));
    // Each case pairs an output path with the words that must explain it, so the two causes cannot
    // share one vague message.
    const struct {
        QString out;
        const char* mentions;
    } cases[] = {
        {folder + QStringLiteral("/missing/room.png"), "does not exist"},
        {folder + QStringLiteral("/taken.png"), "not a file that can be written"},
    };
    for (const auto& c : cases) {
        // The drawing is not even read: a missing one still gives the output's exit code.
        const Outcome r = run({QStringLiteral("--render"), folder + QStringLiteral("/missing.obj"), QStringLiteral("--out"), c.out});
        EXPECT_EQ(r.code, CommandLine::kExitOutput) << c.mentions;
        EXPECT_TRUE(r.err.contains(QLatin1String(c.mentions))) << r.err.toStdString();
        // The summary line is printed for a finished render, so its absence backs up that none
        // took place.
        EXPECT_FALSE(r.out.contains(QStringLiteral("passes in")));
    }
}

TEST(CliExit, RenderProgressGoesToATerminalOnly) {
    const QString folder = zemhost_test::tempFolder();
    const QStringList render{QStringLiteral("--render"), QStringLiteral(ZEM_TEST_DATA_DIR "/samples/CornellBox.zemdrawing"),
                             QStringLiteral("--out"), folder + QStringLiteral("/box.png"), QStringLiteral("--passes"),
                             QStringLiteral("2"), QStringLiteral("--width"), QStringLiteral("24"), QStringLiteral("--height"),
                             QStringLiteral("16")};
    // run() reads both streams through pipes, so neither is a terminal in this first half.
    const Outcome piped = run(render);
    if (piped.code == CommandLine::kExitRender && piped.err.contains(QStringLiteral("did not start")))
        GTEST_SKIP() << "the document model of this build renders nothing";
    ASSERT_EQ(piped.code, CommandLine::kExitOk) << piped.err.toStdString();
    EXPECT_FALSE(piped.err.contains(QStringLiteral("pass 1 of 2"))) << "no progress into a pipe";
    EXPECT_FALSE(piped.out.contains(QStringLiteral("pass 1 of 2")));
    EXPECT_TRUE(piped.out.contains(QStringLiteral("passes in")));

    // stderr on a terminal (util-linux's script), stdout into a file.
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty()) GTEST_SKIP() << "script is not installed";
    // script takes one command line for a shell, not a list. Single quotes keep paths with spaces
    // whole, but a path that holds a single quote itself would break the command.
    QString command = QStringLiteral("'" ZEM_TEST_BIN_DIR "/zemhost'");
    for (const QString& a : render) command += QStringLiteral(" '") + a + QLatin1Char('\'');
    // The shell redirects only stdout, so stderr stays on the pseudo-terminal that script
    // provides.
    command += QStringLiteral(" > '") + folder + QStringLiteral("/stdout.txt'");
    QProcess terminal;
    // -q drops script's own start and end lines, -e passes on the command's exit code, which the
    // check on 0 relies on, and -c names the command. The recording goes to /dev/null, as script
    // also copies the terminal's output to its stdout, where it is read below.
    terminal.start(QStringLiteral("script"), {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
    ASSERT_TRUE(terminal.waitForFinished(60000));
    EXPECT_EQ(terminal.exitCode(), 0);
    const QString shown = QString::fromUtf8(terminal.readAllStandardOutput());
    EXPECT_TRUE(shown.contains(QStringLiteral("pass 2 of 2"))) << shown.toStdString();
    QFile out(folder + QStringLiteral("/stdout.txt"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(out.readAll());
    // Progress on the terminal must not leak into the redirected results, which another program
    // may read.
    EXPECT_FALSE(written.contains(QStringLiteral("pass 1 of 2"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("passes in"))) << written.toStdString();
}

// The model reader's warnings reach the program's log under zem.import, from the reading process;
// QT_LOGGING_RULES decides whether they are shown.
TEST(CliExit, TheModelReadersWarningsFollowTheLoggingRules) {
    QFile model(zemhost_test::tempFolder() + QStringLiteral("/cut.stl"));
    ASSERT_TRUE(model.open(QIODevice::WriteOnly));
    // The facet is complete but the closing endsolid is missing, so the reader meets the end of
    // the file too early and has something to warn about.
    model.write("solid cut\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n");
    model.close();
    // The log category, the file name without its folder and the reader's message, as one line.
    const QString warning = QStringLiteral("zem.import: cut.stl: STL: unexpected EOF");
    // No rules show the warning and a rule for the category hides it. In the third case both rules
    // match zem.import, and Qt lets the later one win, so it is shown again.
    const struct {
        const char* rules;
        bool shown;
    } cases[] = {{nullptr, true}, {"zem.import.warning=false", false}, {"zem.*.warning=false\nzem.import.warning=true", true}};
    for (const auto& c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removed in each round, so that rules set in the tester's own shell cannot decide the
        // case that has none.
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        if (c.rules) environment.insert(QStringLiteral("QT_LOGGING_RULES"), QString::fromLatin1(c.rules));
        const QString out = model.fileName() + QStringLiteral(".png");
        const Outcome r = run({QStringLiteral("--render"), model.fileName(), QStringLiteral("--out"), out, QStringLiteral("--passes"),
                               QStringLiteral("1"), QStringLiteral("--width"), QStringLiteral("16"), QStringLiteral("--height"),
                               QStringLiteral("16")},
                              environment);
        const char* rules = c.rules ? c.rules : "(none)";
        // Comparing with the flag checks both directions: the warning must appear when allowed and
        // be absent when switched off. The exit code is left out, since only the log matters here.
        EXPECT_EQ(r.err.contains(warning), c.shown) << rules << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("zem-log"))) << "the reader's own lines stay between the processes";
    }
}
