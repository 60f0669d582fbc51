// Parsing the host's command line.
#include "CommandLine.h"

#include <gtest/gtest.h>

namespace {

CommandLine parse(const char* line) { return CommandLine::parse(QString::fromLatin1(line).split(' ', Qt::SkipEmptyParts)); }

}  // namespace

TEST(CommandLine, OpensAFileOrNothing) {
    EXPECT_EQ(parse("").action, CommandLine::Action::Open);
    const CommandLine c = parse("room.zemdrawing");
    EXPECT_EQ(c.action, CommandLine::Action::Open);
    EXPECT_EQ(c.input, QStringLiteral("room.zemdrawing"));
    EXPECT_EQ(parse("--help").action, CommandLine::Action::Help);
    EXPECT_EQ(parse("a.obj -h").action, CommandLine::Action::Help);
}

TEST(CommandLine, RenderWithEveryOption) {
    const CommandLine c = parse("--render room.zemdrawing --out a.png --passes 4 --width 64 --height 48 --threads 2 "
                                "--engine path --eye 1,2,3 --target 0,0,1.5 --fov 40 --denoise");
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
    EXPECT_FALSE(parse("--render room.zemdrawing --out a.png").denoise);
}

TEST(CommandLine, RefusesWhatIsWrong) {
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
        {"a.obj --denoise", "only goes with --render"},
        {"--farm-node /farm --denoise", "only goes with --render"},
    };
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
    EXPECT_FALSE(watching.threads.has_value());
    EXPECT_TRUE(CommandLine::helpText().contains(QStringLiteral("--farm-node")));
}
