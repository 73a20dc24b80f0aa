#pragma once
// The host keyword that may end a hand-off text or the program's command line: "vimbra" or
// "korvel" for the two built-in hosts, or "destination=" followed by the name of one of the
// user's destinations, percent-encoded (UTF-8), so that it holds no double quote, space or line
// break. A program that does not know a keyword ignores it.
#include <QString>

#include <optional>

namespace vimbra {

struct HostKeyword {
    int host = -1;       // 0 the Vimbra host, 1 the Korvel host, -1 a destination
    QString destination; // the destination's name when host is -1
};

// The keyword for a host given by the user: "vimbra" and "korvel" stand for themselves, any
// other name is a destination's.
QString HostKeywordFor(const QString& hostOrDestination);

// What a keyword names; nothing for a word that is no keyword (exact letter case).
std::optional<HostKeyword> ParseHostKeyword(const QString& word);

} // namespace vimbra
