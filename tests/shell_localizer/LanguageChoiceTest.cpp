// Choosing the language: the key file, the settings key, the current culture and the file named
// by the language code.
#include "LocalizerFixtures.h"

#include "support/TestEnvironment.h"

#include "shell/CultureId.h"
#include "shell/SettingsKey.h"
#include "shell/ZemLocalizer.h"

#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

using zem::test::languageDocument;
using zem::test::toQString;
using zem::test::writeBytes;

namespace {

// Whole identifiers are matched, not just the language part in the low ten bits. 0x0407 and 0x0807
// share the part 0x07 and both give DEU, yet the bare 0x0007 gives ENG; 0x0804 and 0x0404 share
// 0x04 but lead to two different Chinese codes. Anything not in the table, zero and negative
// numbers included, ends at ENG.
TEST(LanguageTable, CodesOfIdentifiers) {
    const std::pair<int, const char*> cases[] = {
        {0x0407, "DEU"}, {0x0807, "DEU"}, {0x1407, "DEU"}, {0x040A, "ESP"}, {0x0C0A, "ESP"},
        {0x580A, "ESP"}, {0x200A, "ESP"}, {0x040C, "FRA"}, {0xE40C, "FRA"}, {0x1C0C, "FRA"},
        {0x0410, "ITA"}, {0x0810, "ITA"}, {0x0405, "CS-CZ"}, {0x0804, "ZH-CN"}, {0x0404, "ZH-TW"},
        {0x1404, "ZH-TW"}, {0x0415, "PL-PL"}, {0x0412, "KO-KR"}, {0x0411, "JA-JP"},
        {1033, "ENG"}, {0x0809, "ENG"}, {0, "ENG"}, {-1, "ENG"}, {0x0007, "ENG"}, {0x0416, "ENG"}};
    for (const auto& [lcid, code] : cases)
        EXPECT_EQ(ZemLocalizer::LCIDtoLanguage(lcid), QString::fromLatin1(code)) << std::hex << lcid;
}

TEST(LanguageTable, ExactlyFiftyFourIdentifiersChooseALanguage) {
    // Walking all 65536 sixteen-bit values catches an identifier added or lost by mistake, which
    // the samples above could miss. Adding a language or region means changing the total below.
    int chosen = 0;
    for (int lcid = 0; lcid <= 0xFFFF; ++lcid)
        if (ZemLocalizer::LCIDtoLanguage(lcid) != QLatin1String("ENG")) ++chosen;
    EXPECT_EQ(chosen, 54);
}

TEST(CurrentCulture, LocalesMapToIdentifiers) {
    // Several expectations are not the obvious ones. es_ES gives 0x0C0A rather than 0x040A, pt_BR
    // gives the neutral 0x0016 rather than the regional 0x0416, and the C locale gives 0x007F, the
    // invariant culture.
    const std::pair<const char*, int> cases[] = {
        {"de_DE", 0x0407}, {"de_AT", 0x0C07}, {"de_CH", 0x0807}, {"fr_FR", 0x040C}, {"fr_CA", 0x0C0C},
        {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"es_419", 0x580A}, {"it_IT", 0x0410}, {"it_CH", 0x0810},
        {"cs_CZ", 0x0405}, {"pl_PL", 0x0415}, {"ja_JP", 0x0411}, {"ko_KR", 0x0412}, {"zh_CN", 0x0804},
        {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"en_US", 0x0409}, {"en_GB", 0x0809}, {"pt_BR", 0x0016},
        {"C", 0x007F}};
    for (const auto& [name, lcid] : cases)
        EXPECT_EQ(zem::cultureLcid(QLocale(QString::fromLatin1(name))), lcid) << name;
    // Every regional identifier the product is translated into leads back to its language.
    EXPECT_EQ(ZemLocalizer::LCIDtoLanguage(zem::cultureLcid(QLocale(QStringLiteral("de_LU")))), QStringLiteral("DEU"));
    // Only the end of the chain is checked: whatever identifier the locale gets, the language
    // table must know it.
    EXPECT_EQ(ZemLocalizer::LCIDtoLanguage(zem::cultureLcid(QLocale(QStringLiteral("fr_SN")))), QStringLiteral("FRA"));
}

// A module folder of its own with a key file naming the product's key, and language files for
// English, German and the current culture's language, each translating one key to its code.
class LanguageChoice : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = zem::test::makeTempFolder("module");
        // The trailing newline is not part of the key path and has to be cut off by the reader.
        writeKeyFile(zem::SettingsKey::productKeyPath().toUtf8() + "\n");
        // The culture is asked for, not assumed, so the tests hold on a machine with any locale.
        const QString culture = ZemLocalizer::LCIDtoLanguage(zem::currentCultureLcid());
        // Each file translates the same key to its own code, so the text found after loading tells
        // which file was read. If the culture's code is already in the list, the same file is
        // simply written twice.
        for (const QString& code : {QStringLiteral("ENG"), QStringLiteral("DEU"), QStringLiteral("FRA"), culture})
            writeBytes(m_folder / ("Strings_" + code.toStdString() + ".xml"),
                       languageDocument(QStringLiteral(R"(<DIALOG><CONTROL English="F::c::Text::x" Localized="F::c::Text::%1"/></DIALOG>)").arg(code)));
    }

    void writeKeyFile(const QByteArray& bytes) { writeBytes(m_folder / "ZemRegKey.txt", bytes); }
    // Removing a file that is not there is no error for std::filesystem::remove.
    void removeKeyFile() { std::filesystem::remove(m_folder / "ZemRegKey.txt"); }

    // Inits a localizer on the folder; returns the code whose file was loaded ("" for none).
    QString initAndLoaded(const ZChar* key = nullptr, int* result = nullptr) {
        // This has to be set before Init, which looks for the key file there. Several tests
        // replace m_localizer with a new one, which drops the value, so it is set again on each
        // call.
        m_localizer.m_KeyFileFolder = toQString(m_folder);
        // The documents used with this helper hold window texts only, so a small table is enough.
        ZemStringTable table(10);
        const int r = m_localizer.Init(toQString(m_folder / "Strings"), key, table.m_pStrings, table.Size());
        if (result) *result = r;
        // value() gives an empty string for a key that is not there, which is how "nothing loaded"
        // reaches the caller.
        return m_localizer.m_dialogDictionary.value(QStringLiteral("F::c::Text"));
    }

    // An int is stored as a number and any other value as text, so a test can also store something
    // that is not a number. A failed ASSERT leaves only this helper, not the test that called it.
    static void setLcid(const QString& keyPath, const QVariant& value) {
        zem::SettingsKey key(keyPath);
        ASSERT_TRUE(key.isValid());
        if (value.typeId() == QMetaType::Int) ASSERT_TRUE(key.writeInt32(QStringLiteral("LCID"), value.toInt()));
        else ASSERT_TRUE(key.writeString(QStringLiteral("LCID"), value.toString()));
    }

    std::filesystem::path m_folder;
    ZemLocalizer m_localizer;
};

TEST_F(LanguageChoice, ConfiguredIdentifierChoosesTheFile) {
    // 0x0C0C is Canadian French. It has no file of its own and shares the one named FRA.
    const std::pair<int, const char*> cases[] = {{1031, "DEU"}, {1033, "ENG"}, {0x0C0C, "FRA"}};
    for (const auto& [lcid, code] : cases) {
        setLcid(zem::SettingsKey::productKeyPath(), lcid);
        // Starting each round from a fresh localizer keeps a dictionary filled by the round before
        // from passing for this one's.
        ZemLocalizer fresh;
        m_localizer = fresh;
        int result = -1;
        EXPECT_EQ(initAndLoaded(nullptr, &result), QString::fromLatin1(code)) << lcid;
        EXPECT_EQ(result, 1);
        EXPECT_EQ(m_localizer.m_Language, QString::fromLatin1(code));
        EXPECT_FALSE(m_localizer.m_UsingWindowsLCID);
    }
}

TEST_F(LanguageChoice, ZeroOrNoIdentifierLetsTheCultureDecide) {
    const QString culture = ZemLocalizer::LCIDtoLanguage(zem::currentCultureLcid());
    EXPECT_EQ(initAndLoaded(), culture) << "no value";
    EXPECT_TRUE(m_localizer.m_UsingWindowsLCID);
    // A stored 0 means the same as no value at all: the culture decides.
    setLcid(zem::SettingsKey::productKeyPath(), 0);
    m_localizer = ZemLocalizer();
    EXPECT_EQ(initAndLoaded(), culture) << "LCID 0";
    EXPECT_TRUE(m_localizer.m_UsingWindowsLCID);
    EXPECT_EQ(m_localizer.m_Language, culture);
}

TEST_F(LanguageChoice, IdentifierThatIsNotANumberFails) {
    // A value that is there but is not a number is treated differently from a missing one: Init
    // fails, nothing is loaded and the language stays ENG instead of following the culture.
    setLcid(zem::SettingsKey::productKeyPath(), QStringLiteral("German"));
    int result = -1;
    EXPECT_EQ(initAndLoaded(nullptr, &result), QString());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m_localizer.m_Language, QStringLiteral("ENG"));
}

TEST_F(LanguageChoice, KeyFileWinsOverThePassedKey) {
    // The two keys hold different languages, 1031 for DEU and 0x040C for FRA, so the loaded file
    // shows which key was read.
    const QString other = QStringLiteral("HKEY_CURRENT_USER\\Software\\Caldmoor\\Other");
    setLcid(zem::SettingsKey::productKeyPath(), 1031);
    setLcid(other, 0x040C);
    // utf16() points into the string's own buffer, so `other` must outlive the call.
    EXPECT_EQ(initAndLoaded(reinterpret_cast<const ZChar*>(other.utf16())), QStringLiteral("DEU"));
}

TEST_F(LanguageChoice, PassedKeyIsReadWithoutKeyFile) {
    const QString other = QStringLiteral("HKEY_CURRENT_USER\\Software\\Caldmoor\\Other");
    setLcid(zem::SettingsKey::productKeyPath(), 1031);
    setLcid(other, 0x040C);
    removeKeyFile();
    EXPECT_EQ(initAndLoaded(reinterpret_cast<const ZChar*>(other.utf16())), QStringLiteral("FRA"));
    m_localizer = ZemLocalizer();
    // With neither a key file nor a passed key, the 1031 stored under the product's key is not
    // consulted. The flag below proves it even on a German machine, where the loaded file alone
    // would not.
    EXPECT_EQ(initAndLoaded(nullptr), ZemLocalizer::LCIDtoLanguage(zem::currentCultureLcid())) << "no key at all";
    EXPECT_TRUE(m_localizer.m_UsingWindowsLCID);
}

TEST_F(LanguageChoice, KeyFileEncodings) {
    setLcid(zem::SettingsKey::productKeyPath(), 1031);
    const QString path = zem::SettingsKey::productKeyPath();
    // The encoder keeps state and writes the byte order mark only with its first output, so it is
    // used for a single file.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    // The first file has a UTF-8 mark, a CRLF and a second line that must be ignored. The second
    // is UTF-16 with its mark. The last has neither a mark nor a line end.
    const QByteArray files[] = {"\xEF\xBB\xBF" + path.toUtf8() + "\r\nsecond line", QByteArray(utf16(path + "\r\n")),
                                path.toUtf8()};
    for (const QByteArray& bytes : files) {
        writeKeyFile(bytes);
        m_localizer = ZemLocalizer();
        EXPECT_EQ(initAndLoaded(), QStringLiteral("DEU")) << bytes.toHex().toStdString();
    }
}

TEST_F(LanguageChoice, EmptyKeyFileOrUnknownKeyLeavesItToTheCulture) {
    setLcid(zem::SettingsKey::productKeyPath(), 1031);
    // Neither content leads to a stored LCID: the first names no key and the second names one
    // where nothing was written. The 1031 under the product's key must not be used as a
    // substitute.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("HKEY_LOCAL_MACHINE\\Software\\Caldmoor\\Solvane Zem\n")}) {
        writeKeyFile(bytes);
        m_localizer = ZemLocalizer();
        initAndLoaded();
        EXPECT_TRUE(m_localizer.m_UsingWindowsLCID) << bytes.toStdString();
    }
}

TEST_F(LanguageChoice, MissingOrOversizedFileLoadsNothing) {
    setLcid(zem::SettingsKey::productKeyPath(), 0x0410);  // Italian: no file
    int result = -1;
    EXPECT_EQ(initAndLoaded(nullptr, &result), QString());
    EXPECT_EQ(result, 0);
    // The chosen language stays ITA although nothing was loaded, so m_Language alone does not say
    // that translations are present.
    EXPECT_EQ(m_localizer.m_Language, QStringLiteral("ITA"));
    EXPECT_TRUE(m_localizer.m_dialogDictionary.isEmpty());

    QFile huge(toQString(m_folder / "Strings_ITA.xml"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(languageDocument(QStringLiteral(R"(<DIALOG><CONTROL English="F::c::Text::x" Localized="F::c::Text::ITA"/></DIALOG>)")));
    // Growing the file pads the document with zero bytes until it is one byte over the limit.
    ASSERT_TRUE(huge.resize(ZemLocalizer::kMaxFileBytes + 1));
    huge.close();
    // A new localizer makes sure that the empty result comes from this attempt.
    m_localizer = ZemLocalizer();
    EXPECT_EQ(initAndLoaded(nullptr, &result), QString());
    EXPECT_EQ(result, 0);
}

TEST_F(LanguageChoice, BrokenFileIsReportedWithFileLineAndReason) {
    struct Case {
        const char* body;  // lines 2 and on of the German file
        const char* line;
        const char* reason;
    };
    const Case cases[] = {
        {"<R>\n<DIALOG>\n<CONTROL English=\"F::c::Text::x\" Localized=\"F::c::Text::DEU\">\n</DIALOG>\n</R>\n",
         "line 5", "tag"},
        {"<R>\n<DIALOG>\n<CONTROL English=\"F::c::Text::x\" Localized=\"F::c::Text::DEU\"/>\n"
         "<CONTROL English=\"F::d::Text::y\"/>\n</DIALOG>\n</R>\n",
         "line 5", "CONTROL"},
        {"<R>\n<RMASTRING English=\"Restart[[1]]\" Localized=\"Neustart[[1]]\"/>\n"
         "<RMASTRING English=\"No number\" Localized=\"Keine Nummer\"/>\n</R>\n",
         "line 4", "RMASTRING"},
    };
    setLcid(zem::SettingsKey::productKeyPath(), 1031);
    const std::string path = (m_folder / "Strings_DEU.xml").string();
    for (const Case& c : cases) {
        writeBytes(m_folder / "Strings_DEU.xml", QByteArray("<?xml version=\"1.0\"?>\n") + c.body);
        m_localizer = ZemLocalizer();
        m_localizer.m_KeyFileFolder = toQString(m_folder);
        ZemStringTable table(10);
        // Only Init runs between the start and end of the capture, so output from the setup cannot
        // satisfy the searches below.
        testing::internal::CaptureStderr();
        const int result = m_localizer.Init(toQString(m_folder / "Strings"), nullptr, table.m_pStrings, table.Size());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 0) << c.body;
        EXPECT_NE(said.find(path), std::string::npos) << said;
        EXPECT_NE(said.find(c.line), std::string::npos) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_NE(said.find("English"), std::string::npos) << said;
    }
    // A file that loads says nothing, and English needs no file.
    for (int lcid : {1031, 1033}) {
        writeBytes(m_folder / "Strings_DEU.xml", languageDocument(QStringLiteral("<DIALOG/>")));
        // With 1033 stored and no English file, start-up must stay silent, because the built-in
        // texts are English already. The 1031 round covers a German file that is valid but
        // translates nothing.
        std::filesystem::remove(m_folder / "Strings_ENG.xml");
        setLcid(zem::SettingsKey::productKeyPath(), lcid);
        m_localizer = ZemLocalizer();
        testing::internal::CaptureStderr();
        initAndLoaded();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << lcid;
    }
}

}  // namespace
