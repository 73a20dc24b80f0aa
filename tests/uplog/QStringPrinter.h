#pragma once
// Lets GoogleTest print QString values (and containers of them) readably.
#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
