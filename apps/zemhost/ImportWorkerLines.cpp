/*
 * Turns the worker's byte stream into a progress fraction, an error text and log entries. feed()
 * gathers bytes in m_partial until a line is whole or too long, then line() picks the handler by
 * the line's prefix. Text bound for the log or an error message passes through plainText() first.
 * Lines with no known prefix are ignored.
 */
#include "ImportWorkerLines.h"

#include "kyobjects/KyLog.h"

#include <QByteArrayView>
#include <QChar>
#include <QList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

bool isPlain(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Surrogate:
        return false;
    default:
        return true;
    }
}

std::size_t utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

}  // namespace

QString ImportWorkerLines::plainText(const char* bytes, qsizetype size, std::size_t maxBytes) {
    // Invalid bytes each become U+FFFD (three bytes), so more than maxBytes of input is never kept.
    const qsizetype taken = std::min<qsizetype>(size, static_cast<qsizetype>(maxBytes));
    const QList<uint> decoded = QString::fromUtf8(bytes, taken).toUcs4();
    std::u32string kept;
    kept.reserve(static_cast<std::size_t>(decoded.size()));
    std::size_t length = 0;
    for (const uint code : decoded) {
        // The replacement takes one byte, so a three-byte direction override shortens the text.
        // The limit counts what is kept, and the loop stops before a character that would pass it,
        // so none is cut in half.
        const char32_t c = isPlain(code) ? code : U' ';
        length += utf8Length(c);
        if (length > maxBytes) break;
        kept.push_back(c);
    }
    return QString::fromUcs4(kept.data(), static_cast<qsizetype>(kept.size()));
}

// m_partial and m_skipping carry an unfinished line over to the next call, so a cut may fall
// anywhere, even inside a prefix.
void ImportWorkerLines::feed(const char* bytes, qsizetype size) {
    qsizetype at = 0;
    while (at < size) {
        const void* found = std::memchr(bytes + at, '\n', static_cast<std::size_t>(size - at));
        const qsizetype end = found ? static_cast<const char*>(found) - bytes : size;
        if (!m_skipping) {
            // With 8190 bytes held and 5 more before the line break, 2 are appended, the line is
            // acted on and 3 are dropped. A line of exactly 8192 bytes is still whole.
            const qsizetype room = kMaxLineBytes - m_partial.size();
            m_partial.append(bytes + at, std::min(end - at, room));
            if (end - at > room) {
                // The head of an overlong line is acted on now; the rest up to its end is dropped.
                line(m_partial.constData(), m_partial.size());
                m_partial.clear();
                m_skipping = true;
            }
        }
        if (!found) return;
        // An overlong line was already handled when its head filled up; its line break only ends
        // the skipping.
        if (!m_skipping) line(m_partial.constData(), m_partial.size());
        m_partial.clear();
        m_skipping = false;
        at = end + 1;
    }
}

void ImportWorkerLines::line(const char* bytes, qsizetype size) {
    const QByteArrayView text(bytes, size);
    if (text.startsWith("zem-progress ")) {
        bool ok = false;
        const double fraction = text.sliced(13).toDouble(&ok);
        if (ok && std::isfinite(fraction) && fraction >= 0.0 && fraction <= 1.0) m_fraction = fraction;
    } else if (text.startsWith("zem-error ")) {
        m_refusal = plainText(bytes + 10, size - 10, static_cast<std::size_t>(kMaxLineBytes)).trimmed();
    } else if (text.startsWith("zem-log ")) {
        // Counting goes on past the limit, so that logLinesLeftOut() can tell the surplus: 203
        // lines give 3.
        if (++m_logLines <= kMaxLogLines) logLine(bytes, size);
    }
}

// "zem-log <level> <category> <message>" into this process's log under one of its own
// categories; a line of another form is dropped.
void ImportWorkerLines::logLine(const char* bytes, qsizetype size) {
    // Only the first words are needed here, so a long message is not split as a whole.
    const QList<QByteArray> head = QByteArray(bytes, std::min<qsizetype>(size, 80)).split(' ');
    if (head.size() < 3) return;
    const auto level = ky::log::levelNamed(std::string_view(head[1].constData(), static_cast<std::size_t>(head[1].size())));
    const char* category = ky::log::knownCategory(std::string_view(head[2].constData(), static_cast<std::size_t>(head[2].size())));
    if (!level || !category) return;
    // The 3 stands for the spaces after the three words. "zem-log info import" has 19 bytes but
    // adds up to 20, so the minimum keeps the start inside the line and the message is empty.
    const qsizetype at = std::min(size, head[0].size() + head[1].size() + head[2].size() + 3);
    const QByteArray message = plainText(bytes + at, size - at, kMaxLogMessageBytes).toUtf8();
    ky::log::write(*level, category, std::string_view(message.constData(), static_cast<std::size_t>(message.size())));
}
