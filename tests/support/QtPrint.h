// Readable GoogleTest output for Qt value types.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <ostream>

// Overloads stay in the global namespace with Qt's types, so GoogleTest finds them by
// argument-dependent lookup.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
// Items are not quoted: one item "a, b" prints like two items.
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QSize& size, std::ostream* os) { *os << size.width() << 'x' << size.height(); }
