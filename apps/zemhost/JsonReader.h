// Reads values from the JSON of the drawing file and the WalkAbout store: each call checks one
// value and returns a fallback when it is absent or wrong, and the first problem is kept so that
// the caller refuses the whole file with one message. Plain value; one reader per file read.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>

class JsonReader {
public:
    // `noun` names a value in the messages: "the <noun> "key" is out of range".
    explicit JsonReader(QString noun) : m_noun(std::move(noun)) {}

    QString problem;

    void fail(const QString& what) {
        if (problem.isEmpty()) problem = what;
    }
    double number(const QJsonObject& o, const char* key, double fallback, double lo, double hi) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return fallback;
        if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < lo || v.toDouble() > hi) {
            failValue(key, "is out of range");
            return fallback;
        }
        return v.toDouble();
    }
    QString text(const QJsonObject& o, const char* key, const QString& fallback = {}) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return fallback;
        if (!v.isString()) failValue(key, "is not text");
        return v.toString(fallback);
    }

protected:
    // "the <noun> "key" <what>"
    void failValue(const char* key, const char* what) {
        fail(QStringLiteral("the %1 \"%2\" %3").arg(m_noun, QLatin1String(key), QLatin1String(what)));
    }

private:
    QString m_noun;
};
