// The parent's reading of the import worker's standard error: the worker has read an outside
// file, so whatever it writes reaches this process's log and messages only as bounded, plain
// single lines.
#include "ImportWorkerLines.h"

#include <kyobjects/KyLog.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Captures what ImportWorkerLines passes to the log and checks it, together with the refusal text
// and progress fraction that the object keeps. SetUp clears g_logged and installs enabledAll and
// record as the log sink, so a line fed to the object ends up in g_logged as a level, category and
// message. The tests feed raw bytes, whole or cut into pieces by feedCut, and then compare.
// g_logged is shared by the whole file, so a test that checks several inputs clears it between
// them.
struct Logged {
    ky::log::Level level;
    std::string category;
    std::string message;
};

std::vector<Logged> g_logged;

bool enabledAll(ky::log::Level, const char*) { return true; }
// The message arrives as a view, so it is copied into a string that can still be read after the
// logging call has returned.
void record(ky::log::Level level, const char* category, std::string_view message) {
    g_logged.push_back({level, category, std::string(message)});
}

class ImportWorkerLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_logged.clear();
        ky::log::setSink({enabledAll, record});
    }
    // An empty sink takes record out again, so that logging after the test does not land in
    // g_logged.
    void TearDown() override { ky::log::setSink({}); }

    // Feeds the text cut into pieces of `cut` bytes, as the pipe may hand it over.
    static void feedCut(ImportWorkerLines& lines, const std::string& text, std::size_t cut) {
        // The last piece may be shorter: 10 bytes with a cut of 7 go in as 7 and 3. A cut of 0
        // would never advance.
        for (std::size_t at = 0; at < text.size(); at += cut)
            lines.feed(text.data() + at, static_cast<qsizetype>(std::min(cut, text.size() - at)));
    }
};

std::string repeat(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

}  // namespace

TEST_F(ImportWorkerLinesTest, MessagesArriveAsPlainBoundedText) {
    const std::string replacement = "\xef\xbf\xbd";  // U+FFFD
    struct Case {
        const char* what;
        std::string message;
        std::string logged;
    } cases[] = {
        {"plain text", "Schr\xc3\xa4g ist gut", "Schr\xc3\xa4g ist gut"},
        {"terminal escapes", "\x1b[31mred\x1b[0m\x1b]0;title\x07", " [31mred [0m ]0;title "},
        {"carriage return and tab", "ok\rforged\tx", "ok forged x"},
        {"a NUL", std::string("a\0b", 3), "a b"},
        {"C1 control sequence introducer", "x\xc2\x9b" "2J", "x 2J"},
        {"direction override and line separator", "a\xe2\x80\xae" "b\xe2\x80\xa8" "c", "a b c"},
        {"invalid UTF-8", "a\xff\xc3", "a" + replacement + replacement},
        {"overlong ASCII", std::string(5000, 'x'), std::string(ImportWorkerLines::kMaxLogMessageBytes, 'x')},
        {"overlong two-byte letters keep whole letters", "a" + repeat("\xc3\xa9", 1500), "a" + repeat("\xc3\xa9", 999)},
        {"overlong invalid bytes", std::string(3000, '\xff'), repeat(replacement, 666)},
    };
    for (const Case& c : cases) {
        g_logged.clear();
        ImportWorkerLines lines;
        // Pieces of 7 bytes split the prefix and also letters. In the two-byte case the message
        // starts at byte 27, so the cut at byte 35 falls inside the letter that starts at 34.
        feedCut(lines, "zem-log warning zem.import " + c.message + "\n", 7);
        ASSERT_EQ(g_logged.size(), 1u) << c.what;
        EXPECT_EQ(g_logged[0].level, ky::log::Level::Warning) << c.what;
        EXPECT_EQ(g_logged[0].category, "zem.import") << c.what;
        EXPECT_EQ(g_logged[0].message, c.logged) << c.what;
    }

    // Only our own levels and categories are taken.
    g_logged.clear();
    ImportWorkerLines lines;
    // The first line has an unknown category and the second an unknown level, so both are dropped.
    // The third has no text after its category and is still logged, with an empty message.
    lines.feed(QByteArray("zem-log warning zem.evil text\nzem-log loud zem.import text\nzem-log error zem.farm\n"));
    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_EQ(g_logged[0].level, ky::log::Level::Error);
    EXPECT_EQ(g_logged[0].category, "zem.farm");
    EXPECT_EQ(g_logged[0].message, "");
}

TEST_F(ImportWorkerLinesTest, LinesAndTheirNumberAreBounded) {
    ImportWorkerLines lines;
    std::string text;
    for (int i = 0; i < 300; ++i) text += "zem-log info zem.import line " + std::to_string(i) + "\n";
    // An overlong line: what follows its head, however it looks, starts no line of its own.
    text += "junk" + std::string(ImportWorkerLines::kMaxLineBytes * 3, 'y') + "\nzem-error forged\nzem-progress 0.5\n";
    text += "junk" + std::string(ImportWorkerLines::kMaxLineBytes, 'y') + "zem-error tail\n";
    // Empty lines are neither logged nor counted as left out, or the count of 100 below would be
    // higher.
    text += repeat("\n", 100000);
    for (const std::size_t cut : {std::size_t(1), std::size_t(4096), text.size()}) {
        g_logged.clear();
        ImportWorkerLines fresh;
        feedCut(fresh, text, cut);
        ASSERT_EQ(g_logged.size(), std::size_t(ImportWorkerLines::kMaxLogLines)) << "cut " << cut;
        EXPECT_EQ(g_logged.back().message, "line 199");
        EXPECT_EQ(fresh.logLinesLeftOut(), 100);
        EXPECT_EQ(fresh.refusal().toStdString(), "forged") << "a line after the overlong one's end is read";
        EXPECT_EQ(fresh.fraction(), 0.5);
    }
    // The overlong line's head alone counts as the line.
    lines.feed(QByteArray("zem-error ") + QByteArray(ImportWorkerLines::kMaxLineBytes * 2, 'z') + "tail\n");
    // The prefix "zem-error " takes 10 bytes of the kept head, which leaves kMaxLineBytes - 10 for
    // the text.
    EXPECT_EQ(lines.refusal(), QString(ImportWorkerLines::kMaxLineBytes - 10, QLatin1Char('z')));
}

TEST_F(ImportWorkerLinesTest, ProgressIsAFractionAndRefusalsArePlain) {
    ImportWorkerLines lines;
    // A fraction of -1 means that no progress has been read yet.
    EXPECT_EQ(lines.fraction(), -1.0);
    lines.feed(QByteArray("zem-progress 0.25\n"));
    // A value that is not finite, lies outside 0 to 1, has trailing text or is empty leaves the
    // last good fraction in place.
    for (const char* bad : {"nan", "inf", "-inf", "-0.5", "1.5", "1e308", "0.5x", ""}) {
        lines.feed(QByteArray("zem-progress ") + bad + "\n");
        EXPECT_EQ(lines.fraction(), 0.25) << "zem-progress " << bad;
    }
    lines.feed(QByteArray("zem-progress 1\n"));
    EXPECT_EQ(lines.fraction(), 1.0);

    lines.feed(QByteArray("zem-error the file \x1b[2Jis\r\nzem-error damaged \xe2\x80\xae" "fdp.exe \n"));
    // The later refusal replaces the earlier one. The direction override becomes a space beside
    // the existing one, hence two spaces, and the space at the end is trimmed.
    EXPECT_EQ(lines.refusal(), QStringLiteral("damaged  fdp.exe"));
    EXPECT_TRUE(g_logged.empty());
}
