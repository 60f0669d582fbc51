/*
 * Works out a language code from a settings key or the current culture, loads the XML file for
 * that language and translates windows with what it holds. Init settles the code and reads the
 * file; Load parses it and fills two stores, the dialog dictionary kept in the object and the
 * string table supplied by the caller. The whole document is parsed before either store changes,
 * and the dictionary is merged before the strings are written. LocalizeForm and
 * LocalizeControlTree look texts up in that dictionary through Translator and do nothing while it
 * is empty, so loading has to come first.
 */
#include "ZemLocalizer.h"

#include "ControlTreeWalker.h"
#include "CultureId.h"
#include "ModuleFolder.h"
#include "SettingsKey.h"
#include "StringCatalog.h"

#include "kyobjects/KyLog.h"

#include <QFile>
#include <QStringDecoder>
#include <QWidget>
#include <QXmlStreamReader>

#include <array>
#include <vector>

namespace {

// Many identifiers share one code, so a regional variant loads the same file as its main language.
// English has no row: LCIDtoLanguage falls back to it.
struct LanguageRow {
    int lcid;
    const char* code;
};

// Searched linearly for an exact match.
constexpr std::array<LanguageRow, 54> kLanguages{{
    {0x040A, "ESP"}, {0x0C0A, "ESP"}, {0x2C0A, "ESP"}, {0x400A, "ESP"}, {0x340A, "ESP"},
    {0x240A, "ESP"}, {0x140A, "ESP"}, {0x1C0A, "ESP"}, {0x300A, "ESP"}, {0x440A, "ESP"},
    {0x100A, "ESP"}, {0x480A, "ESP"}, {0x580A, "ESP"}, {0x080A, "ESP"}, {0x4C0A, "ESP"},
    {0x180A, "ESP"}, {0x3C0A, "ESP"}, {0x280A, "ESP"}, {0x500A, "ESP"}, {0x540A, "ESP"},
    {0x380A, "ESP"}, {0x200A, "ESP"},
    {0x040C, "FRA"}, {0x080C, "FRA"}, {0x2C0C, "FRA"}, {0x0C0C, "FRA"}, {0x240C, "FRA"},
    {0x300C, "FRA"}, {0x3C0C, "FRA"}, {0x140C, "FRA"}, {0x340C, "FRA"}, {0x180C, "FRA"},
    {0x380C, "FRA"}, {0xE40C, "FRA"}, {0x200C, "FRA"}, {0x280C, "FRA"}, {0x100C, "FRA"},
    {0x1C0C, "FRA"},
    {0x0410, "ITA"}, {0x0810, "ITA"},
    {0x0407, "DEU"}, {0x0C07, "DEU"}, {0x1407, "DEU"}, {0x1007, "DEU"}, {0x0807, "DEU"},
    {0x0405, "CS-CZ"},
    {0x0804, "ZH-CN"},
    {0x0404, "ZH-TW"}, {0x1004, "ZH-TW"}, {0x0C04, "ZH-TW"}, {0x1404, "ZH-TW"},
    {0x0415, "PL-PL"},
    {0x0412, "KO-KR"},
    {0x0411, "JA-JP"},
}};

const QString kSeparator = QStringLiteral("::");

// The part after the last "::" when it stands after the first character, else everything.
QStringView afterSeparator(QStringView value) {
    const qsizetype at = value.lastIndexOf(kSeparator);
    // A separator at index 0 does not count, so "::Text" comes back whole. The 2 is the length of
    // kSeparator.
    return at > 0 ? value.mid(at + 2) : value;
}

// The counterpart that yields dictionary keys: "MainForm::okButton::Text::OK" gives
// "MainForm::okButton::Text", the shape Translator builds for its lookup.
QStringView beforeSeparator(QStringView value) {
    const qsizetype at = value.lastIndexOf(kSeparator);
    return at > 0 ? value.left(at) : value;
}

// Views into the reader's current attributes; valid until the reader moves on.
struct AttributeViews {
    // The flags tell a missing attribute from one that is present but empty; both leave a view of
    // length 0.
    bool hasEnglish = false;
    bool hasLocalized = false;
    QStringView english;
    QStringView localized;
};

// Qualified names are compared, so an attribute with a namespace prefix does not match.
AttributeViews attributeViews(const QXmlStreamAttributes& attributes) {
    AttributeViews result;
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QStringView name = attribute.qualifiedName();
        if (name == u"English" && !result.hasEnglish) {
            result.hasEnglish = true;
            result.english = attribute.value();
        } else if (name == u"Localized" && !result.hasLocalized) {
            result.hasLocalized = true;
            result.localized = attribute.value();
        }
    }
    return result;
}

// Owning copies of the views, needed because strings are stored only after the reader has gone
// through the whole document.
struct Attributes {
    bool hasEnglish = false;
    bool hasLocalized = false;
    QString english;
    QString localized;
};

// The entry number between the first "[[" and the first "]]"; false when there is none.
bool entryNumber(const QString& english, int& number) {
    const qsizetype open = english.indexOf(QLatin1String("[["));
    const qsizetype close = english.indexOf(QLatin1String("]]"));
    // The second test also covers a missing "]]" (close is -1) and a "]]" that stands before the
    // "[[". "Save[[ 42 ]]" has open 4 and close 10, so four characters are taken and trimmed to
    // 42. "[[]]" passes here but fails in toInt. Negative numbers parse; Load filters them.
    if (open < 0 || close < open + 2) return false;
    bool ok = false;
    number = english.mid(open + 2, close - open - 2).trimmed().toInt(&ok, 10);
    return ok;
}

// Turns the two characters backslash and n into a real line break and drops the number mark at the
// end: "Guardar[[42]]" becomes "Guardar". A text that has its only "[[" at the very start is kept
// whole.
QString stringText(QString localized) {
    localized.replace(QLatin1String("\\n"), QLatin1String("\n"));
    const qsizetype cut = localized.lastIndexOf(QLatin1String("[["));
    return cut > 0 ? localized.left(cut) : localized;
}

class Translator final : public zem::ControlTreeWalker {
public:
    // Keeps a reference, not a copy, so the dictionary has to outlive the walk.
    explicit Translator(const QHash<QString, QString>& dictionary) : m_dictionary(dictionary) {}

protected:
    // Looks for form::control::property first and for class::control::property only when that
    // fails, so an entry for a particular form overrides one for its class. Returning false leaves
    // text as it was.
    bool visitProperty(const QString& formName, const QString& className, const QString& controlName,
                       const QString& property, QString& text) override {
        const QString tail = kSeparator + controlName + kSeparator + property;
        auto hit = m_dictionary.constFind(formName + tail);
        if (hit == m_dictionary.cend() && !className.isEmpty()) hit = m_dictionary.constFind(className + tail);
        if (hit == m_dictionary.cend()) return false;
        text = zem::withHostName(*hit);
        return true;
    }

private:
    const QHash<QString, QString>& m_dictionary;
};

}  // namespace

// The language reads "ENG" until Init chooses another. A different key file folder has to be set
// before Init, which reads it.
ZemLocalizer::ZemLocalizer() : m_Language(QStringLiteral("ENG")), m_KeyFileFolder(zem::moduleFolder()) {}

QString ZemLocalizer::LCIDtoLanguage(int lcid) {
    for (const LanguageRow& row : kLanguages)
        if (row.lcid == lcid) return QString::fromLatin1(row.code);
    return QStringLiteral("ENG");
}

int ZemLocalizer::Init(const QString& pPrefix, ZChar** StringTable, int tableSize) {
    return Init(pPrefix, nullptr, StringTable, tableSize);
}

// Writes lcid only when it returns Found. A key file that opens takes precedence over pKey even
// when its first line is blank: the path is then empty, the result is None and pKey is not
// consulted.
ZemLocalizer::LcidSource ZemLocalizer::configuredLcid(const ZChar* pKey, int& lcid) const {
    QString keyPath;
    QFile keyFile(m_KeyFileFolder + QStringLiteral("/ZemRegKey.txt"));
    if (keyFile.open(QIODevice::ReadOnly)) {
        // Only the first line matters and a key path is short: a bounded read is enough.
        const QByteArray head = keyFile.read(8192);
        keyFile.close();
        const auto encoding = QStringConverter::encodingForData(head);
        // A byte order mark selects the encoding; without one the bytes are read as UTF-8.
        QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
        const QString text = decoder.decode(head);
        // The mark can survive decoding as U+FEFF and would spoil the key path; trimming also
        // removes the carriage return of a Windows line end.
        keyPath = text.section(QLatin1Char('\n'), 0, 0).remove(QChar(0xFEFF)).trimmed();
    } else if (pKey) {
        keyPath = QString::fromUtf16(pKey);
    }
    if (keyPath.isEmpty()) return LcidSource::None;
    const zem::SettingsKey key(keyPath);
    std::int32_t value = 0;
    switch (key.readInt32(QStringLiteral("LCID"), value)) {
    case zem::SettingsKey::Read::Absent: return LcidSource::None;
    case zem::SettingsKey::Read::WrongKind: return LcidSource::Invalid;
    case zem::SettingsKey::Read::Value: lcid = value; return LcidSource::Found;
    }
    return LcidSource::None;
}

int ZemLocalizer::Init(const QString& pPrefix, const ZChar* pKey, ZChar** StringTable, int tableSize) {
    int lcid = 0;
    // A value of the wrong kind ends Init before the language or the dictionary changes, whereas
    // an absent one falls through to the culture.
    if (configuredLcid(pKey, lcid) == LcidSource::Invalid) return 0;
    // A stored value of 0 counts as no choice, just like an absent one.
    m_UsingWindowsLCID = lcid == 0;
    if (m_UsingWindowsLCID) lcid = zem::currentCultureLcid();
    m_Language = LCIDtoLanguage(lcid);

    const QString path = pPrefix + QLatin1Char('_') + m_Language + QStringLiteral(".xml");
    // English is built in: it needs no file, and its absence is no fault.
    const bool needsFile = m_Language != QLatin1String("ENG");
    // Returns 0 for English too; only the warning is held back. A caller therefore can't take 0
    // from Init as a sign that the user's language is unavailable.
    auto refuse = [&](const QString& reason) {
        m_LoadError = reason;
        if (needsFile)
            ky::log::warning(ky::log::kLanguage, QStringLiteral("language file %1: %2; the windows stay English")
                                                     .arg(path, reason)
                                                     .toStdString());
        return 0;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return refuse(file.errorString());
    if (file.size() > kMaxFileBytes) return refuse(QStringLiteral("larger than 32 MiB"));
    // Asks for one byte beyond the limit, so a file that grew after the size test, or whose size
    // was not reported, still shows itself as too large.
    const QByteArray document = file.read(kMaxFileBytes + 1);
    if (document.size() > kMaxFileBytes) return refuse(QStringLiteral("larger than 32 MiB"));
    if (Load(document, StringTable, tableSize) == 1) return 1;
    // Load has already put its reason in m_LoadError; passing it through refuse adds the log line
    // with the path.
    return refuse(m_LoadError);
}

int ZemLocalizer::Load(const QByteArray& document, ZChar** StringTable, int tableSize) {
    m_LoadError.clear();
    // Repeated here because Load is public and can be given a document that did not come through
    // Init.
    if (document.size() > kMaxFileBytes) {
        m_LoadError = QStringLiteral("larger than 32 MiB");
        return 0;
    }
    // The whole document is read before anything is taken, so a file that is not well-formed
    // changes nothing. Dictionary entries come first, then the strings, as in the file's order
    // of each kind; a broken dictionary entry therefore also stops all strings.
    QHash<QString, QString> entries;
    entries.reserve(4096);
    std::vector<Attributes> strings;
    std::vector<qint64> stringLines;
    bool dialogsStopped = false;
    // The first entry for a key wins within a file; later duplicates are dropped.
    auto add = [&entries](const AttributeViews& a) {
        QString key = beforeSeparator(a.english).toString();
        if (!entries.contains(key)) entries.insert(std::move(key), afterSeparator(a.localized).toString());
    };

    QXmlStreamReader reader(document);
    int depth = 0;
    bool inDialog = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // The root is depth 1, DIALOG and RMASTRING are depth 2, CONTROL is depth 3. The depth
            // is raised before this test so that skipped elements still balance their end tags.
            // After a broken CONTROL the loop keeps reading, because an XML error further on must
            // still discard the whole document.
            if (depth < 2 || depth > 3 || dialogsStopped) continue;
            const QStringView name = reader.name();
            if (depth == 2 && name == u"DIALOG") {
                inDialog = true;
                const QXmlStreamAttributes attributes = reader.attributes();
                const AttributeViews a = attributeViews(attributes);
                // A DIALOG without usable text is passed over silently, while a CONTROL that lacks
                // an attribute stops the load. An empty Localized on a CONTROL is accepted as an
                // empty translation.
                if (a.hasEnglish && !afterSeparator(a.localized).isEmpty()) add(a);
            } else if (depth == 3 && inDialog && name == u"CONTROL") {
                const QXmlStreamAttributes attributes = reader.attributes();
                const AttributeViews a = attributeViews(attributes);
                if (!a.hasEnglish || !a.hasLocalized) {
                    dialogsStopped = true;
                    m_LoadError = QStringLiteral("line %1: CONTROL without its English or Localized attribute")
                                      .arg(reader.lineNumber());
                } else {
                    add(a);
                }
            } else if (depth == 2 && name == u"RMASTRING") {
                const QXmlStreamAttributes attributes = reader.attributes();
                const AttributeViews a = attributeViews(attributes);
                strings.push_back({a.hasEnglish, a.hasLocalized, a.english.toString(), a.localized.toString()});
                // Kept beside the string because the reader stands at the end of the document by
                // the time a bad entry is reported.
                stringLines.push_back(reader.lineNumber());
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Tested before the depth drops: the end tag of a depth 2 element arrives while depth
            // is still 2.
            if (depth == 2) inDialog = false;
            --depth;
        }
    }
    if (reader.hasError()) {
        QString reason = reader.errorString();
        // The full stop is removed so that the reason can stand in the middle of the log line
        // built by Init.
        if (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
        m_LoadError = QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reason);
        return 0;
    }

    // Entries from an earlier load win over new ones with the same key, so loading a second file
    // only adds.
    if (m_dialogDictionary.isEmpty()) {
        m_dialogDictionary = std::move(entries);
    } else {
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            if (!m_dialogDictionary.contains(it.key())) m_dialogDictionary.insert(it.key(), it.value());
    }
    // The entries read before the broken CONTROL are merged by now and stay; no string is written.
    if (dialogsStopped) return 0;

    // Strings go into the table one by one, so those before a broken entry remain when it returns
    // 0. When a number occurs twice the later text replaces the earlier one, the reverse of the
    // dictionary's rule.
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const Attributes& a = strings[i];
        int number = 0;
        if (!a.hasEnglish || !a.hasLocalized || !entryNumber(a.english, number)) {
            m_LoadError = QStringLiteral("line %1: RMASTRING without its attributes or a [[number]]")
                              .arg(stringLines[i]);
            return 0;
        }
        // A number the table cannot hold is refused; the entries after it still count.
        if (number < 0 || number >= tableSize) continue;
        // The local keeps the UTF-16 buffer alive until SetEntry has made its copy.
        const QString text = stringText(a.localized);
        ZemStringTable::SetEntry(StringTable, tableSize, number,
                                 reinterpret_cast<const ZChar*>(text.utf16()), int(text.size()));
    }
    return 1;
}

void ZemLocalizer::LocalizeForm(QWidget* window) const {
    if (m_dialogDictionary.isEmpty() || !window) return;
    try {
        Translator(m_dialogDictionary).walkForm(window);
    } catch (...) {
        // A fault ends this window's translation; what was translated keeps its new text.
    }
}

// For part of a window: the caller supplies the form and class names that the walk starts from. An
// exception ends the translation quietly, as in LocalizeForm.
void ZemLocalizer::LocalizeControlTree(const QString& formName, const QString& className,
                                       QWidget* control) const {
    if (m_dialogDictionary.isEmpty()) return;
    try {
        Translator(m_dialogDictionary).walkControl(formName, className, control);
    } catch (...) {
    }
}
