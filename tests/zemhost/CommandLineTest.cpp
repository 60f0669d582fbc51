// Parsing the host's command line.
#include "CommandLine.h"

#include <gtest/gtest.h>

namespace {

// Splits one literal at spaces and drops the empty pieces, so parse("") hands over an empty list
// and a doubled space adds no empty argument. There is no quoting: a path with a space in it would
// arrive as two arguments, so the lines in these tests use paths without spaces.
CommandLine parse(const char* line) { return CommandLine::parse(QString::fromLatin1(line).split(' ', Qt::SkipEmptyParts)); }

}  // namespace

TEST(CommandLine, OpensAFileOrNothing) {
    // An empty line is valid and gives the same action as a line that names a drawing; it is not
    // an error and does not turn into help.
    EXPECT_EQ(parse("").action, CommandLine::Action::Open);
    const CommandLine c = parse("room.zemdrawing");
    EXPECT_EQ(c.action, CommandLine::Action::Open);
    EXPECT_EQ(c.input, QStringLiteral("room.zemdrawing"));
    EXPECT_EQ(parse("--help").action, CommandLine::Action::Help);
    // Help wins even after a file name, and -h is accepted as its short form.
    EXPECT_EQ(parse("a.obj -h").action, CommandLine::Action::Help);
}

// The numbers all differ (4 passes, 64 by 48 pixels, 2 threads), so a value stored in the wrong
// field shows up as a failed comparison.
TEST(CommandLine, RenderWithEveryOption) {
    const CommandLine c = parse("--render room.zemdrawing --out a.png --passes 4 --width 64 --height 48 --threads 2 "
                                "--engine path --eye 1,2,3 --target 0,0,1.5 --fov 40 --denoise");
    // A fatal check: if the line is refused, the test stops here with the parser's own message,
    // before the optional eye, target and angle are dereferenced below.
    ASSERT_EQ(c.action, CommandLine::Action::Render) << c.error.toStdString();
    EXPECT_EQ(c.input, QStringLiteral("room.zemdrawing"));
    EXPECT_EQ(c.output, QStringLiteral("a.png"));
    EXPECT_EQ(c.passes, 4);
    EXPECT_EQ(c.width, 64);
    EXPECT_EQ(c.height, 48);
    EXPECT_EQ(c.threads, 2);
    EXPECT_EQ(c.engine, QStringLiteral("path"));
    EXPECT_EQ(*c.eye, (Vec3{1, 2, 3}));
    EXPECT_EQ(*c.target, (Vec3{0, 0, 1.5f}));
    EXPECT_FLOAT_EQ(*c.fovDeg, 40.0f);
    EXPECT_TRUE(c.denoise);
    // The same kind of line without the option, to show that denoising has to be asked for.
    EXPECT_FALSE(parse("--render room.zemdrawing --out a.png").denoise);
}

// Each row must end in the Error action with a message that contains the given fragment, so the
// rest of the wording can change freely. The rows cover missing values, values out of range,
// options that need a partner (--width 10 without --height) and modes that exclude each other. An
// eye equal to its target is refused too, since the two points then give no viewing direction.
TEST(CommandLine, RefusesWhatIsWrong) {
    // Whether an option is allowed depends on the mode. --threads is refused with a plain file and
    // with --farm-status, yet other tests here accept it with --render, --farm-node and
    // --farm-task. A new mode or option therefore needs rows for its forbidden combinations.
    const struct {
        const char* line;
        const char* mentions;
    } cases[] = {
        {"--render", "--render"},
        {"--render a.obj", "--out"},
        {"--render a.obj --out a.bmp", "--out must end"},
        {"--render a.obj --out a.png --passes 0", "--passes"},
        {"--render a.obj --out a.png --passes x", "--passes"},
        {"--render a.obj --out a.png --width 10", "go together"},
        {"--render a.obj --out a.png --width 0 --height 10", "--width"},
        {"--render a.obj --out a.png --eye 1,2,3", "go together"},
        {"--render a.obj --out a.png --eye 1,2 --target 0,0,0", "--eye"},
        {"--render a.obj --out a.png --eye 1,1,1 --target 1,1,1", "different"},
        {"--render a.obj --out a.png --fov 180", "--fov"},
        {"--render a.obj --out a.png --threads -1", "--threads"},
        {"a.obj --out a.png", "only goes with --render"},
        {"a.obj b.obj", "only one"},
        {"--render a.obj b.obj --out a.png", "only one"},
        {"--frobnicate", "unknown option"},
        {"--farm-node", "--farm-node needs"},
        {"--farm-node /farm --render a.obj --out a.png", "do not go together"},
        {"--farm-node /farm a.obj", "takes no drawing"},
        {"--farm-node /farm --passes 4", "only goes with --render"},
        {"--farm-node /a --farm-node /b", "only one farm folder"},
        {"--once", "only goes with --farm-node"},
        {"--render a.obj --out a.png --once", "only goes with --farm-node"},
        {"a.obj --threads 2", "only goes with --render"},
        {"--farm-node /farm --lease 1", "--lease needs"},
        {"--lease 30", "only goes with --farm-node"},
        {"--farm-task /farm/ZemJob-A", "task number"},
        {"--farm-task /farm/ZemJob-A -1", "task number"},
        {"--farm-task /farm/ZemJob-A 1 --once", "only go with --farm-node"},
        {"--farm-status", "--farm-status needs"},
        {"--farm-status /farm --threads 2", "does not go with --farm-status"},
        {"--farm-submit pbs /farm/ZemJob-A", "(slurm)"},
        {"--farm-submit slurm", "needs the job folder"},
        {"--farm-status /farm --farm-task /farm/ZemJob-A 0", "only one of"},
        {"--farm-node /farm --farm-status /farm", "do not go with --farm-node"},
        {"a.obj --denoise", "only goes with --render"},
        {"--farm-node /farm --denoise", "only goes with --render"},
    };
    // The checks in this loop are not fatal, so one wrong row does not hide the rows after it; the
    // streamed line tells which one failed.
    for (const auto& c : cases) {
        const CommandLine r = parse(c.line);
        EXPECT_EQ(r.action, CommandLine::Action::Error) << c.line;
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.mentions))) << c.line << ": " << r.error.toStdString();
    }
}

TEST(CommandLine, ARenderNodeOfAFarmFolder) {
    const CommandLine c = parse("--farm-node /srv/farm --once --threads 3");
    ASSERT_EQ(c.action, CommandLine::Action::FarmNode) << c.error.toStdString();
    EXPECT_EQ(c.farmFolder, QStringLiteral("/srv/farm"));
    EXPECT_TRUE(c.once);
    EXPECT_EQ(c.threads, 3);
    const CommandLine watching = parse("--farm-node /srv/farm");
    EXPECT_EQ(watching.action, CommandLine::Action::FarmNode);
    EXPECT_FALSE(watching.once);
    // A thread count that was not given stays empty, so later code can tell it apart from a number
    // the user chose.
    EXPECT_FALSE(watching.threads.has_value());
    EXPECT_TRUE(CommandLine::helpText().contains(QStringLiteral("--farm-node")));
}

// Each row also states what the fields its action does not use must hold: an empty folder, or -1
// as the task number. As -1 is refused when typed as a task number, it cannot be mistaken for a
// real task.
TEST(CommandLine, TheFarmsOneShotActions) {
    const struct {
        const char* line;
        CommandLine::Action action;
        const char* job;
        int task;
        const char* farm;
    } cases[] = {
        {"--farm-task /srv/farm/ZemJob-A 12 --threads 2", CommandLine::Action::FarmTask, "/srv/farm/ZemJob-A", 12, ""},
        {"--farm-status /srv/farm", CommandLine::Action::FarmStatus, "", -1, "/srv/farm"},
        {"--farm-submit slurm /srv/farm/ZemJob-A", CommandLine::Action::FarmSubmit, "/srv/farm/ZemJob-A", -1, ""},
    };
    for (const auto& c : cases) {
        const CommandLine r = parse(c.line);
        // Fatal inside the loop: the first row with a wrong action ends the whole test.
        ASSERT_EQ(r.action, c.action) << c.line << ": " << r.error.toStdString();
        EXPECT_EQ(r.jobFolder, QString::fromLatin1(c.job)) << c.line;
        EXPECT_EQ(r.taskNumber, c.task) << c.line;
        EXPECT_EQ(r.farmFolder, QString::fromLatin1(c.farm)) << c.line;
    }
    // 30 seconds is accepted, while the table of refusals turns down a lease of 1.
    EXPECT_EQ(parse("--farm-node /srv/farm --lease 30").leaseSeconds, 30);
    for (const char* option : {"--farm-task", "--farm-status", "--farm-submit slurm", "--lease"})
        EXPECT_TRUE(CommandLine::helpText().contains(QLatin1String(option))) << option;
}

TEST(CommandLine, VersionAndValuesJoinedByAnEqualsSign) {
    EXPECT_EQ(parse("--version").action, CommandLine::Action::Version);
    // Help outranks the version even when it comes second, so the result does not depend on which
    // of the two was typed first.
    EXPECT_EQ(parse("--version --help").action, CommandLine::Action::Help);
    // The value starts after the equals sign and may hold commas: --eye=1,2,3 gives the same three
    // coordinates as --eye 1,2,3 does.
    const CommandLine c = parse("--render=room.obj --out=a.exr --passes=3 --eye=1,2,3 --target=0,0,0");
    ASSERT_EQ(c.action, CommandLine::Action::Render) << c.error.toStdString();
    EXPECT_EQ(c.input, QStringLiteral("room.obj"));
    EXPECT_EQ(c.output, QStringLiteral("a.exr"));
    EXPECT_EQ(c.passes, 3);
    EXPECT_EQ(*c.eye, (Vec3{1, 2, 3}));
    // A file after the options still opens; one before --render is one file too many.
    EXPECT_EQ(parse("--render a.obj --out a.png --passes 2").input, QStringLiteral("a.obj"));
    EXPECT_EQ(parse("b.obj --render a.obj --out a.png").action, CommandLine::Action::Error);
    EXPECT_TRUE(CommandLine::helpText().contains(QStringLiteral("--version")));
}
