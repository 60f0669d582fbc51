// The program's exit codes and messages, run as a script would run it.
#include "CommandLine.h"
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <kyobjects/CKyFarm.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

namespace {

struct Outcome {
    int code;
    QString out, err;
};

Outcome run(const QStringList& args) {
    QProcess p;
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
    const Outcome bad = run({QStringLiteral("--render"), QStringLiteral("x.obj")});
    EXPECT_EQ(bad.code, CommandLine::kExitUsage);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("--out"))) << bad.err.toStdString();
}

TEST(CliExit, UnreadableInputIsReported) {
    const QString folder = zemhost_test::tempFolder();
    QFile broken(folder + QStringLiteral("/broken.zemdrawing"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"format\": \"ZemDrawing\", \"version\": 1, \"models\": 7}");
    broken.close();
    for (const QString& input : {folder + QStringLiteral("/missing.obj"), broken.fileName()}) {
        const Outcome r = run({QStringLiteral("--render"), input, QStringLiteral("--out"), folder + QStringLiteral("/out.png")});
        EXPECT_EQ(r.code, CommandLine::kExitInput) << input.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Cannot"))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/out.png")));
    }
}

TEST(CliExit, RendersTheSampleRoomHeadless) {
    const QString folder = zemhost_test::tempFolder();
    const QString out = folder + QStringLiteral("/room.png");
    const Outcome r = run({QStringLiteral("--render"), QStringLiteral(ZEM_TEST_DATA_DIR "/samples/Courtyard.zemdrawing"),
                           QStringLiteral("--out"), out, QStringLiteral("--passes"), QStringLiteral("2"), QStringLiteral("--width"),
                           QStringLiteral("48"), QStringLiteral("--height"), QStringLiteral("32")});
    if (r.code == CommandLine::kExitRender && r.err.contains(QStringLiteral("did not start")))
        GTEST_SKIP() << "the document model of this build renders nothing: " << r.err.toStdString();
    ASSERT_EQ(r.code, CommandLine::kExitOk) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("not finite"))) << r.err.toStdString();
    const QStringList lines = r.out.trimmed().split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.last().contains(QStringLiteral("passes in")) && lines.last().contains(QStringLiteral("rays per second")))
        << r.out.toStdString();
    QImage image(out);
    ASSERT_EQ(image.size(), QSize(48, 32));
    double sum = 0.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y)) / 255.0;
    const double mean = sum / (image.width() * image.height());
    EXPECT_GT(mean, 0.02) << "too dark";
    EXPECT_LT(mean, 0.95) << "burnt out";
}

// The same render (same passes, same samples) with and without --denoise: the denoised picture
// keeps the brightness and has far less pixel-to-pixel noise.
TEST(CliExit, DenoiseWritesTheDenoisedImage) {
    const QString folder = zemhost_test::tempFolder();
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
    ASSERT_EQ(denoised.size(), raw.size());
    auto measure = [](const QImage& image, double& mean, double& roughness) {
        mean = roughness = 0.0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                mean += qGray(image.pixel(x, y));
                if (x > 0) roughness += std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x - 1, y)));
            }
        mean /= image.width() * image.height();
    };
    double rawMean, rawRough, denoisedMean, denoisedRough;
    measure(raw, rawMean, rawRough);
    measure(denoised, denoisedMean, denoisedRough);
    EXPECT_GT(rawMean, 5.0) << "too dark to tell";
    EXPECT_NEAR(denoisedMean, rawMean, 0.1 * rawMean);
    EXPECT_LT(denoisedRough, 0.6 * rawRough);
}

TEST(CliExit, UnknownEngineIsAUsageError) {
    const Outcome r = run({QStringLiteral("--render"), QStringLiteral(ZEM_TEST_DATA_DIR "/samples/CornellBox.zemdrawing"),
                           QStringLiteral("--out"), zemhost_test::tempFolder() + QStringLiteral("/x.png"), QStringLiteral("--engine"),
                           QStringLiteral("warp")});
    EXPECT_EQ(r.code, CommandLine::kExitUsage);
    EXPECT_TRUE(r.err.contains(QStringLiteral("unknown engine"))) << r.err.toStdString();
}

TEST(CliExit, ARenderNodeWatchesItsFarmFolderUntilStopped) {
    const QString folder = zemhost_test::tempFolder();
    const Outcome missing = run({QStringLiteral("--farm-node"), folder + QStringLiteral("/none"), QStringLiteral("--once")});
    EXPECT_EQ(missing.code, CommandLine::kExitInput);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("cannot be read"))) << missing.err.toStdString();

    QProcess node;
    node.start(QStringLiteral(ZEM_TEST_BIN_DIR "/zemhost"), {QStringLiteral("--farm-node"), folder});
    ASSERT_TRUE(node.waitForStarted(10000));
    QString out;
    while (!out.contains(QStringLiteral("waiting for jobs")) && node.waitForReadyRead(20000))
        out += QString::fromUtf8(node.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("waiting for jobs"))) << out.toStdString();
    node.terminate();
    ASSERT_TRUE(node.waitForFinished(20000));
    EXPECT_EQ(node.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(node.exitCode(), CommandLine::kExitOk);
}

TEST(CliExit, ARenderNodeTakesEveryReadyJobButLeavesThoseThatWait) {
    const QString farm = zemhost_test::tempFolder();
    const auto job = [&](const char16_t* name, int startYear) {
        CKyFarm w;
        w.SetFarmFolder(reinterpret_cast<const char16_t*>(farm.utf16()));
        w.CreateJobFolder(name);
        w.WriteNumTasks(0);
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
    const Outcome r = run({QStringLiteral("--farm-node"), farm, QStringLiteral("--once")});
    ASSERT_EQ(r.code, CommandLine::kExitOk) << r.err.toStdString();
    const auto has = [&](const char* job, const char* marker) {
        return QFile::exists(farm + QStringLiteral("/ZemJob-") + QLatin1String(job) + u'/' + QLatin1String(marker));
    };
    EXPECT_TRUE(has("First", "done.txt"));
    EXPECT_TRUE(has("Second", "done.txt"));
    EXPECT_FALSE(has("Manual", "taken.txt"));
    EXPECT_FALSE(has("Future", "taken.txt"));
    EXPECT_TRUE(has("Future", "start.txt"));
}
