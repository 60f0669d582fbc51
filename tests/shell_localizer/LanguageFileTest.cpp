// Reading language documents: dictionary keys, translations and string-table entries.
#include "LocalizerFixtures.h"

#include "shell/ZemLocalizer.h"

#include <gtest/gtest.h>

using zem::test::entry;
using zem::test::languageDocument;

namespace {

// An expected text of "" is not the same as null: the key must then be present and hold an empty
// text.
struct DictionaryCase {
    const char* name;
    const char* body;
    const char* key;
    const char* expected;  // null: the key is absent
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the struct. Without it a failing row is shown as raw bytes instead of its name.
void PrintTo(const DictionaryCase& c, std::ostream* out) { *out << c.name; }

class DictionaryEntries : public ::testing::TestWithParam<DictionaryCase> {};

TEST_P(DictionaryEntries, MapKeyToTranslation) {
    const DictionaryCase& c = GetParam();
    ZemLocalizer localizer;
    ZemStringTable table(300);
    // Load must also return 1 for the rows that add nothing: an incomplete DIALOG, a misplaced
    // CONTROL or an unknown element name is skipped and does not count as a failure.
    EXPECT_EQ(localizer.Load(languageDocument(QString::fromUtf8(c.body)), table.m_pStrings, table.Size()), 1);
    const QString key = QString::fromUtf8(c.key);
    if (!c.expected) {
        EXPECT_FALSE(localizer.m_dialogDictionary.contains(key)) << localizer.m_dialogDictionary.value(key).toStdString();
    } else {
        // The key is asserted first because value() gives an empty string for a missing key, which
        // compares equal to "". Otherwise EmptyControlTranslationBlanks would pass with nothing
        // stored.
        ASSERT_TRUE(localizer.m_dialogDictionary.contains(key));
        EXPECT_EQ(localizer.m_dialogDictionary.value(key), QString::fromUtf8(c.expected));
    }
}

// A value is cut at its last "::". From "A::B::Text::x::y" the key is "A::B::Text::x", and from
// "A::B::Text::x::zwei" the text is "zwei". The front part of Localized is not compared with the
// key, as "x::Optionen" shows. A separator at position 0 does not cut. An empty text is stored for
// a CONTROL but dropped for a DIALOG. For a repeated key the first text stays, also across DIALOG
// elements, and a CONTROL counts only as a direct child of DIALOG.
INSTANTIATE_TEST_SUITE_P(
    Cases, DictionaryEntries,
    ::testing::Values(
        DictionaryCase{"ControlWithSeparators",
                       R"(<DIALOG><CONTROL English="OptionsForm::okButton::Text::OK" Localized="OptionsForm::okButton::Text::Aceptar"/></DIALOG>)",
                       "OptionsForm::okButton::Text", "Aceptar"},
        DictionaryCase{"DialogOwnEntry",
                       R"(<DIALOG English="OptionsForm::OptionsForm::Text::Options" Localized="x::Optionen"/>)",
                       "OptionsForm::OptionsForm::Text", "Optionen"},
        DictionaryCase{"NoSeparatorKeepsWholeValues",
                       R"(<DIALOG><CONTROL English="Plain" Localized="Schlicht"/></DIALOG>)", "Plain", "Schlicht"},
        DictionaryCase{"SeparatorAtStartIsNoSeparator",
                       R"(<DIALOG><CONTROL English="::Lead" Localized="::Führend"/></DIALOG>)", "::Lead", "::Führend"},
        DictionaryCase{"LastSeparatorCounts",
                       R"(<DIALOG><CONTROL English="A::B::Text::x::y" Localized="A::B::Text::x::zwei"/></DIALOG>)",
                       "A::B::Text::x", "zwei"},
        DictionaryCase{"EmptyControlTranslationBlanks",
                       R"(<DIALOG><CONTROL English="A::B::Text::Hello" Localized="A::B::Text::"/></DIALOG>)",
                       "A::B::Text", ""},
        DictionaryCase{"EmptyDialogTranslationAddsNothing",
                       R"(<DIALOG English="A::A::Text::Hello" Localized="A::A::Text::"/>)", "A::A::Text", nullptr},
        DictionaryCase{"DialogWithoutLocalizedAddsNothing",
                       R"(<DIALOG English="A::A::Text::Hello"/>)", "A::A::Text", nullptr},
        DictionaryCase{"DialogWithoutEnglishStillReadsControls",
                       R"(<DIALOG Localized="x"><CONTROL English="A::b::Text::B" Localized="A::b::Text::Be"/></DIALOG>)",
                       "A::b::Text", "Be"},
        DictionaryCase{"FirstEntryWins",
                       R"(<DIALOG><CONTROL English="A::b::Text::B" Localized="A::b::Text::Erste"/>
                          <CONTROL English="A::b::Text::B" Localized="A::b::Text::Zweite"/></DIALOG>
                          <DIALOG><CONTROL English="A::b::Text::B" Localized="A::b::Text::Dritte"/></DIALOG>)",
                       "A::b::Text", "Erste"},
        DictionaryCase{"ControlOutsideDialogIgnored",
                       R"(<CONTROL English="A::b::Text::B" Localized="A::b::Text::Be"/>)", "A::b::Text", nullptr},
        DictionaryCase{"DeeperNestingIgnored",
                       R"(<DIALOG><GROUP><CONTROL English="A::b::Text::B" Localized="A::b::Text::Be"/></GROUP></DIALOG>)",
                       "A::b::Text", nullptr},
        DictionaryCase{"NamesAreCaseSensitive",
                       R"(<dialog><control English="A::b::Text::B" Localized="A::b::Text::Be"/></dialog>)", "A::b::Text", nullptr},
        DictionaryCase{"KeysAreCaseSensitive",
                       R"(<DIALOG><CONTROL English="A::b::Text::B" Localized="A::b::Text::Be"/></DIALOG>)", "a::b::Text", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct StringCase {
    const char* name;
    const char* english;
    const char* localized;
    int id;
    const char* expected;
};

void PrintTo(const StringCase& c, std::ostream* out) { *out << c.name; }

class StringEntries : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringEntries, StoreTextUnderNumber) {
    const StringCase& c = GetParam();
    ZemLocalizer localizer;
    ZemStringTable table(300);
    // Both texts go in without XML escaping, so a row with &, < or a double quote would have to
    // spell it as an entity.
    const QString body = QStringLiteral("<RMASTRING English=\"%1\" Localized=\"%2\"/>")
                             .arg(QString::fromUtf8(c.english), QString::fromUtf8(c.localized));
    EXPECT_EQ(localizer.Load(languageDocument(body), table.m_pStrings, table.Size()), 1);
    // entry() gives "<null>" for an unfilled slot, so the EmptyTranslation row proves that an
    // empty text is stored as a real string and not as a null pointer.
    EXPECT_EQ(entry(table, c.id), QString::fromUtf8(c.expected));
}

// The number comes from the first marker pair of English: "Pass [[12]] of [[13]]" gives 12. The
// translation is cut at its last "[[": "a[[b[[9]]" has it at position 4 and becomes "a[[b". With
// the marker at position 0 nothing is cut. The doubled backslash in the C++ literal puts a
// backslash and an n into the document, which Load turns into one line break.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringEntries,
    ::testing::Values(
        StringCase{"TrailingCopyDropped", "Restart Required[[190]]", "Neustart erforderlich[[190]]", 190, "Neustart erforderlich"},
        StringCase{"BackslashNBecomesLineBreak", "Two lines[[5]]", "Line one\\nLine two[[5]]", 5, "Line one\nLine two"},
        StringCase{"BlanksAroundNumber", "Text[[ 7 ]]", "Text sieben", 7, "Text sieben"},
        StringCase{"OnlyLastMarkerCut", "x[[9]]", "a[[b[[9]]", 9, "a[[b"},
        StringCase{"MarkerAtStartKept", "x[[9]]", "[[9]]", 9, "[[9]]"},
        StringCase{"FirstMarkersGiveNumber", "Pass [[12]] of [[13]]", "Durchgang", 12, "Durchgang"},
        StringCase{"EmptyTranslation", "Empty[[3]]", "", 3, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Strings follow the opposite rule to the dictionary: there the first entry for a key stays, here
// the last one for a number does.
TEST(LanguageFile, LaterStringReplacesEarlierEntry) {
    ZemLocalizer localizer;
    ZemStringTable table(20);
    const QByteArray doc = languageDocument(QStringLiteral(
        R"(<RMASTRING English="a[[4]]" Localized="eins"/><RMASTRING English="a[[4]]" Localized="zwei"/>)"));
    EXPECT_EQ(localizer.Load(doc, table.m_pStrings, table.Size()), 1);
    EXPECT_EQ(entry(table, 4), QStringLiteral("zwei"));
}

// A table of 10 has the slots 0 to 9, so 10 is the first number past the end and -1 lies before
// the start. Both can be read as numbers, so they are skipped and the result stays 1. Slot 9,
// filled by the entry after them, shows that loading went on.
TEST(LanguageFile, NumbersOutsideTheTableAreSkippedAndLoadingGoesOn) {
    ZemLocalizer localizer;
    ZemStringTable table(10);
    const QByteArray doc = languageDocument(QStringLiteral(
        R"(<RMASTRING English="a[[10]]" Localized="zu groß"/><RMASTRING English="a[[-1]]" Localized="negativ"/>)"
        R"(<RMASTRING English="a[[9]]" Localized="neun"/>)"));
    EXPECT_EQ(localizer.Load(doc, table.m_pStrings, table.Size()), 1);
    EXPECT_EQ(entry(table, 9), QStringLiteral("neun"));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(table.Get(i), nullptr) << i;
}

struct StopCase {
    const char* name;
    const char* body;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class LoadingStops : public ::testing::TestWithParam<StopCase> {};

// Each document holds a good entry, then the broken one, then entries that must not be taken.
TEST_P(LoadingStops, KeepsWhatCameBefore) {
    ZemLocalizer localizer;
    ZemStringTable table(50);
    const QByteArray doc = languageDocument(QString::fromUtf8(GetParam().body));
    // A result of 0 does not mean that nothing changed: what was read before the broken entry
    // stays.
    EXPECT_EQ(localizer.Load(doc, table.m_pStrings, table.Size()), 0);
    EXPECT_EQ(localizer.m_dialogDictionary.value(QStringLiteral("F::before::Text")), QStringLiteral("vorher"));
    EXPECT_FALSE(localizer.m_dialogDictionary.contains(QStringLiteral("F::after::Text")));
    // In ControlWithoutEnglish string 2 stands before the broken DIALOG and still must not be
    // stored. Load therefore has to handle the DIALOG elements before the RMASTRING elements,
    // whatever their order in the document.
    EXPECT_EQ(table.Get(2), nullptr) << "a string after the stop was taken";
}

// A missing attribute on a CONTROL or RMASTRING stops loading, although an empty Localized is
// accepted. An unusable number stops it too: none at all, "two", "]]s[[2" with the brackets in the
// wrong order, or 99999999999, which is above the 32-bit limit of 2147483647. A number such as 10
// in a table of 10 is readable and only skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadingStops,
    ::testing::Values(
        StopCase{"ControlWithoutLocalized",
                 R"(<DIALOG><CONTROL English="F::before::Text::b" Localized="F::before::Text::vorher"/>
                    <CONTROL English="F::broken::Text::x"/>
                    <CONTROL English="F::after::Text::a" Localized="F::after::Text::nachher"/></DIALOG>
                    <RMASTRING English="s[[2]]" Localized="zwei"/>)"},
        StopCase{"ControlWithoutEnglish",
                 R"(<DIALOG><CONTROL English="F::before::Text::b" Localized="F::before::Text::vorher"/></DIALOG>
                    <RMASTRING English="s[[2]]" Localized="zwei"/>
                    <DIALOG><CONTROL Localized="x"/><CONTROL English="F::after::Text::a" Localized="F::after::Text::nachher"/></DIALOG>)"},
        StopCase{"StringWithoutNumber",
                 R"(<DIALOG><CONTROL English="F::before::Text::b" Localized="F::before::Text::vorher"/></DIALOG>
                    <RMASTRING English="no number" Localized="x"/><RMASTRING English="s[[2]]" Localized="zwei"/>)"},
        StopCase{"StringWithTextForNumber",
                 R"(<DIALOG><CONTROL English="F::before::Text::b" Localized="F::before::Text::vorher"/></DIALOG>
                    <RMASTRING English="s[[two]]" Localized="x"/><RMASTRING English="s[[2]]" Localized="zwei"/>)"},
        StopCase{"StringWithHugeNumber",
                 R"(<DIALOG><CONTROL English="F::before::Text::b" Localized="F::before::Text::vorher"/></DIALOG>
                    <RMASTRING English="s[[99999999999]]" Localized="x"/><RMASTRING English="s[[2]]" Localized="zwei"/>)"},
        StopCase{"StringClosedBeforeOpened",
                 R"(<DIALOG><CONTROL English="F::before::Text::b" Localized="F::before::Text::vorher"/></DIALOG>
                    <RMASTRING English="]]s[[2" Localized="x"/><RMASTRING English="s[[2]]" Localized="zwei"/>)"},
        StopCase{"StringWithoutLocalized",
                 R"(<DIALOG><CONTROL English="F::before::Text::b" Localized="F::before::Text::vorher"/></DIALOG>
                    <RMASTRING English="s[[1]]"/><RMASTRING English="s[[2]]" Localized="zwei"/>)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LanguageFile, StringsBeforeABrokenStringStay) {
    ZemLocalizer localizer;
    ZemStringTable table(50);
    const QByteArray doc = languageDocument(QStringLiteral(
        R"(<RMASTRING English="s[[1]]" Localized="eins"/><RMASTRING English="bad" Localized="x"/>)"
        R"(<RMASTRING English="s[[2]]" Localized="zwei"/>)"));
    EXPECT_EQ(localizer.Load(doc, table.m_pStrings, table.Size()), 0);
    EXPECT_EQ(entry(table, 1), QStringLiteral("eins"));
    EXPECT_EQ(table.Get(2), nullptr);
}

// Unlike a broken entry, malformed XML must leave no trace, so the whole document has to parse
// before the first entry is stored.
TEST(LanguageFile, DocumentThatIsNotWellFormedChangesNothing) {
    const QByteArray good = languageDocument(QStringLiteral(
        R"(<DIALOG><CONTROL English="F::a::Text::A" Localized="F::a::Text::Ah"/></DIALOG>)"
        R"(<RMASTRING English="s[[1]]" Localized="eins"/>)"));
    // The second variant is cut 12 bytes after the start of "<RMASTRING", just past " E", when the
    // DIALOG is already complete. A reader that stored entries while parsing would leave
    // F::a::Text behind here. replace() works in place, hence the copy of good.
    for (const QByteArray& broken :
         {good.left(good.size() / 2), good.left(good.indexOf("<RMASTRING") + 12),
          QByteArray(good).replace("</DIALOG>", "</DIALOGX>"), QByteArray("not xml at all"), QByteArray()}) {
        ZemLocalizer localizer;
        ZemStringTable table(10);
        EXPECT_EQ(localizer.Load(broken, table.m_pStrings, table.Size()), 0) << broken.toStdString();
        EXPECT_TRUE(localizer.m_dialogDictionary.isEmpty()) << broken.toStdString();
        EXPECT_EQ(table.Get(1), nullptr) << broken.toStdString();
    }
}

TEST(LanguageFile, EntityExpansionIsBounded) {
    // A "billion laughs" document must be refused, not expanded.
    QByteArray doc = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    // Defines b to j, each as ten references to the letter before it. With a at 10 characters, b
    // has 100 and j would have 10 to the power of 10.
    for (int i = 1; i < 10; ++i)
        doc += QStringLiteral("<!ENTITY %1 \"&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;\">")
                   .arg(QChar(u'a' + i)).arg(QChar(u'a' + i - 1)).toUtf8();
    // languageDocument cannot be used, because a DOCTYPE has to come before the root element.
    doc += "]><r><RMASTRING English=\"s[[1]]\" Localized=\"&j;\"/></r>";
    ZemLocalizer localizer;
    ZemStringTable table(10);
    EXPECT_EQ(localizer.Load(doc, table.m_pStrings, table.Size()), 0);
    EXPECT_EQ(table.Get(1), nullptr);
}

}  // namespace
