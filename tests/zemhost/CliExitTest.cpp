// The program's exit codes and messages, run as a script would run it.
#include "CommandLine.h"
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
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
