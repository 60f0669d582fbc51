// The parent's reading of what the import worker writes to its standard error (the protocol is
// described in ModelImportWorker.cpp). The worker has read an outside file and may be under its
// control, so nothing it writes is trusted: a line is bounded (the rest of a longer one is
// dropped), its text is made plain before it reaches this process's log or an error message,
// the number of log lines passed on is bounded, and a progress that is not a number between 0
// and 1 is ignored. One reader per read; the thread that owns it feeds it.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

class ImportWorkerLines {
public:
    // The longest a message of the worker's log may be, in bytes of UTF-8.
    static constexpr std::size_t kMaxLogMessageBytes = 2000;
    // The longest line read; a longer one keeps its head.
    static constexpr qsizetype kMaxLineBytes = 8192;
    // How many of the worker's log lines one read passes on to this process's log.
    static constexpr int kMaxLogLines = 200;

    // Takes the next bytes the worker wrote, in any cut; each whole line is acted on at once.
    void feed(const char* bytes, qsizetype size);
    void feed(const QByteArray& bytes) { feed(bytes.constData(), bytes.size()); }

    // The fraction read that the worker last told (0..1), or -1 before it told one.
    double fraction() const { return m_fraction; }
    // The worker's last "zem-error" text, plain; empty when it sent none.
    const QString& refusal() const { return m_refusal; }
    // Log lines beyond kMaxLogLines that were left out.
    qint64 logLinesLeftOut() const { return m_logLines > kMaxLogLines ? m_logLines - kMaxLogLines : 0; }

    // The bytes as one line of plain text of at most maxBytes bytes of UTF-8: invalid UTF-8 is
    // replaced, and control and format characters (line breaks, escapes, direction overrides)
    // become spaces, so the text can neither start a line of its own nor change how the rest of
    // a log or a terminal shows.
    static QString plainText(const char* bytes, qsizetype size, std::size_t maxBytes);

private:
    void line(const char* bytes, qsizetype size);
    void logLine(const char* bytes, qsizetype size);

    QByteArray m_partial;
    // Inside a line longer than kMaxLineBytes, whose head has been acted on.
    bool m_skipping = false;
    double m_fraction = -1.0;
    QString m_refusal;
    qint64 m_logLines = 0;
};
