// SettingsStore writes and reads the same INI file that QSettings(IniFormat) uses.
#include "kyobjects/SettingsStore.h"

#include "support/TestEnvironment.h"

#include <QSettings>
#include <QString>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// QSettings can be neither copied nor moved. Returning it works only because the object is built
// directly in the caller, so it has to stay a single return expression.
QSettings qtSettings(const SettingsStore& store)
{
    return QSettings(QString::fromStdString(store.filePath().string()), QSettings::IniFormat);
}

// Passes the length along because a string view need not end in a zero.
QString q(std::u16string_view s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

// Without an argument the store uses its default key path. The file check needs a test environment
// that points XDG_CONFIG_HOME at the config folder below testRoot().
TEST(SettingsStore, ProductKeyMapsToOrganisationAndApplication)
{
    SettingsStore store;
    ASSERT_TRUE(store.isValid());
    EXPECT_EQ(store.organisation(), "Caldmoor");
    EXPECT_EQ(store.application(), "Solvane Zem");
    EXPECT_EQ(store.filePath(), zem::test::testRoot() / "config" / "Caldmoor" / "Solvane Zem.ini")
        << "XDG_CONFIG_HOME is " << std::getenv("XDG_CONFIG_HOME");
}

// The first two parts of a path are matched without regard to case, the next two become
// organisation and application, and the rest is joined with slashes as the group: A, B, C, D gives
// A, B and C/D.
TEST(SettingsStore, KeyPathForms)
{
    struct Case {
        std::u16string path;
        bool valid;
        std::string org, app, group;
    };
    // The refused forms are a path with one name too few, another root key, an empty path and a
    // name of two dots, which as a folder name would lead out of the config folder.
    const Case cases[] = {
        {u"HKEY_CURRENT_USER\\Software\\Caldmoor\\Solvane Zem", true, "Caldmoor", "Solvane Zem", ""},
        {u"hkey_current_user\\SOFTWARE\\A\\B\\C\\D", true, "A", "B", "C/D"},
        {u"HKEY_CURRENT_USER\\Software\\OnlyOrg", false, "", "", ""},
        {u"HKEY_LOCAL_MACHINE\\Software\\A\\B", false, "", "", ""},
        {u"", false, "", "", ""},
        {u"HKEY_CURRENT_USER\\Software\\..\\B", false, "", "", ""},
    };
    for (const auto& c : cases) {
        SettingsStore store(c.path);
        EXPECT_EQ(store.isValid(), c.valid) << store.organisation();
        if (c.valid) {
            EXPECT_EQ(store.organisation(), c.org);
            EXPECT_EQ(store.application(), c.app);
            EXPECT_EQ(store.group(), c.group);
        }
    }
    // An invalid store can still be called: writing returns false and reading returns no value,
    // which differs from a stored 0.
    SettingsStore invalid(u"nonsense");
    EXPECT_FALSE(invalid.writeInt(u"Embed", 1));
    EXPECT_FALSE(invalid.readInt(u"Embed"));
}

TEST(SettingsStore, StringsWrittenHereReadByQSettings)
{
    SettingsStore store;
    // Most of these hold something with a meaning in the INI format: separators, quotes,
    // backslashes, line breaks, outer spaces that would be trimmed, or a leading @, which
    // QSettings uses to mark its own types.
    const std::u16string values[] = {u"/a/b;/c d;",      u"plain",           u"",
                                     u"comma, and = sign", u" leading and trailing ", u"quote \" and \\ backslash",
                                     u"@at start",       u"tab\tnew\nline",  u"Ümlaut \u6f22\u5b57 \U0001F600"};
    int i = 0;
    for (const auto& v : values) {
        // Gives each value its own name, ValueA to ValueI, so all nine stay in the file together.
        const std::u16string name = u"Value" + std::u16string(1, char16_t(u'A' + i++));
        ASSERT_TRUE(store.writeString(name, v));
        EXPECT_EQ(qtSettings(store).value(q(name)).toString(), q(v)) << q(v).toStdString();
        EXPECT_EQ(store.readString(name), v);
    }
    ASSERT_TRUE(store.writeInt(u"Embed", 0));
    ASSERT_TRUE(store.writeInt(u"LCID", -1031));
    auto qs = qtSettings(store);
    EXPECT_EQ(qs.value("Embed").toInt(), 0);
    EXPECT_EQ(qs.value("LCID").toInt(), -1031);
    // Read once more after all the other writes, which must not have disturbed the first entry.
    EXPECT_EQ(qs.value("ValueA").toString(), "/a/b;/c d;");
}

TEST(SettingsStore, ValuesWrittenByQSettingsReadHere)
{
    SettingsStore store;
    {
        auto qs = qtSettings(store);
        qs.setValue("Search", "/tex/one;/tex two;");
        qs.setValue("Embed", 0);
        qs.setValue("LCID", 1036);
        qs.setValue("Farm", QString::fromUtf8("/farm/\xC3\xA9t\xC3\xA9, \"x\""));
        qs.setValue("Sub/Inner", "deep");
        // Writes the values to disk; the store reads the file and cannot see what QSettings still
        // holds in memory.
        qs.sync();
        ASSERT_EQ(qs.status(), QSettings::NoError);
    }
    EXPECT_EQ(store.readString(u"Search"), u"/tex/one;/tex two;");
    EXPECT_EQ(store.readInt(u"Embed"), 0);
    EXPECT_EQ(store.readInt(u"LCID"), 1036);
    EXPECT_EQ(store.readString(u"Farm"), u"/farm/\u00e9t\u00e9, \"x\"");
    // QSettings treats the slash in Sub/Inner as a group. The store reaches the same entry through
    // a longer key path, whose last part becomes the group.
    EXPECT_EQ(SettingsStore(u"HKEY_CURRENT_USER\\Software\\Caldmoor\\Solvane Zem\\Sub").readString(u"Inner"), u"deep");
    EXPECT_FALSE(store.readString(u"Missing"));
}

TEST(SettingsStore, WritingKeepsOtherValuesAndRemoves)
{
    SettingsStore store;
    {
        auto qs = qtSettings(store);
        qs.setValue("Keep", "kept");
        // Belongs to another section, which the store has to carry over when it changes top-level
        // values.
        qs.setValue("Group/Other", 5);
        qs.sync();
    }
    ASSERT_TRUE(store.writeString(u"Search", u"/x;"));
    ASSERT_TRUE(store.remove(u"Keep") );
    auto qs = qtSettings(store);
    EXPECT_FALSE(qs.contains("Keep"));
    EXPECT_EQ(qs.value("Group/Other").toInt(), 5);
    EXPECT_EQ(qs.value("Search").toString(), "/x;");
    // Removing a name that does not exist counts as success, since the wanted state is already
    // there.
    EXPECT_TRUE(store.remove(u"NeverThere"));
}

// Text that is not a number, or one too large for an int such as 99999999999, reads as no value
// and not as 0 or a wrapped number. Spaces around the digits are accepted.
TEST(SettingsStore, NumbersOfAnotherKindAreNotNumbers)
{
    SettingsStore store;
    ASSERT_TRUE(store.writeString(u"Embed", u"yes"));
    EXPECT_FALSE(store.readInt(u"Embed"));
    ASSERT_TRUE(store.writeString(u"Embed", u"99999999999"));
    EXPECT_FALSE(store.readInt(u"Embed"));
    ASSERT_TRUE(store.writeString(u"Embed", u" 7 "));
    EXPECT_EQ(store.readInt(u"Embed"), 7);
}

TEST(SettingsStore, BadNamesAndBrokenFilesAreRefused)
{
    SettingsStore store;
    EXPECT_FALSE(store.writeInt(u"", 1));
    // In QSettings keys a slash separates group and name, so it cannot be part of a value name.
    EXPECT_FALSE(store.writeInt(u"a/b", 1));
    // Both writes above were refused and a file stream does not create folders, so the folder is
    // made here.
    std::filesystem::create_directories(store.filePath().parent_path());
    {
        std::ofstream out(store.filePath(), std::ios::binary);
        // Mixes text outside any section, an entry without a name, a section header without its
        // closing bracket and bytes that are not UTF-8 around one good entry.
        out << "garbage without sections\n=novalue\n[General\nEmbed=3\n\x01\x02\xff";
    }
    EXPECT_EQ(store.readInt(u"Embed"), 3);  // a broken line does not hide the good ones
    ASSERT_TRUE(store.writeInt(u"Embed", 4));
    EXPECT_EQ(store.readInt(u"Embed"), 4);
}

TEST(SettingsStore, AValueAfterALastLineEndingInABackslashIsKept)
{
    // The file's last line ends in a backslash (with and without a line end after it); the
    // value written next must not become part of that line.
    const struct {
        const char* file;
        const char16_t* search; // what "Search" reads before and after the write
    } cases[] = {{"[General]\nSearch=/a\\", u"/a"}, {"[General]\nSearch=/a\\\n", u"/a"},
        {"[General]\nSearch=/a\\\\", u"/a\\"}, {"Search=x\\\r\n", u"x"}};
    for (const auto& c : cases) {
        SettingsStore store;
        std::filesystem::create_directories(store.filePath().parent_path());
        {
            std::ofstream out(store.filePath(), std::ios::binary | std::ios::trunc);
            out << c.file;
        }
        EXPECT_EQ(store.readString(u"Search"), std::u16string(c.search)) << c.file;
        // Simply appended to the first case, the new entry would give Search=/a\Embed=1, one entry
        // where two are needed.
        ASSERT_TRUE(store.writeInt(u"Embed", 1)) << c.file;
        EXPECT_EQ(store.readInt(u"Embed"), 1) << c.file;
        EXPECT_EQ(store.readString(u"Search"), std::u16string(c.search)) << c.file;
        EXPECT_EQ(qtSettings(store).value("Embed").toInt(), 1) << c.file;
    }
}

TEST(SettingsStore, FallsBackToDotConfigWithoutXdg)
{
    // Copied into a string because the pointer from getenv may not outlive the changes below. The
    // variable must be set here, as a string cannot be built from null.
    const std::string saved = std::getenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsStore::configFolder(), std::filesystem::path(std::getenv("HOME")) / ".config");
    // The XDG rules call for absolute paths, so a relative one is treated as if the variable were
    // not set.
    setenv("XDG_CONFIG_HOME", "relative/path", 1);
    EXPECT_EQ(SettingsStore::configFolder(), std::filesystem::path(std::getenv("HOME")) / ".config");
    // The environment is shared by the whole process, so later tests need the old value back to
    // find their files.
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST(SettingsStore, EscapedNamesAndSubKeysMatchQSettings)
{
    SettingsStore sub(u"HKEY_CURRENT_USER\\Software\\Caldmoor\\Solvane Zem\\Recent Files");
    ASSERT_TRUE(sub.writeString(u"Last Folder", u"/home/u/Drawings"));
    ASSERT_TRUE(sub.writeInt(u"Count \u00e9", 3));
    SettingsStore top;
    // QSettings uses General as the section name for values without a group, so a value with that
    // very name must not be confused with the section.
    ASSERT_TRUE(top.writeString(u"General", u"top-level value named General"));
    auto qs = qtSettings(top);
    EXPECT_EQ(qs.value("Recent Files/Last Folder").toString(), "/home/u/Drawings");
    EXPECT_EQ(qs.value(QString::fromUtf8("Recent Files/Count \xc3\xa9")).toInt(), 3);
    EXPECT_EQ(qs.value("General").toString(), "top-level value named General");
    qs.setValue("Recent Files/Other Name", "from Qt");
    qs.sync();
    EXPECT_EQ(sub.readString(u"Other Name"), u"from Qt");
    const auto names = sub.valueNames();
    // Two names written by the store and one by QSettings. The top-level value is not among them.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(top.readString(u"Last Folder"), std::nullopt) << "sub-key values stay in the sub-key";
}
