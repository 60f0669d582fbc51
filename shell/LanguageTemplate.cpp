/*
 * Builds an XML language file from the program's own windows and messages. Each registered window
 * is created, walked for its keys and texts, written as one element and destroyed before the next;
 * the string catalog follows. English and Localized start out with the same text. The document is
 * assembled in memory and then written to a file in one piece.
 */
#include "LanguageTemplate.h"

#include "ControlTreeWalker.h"
#include "ReplacingFile.h"
#include "StringCatalog.h"
#include "WindowRegistry.h"

#include <QSet>
#include <QWidget>
#include <QXmlStreamWriter>

#include <memory>

namespace zem {

namespace {

const QString kSeparator = QStringLiteral("::");

// Collects keys as the walker reports each property, and leaves the reported texts as they are.
// The list keeps the visiting order, while the set finds repeated keys.
class KeyRecorder final : public ControlTreeWalker {
public:
    std::vector<std::pair<QString, QString>> keys;

protected:
    bool visitProperty(const QString& formName, const QString&, const QString& controlName,
                       const QString& property, QString& text) override {
        // Controls without a name, and Qt's own inner widgets, have no key a window could rely on.
        if (controlName.isEmpty() || controlName.startsWith(QLatin1String("qt_"))) return false;
        QString key = formName + kSeparator + controlName + kSeparator + property;
        if (!m_seen.contains(key)) {
            // The set must take its copy before the next line moves the key away.
            m_seen.insert(key);
            keys.emplace_back(std::move(key), text);
        }
        return false;
    }

private:
    QSet<QString> m_seen;
};

// A message's text as a language file writes it: line breaks as backslash-n.
QString escapedText(const char16_t* english) {
    // The text is given without a length, so it must end in a null character.
    return QString::fromUtf16(english).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

}  // namespace

std::vector<std::pair<QString, QString>> windowKeys(QWidget* window) {
    KeyRecorder recorder;
    recorder.walkForm(window);
    // A member of a local object is not moved implicitly; without the move the whole list would be
    // copied.
    return std::move(recorder.keys);
}

QByteArray languageTemplate() {
    QByteArray document;
    QXmlStreamWriter xml(&document);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("KyWinFormsStrings"));
    xml.writeAttribute(QStringLiteral("Language"), QStringLiteral("ENG"));

    for (const RegisteredWindow& entry : registeredWindows()) {
        // An entry without a create function, or whose function returns null, is skipped. The
        // pointer deletes the window at the end of each round.
        std::unique_ptr<QWidget> window(entry.create ? entry.create() : nullptr);
        if (!window) continue;
        const QString formName = window->objectName();
        // The window's own title uses the form name twice, as in
        // "ControlPanelForm::ControlPanelForm::Text".
        const QString titleKey = formName + kSeparator + formName + kSeparator + QStringLiteral("Text");
        const auto keys = windowKeys(window.get());
        xml.writeStartElement(QStringLiteral("DIALOG"));
        xml.writeAttribute(QStringLiteral("Name"), formName);
        // The title needs its own pass because it is written as attributes of DIALOG, and the XML
        // writer accepts attributes only before the first child element.
        for (const auto& [key, text] : keys) {
            if (key != titleKey) continue;
            xml.writeAttribute(QStringLiteral("English"), key + kSeparator + text);
            xml.writeAttribute(QStringLiteral("Localized"), key + kSeparator + text);
        }
        for (const auto& [key, text] : keys) {
            if (key == titleKey) continue;
            xml.writeEmptyElement(QStringLiteral("CONTROL"));
            xml.writeAttribute(QStringLiteral("English"), key + kSeparator + text);
            xml.writeAttribute(QStringLiteral("Localized"), key + kSeparator + text);
        }
        xml.writeEndElement();
    }

    for (const StringEntry& entry : stringCatalog()) {
        // The id follows the text in double brackets: message 12 with the text "Ready" is written
        // as "Ready[[12]]".
        const QString number = QStringLiteral("[[%1]]").arg(entry.id);
        const QString text = escapedText(entry.english);
        xml.writeEmptyElement(QStringLiteral("RMASTRING"));
        xml.writeAttribute(QStringLiteral("English"), text + number);
        xml.writeAttribute(QStringLiteral("Localized"), text + number);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return document;
}

bool writeLanguageTemplate(const QString& path, QString* error) {
    ReplacingFile file(path);
    // Opened before the template is built, so an unwritable path fails without creating any
    // window.
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    const QByteArray document = languageTemplate();
    // The commit runs only when every byte was accepted, so a short write is never put in place.
    if (file.write(document) != document.size() || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace zem
