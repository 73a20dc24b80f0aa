#pragma once
#include "platform/AsciiText.h"
// Reading host answers: the response-as-text rule and the scraping helpers. Pages are read by
// fixed markers, never by a parser; positions count from 1 and a missing marker is at 0.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vimbra {

// The received bytes as text: a UTF-8 or UTF-16 byte-order mark selects that encoding (UTF-8
// otherwise); the text ends at the first zero character; its lines (split at CR, LF or CR LF)
// are joined again with CRLF after every line.
QString ResponseText(const QByteArray& received);
// The lines of a text, split at CR, LF or CR LF; a break after the last line adds no line.
QStringList TextLines(const QString& text);

// Position of the first occurrence of marker in text, from 1; 0 when absent.
qsizetype Pos(const QString& marker, const QString& text);
// Deletes from the start of text through the end of the first occurrence of marker. False (text
// unchanged) when the marker is absent.
bool CutThrough(QString& text, const QString& marker);
// The text from its start up to, not including, the first occurrence of marker; nullopt-like
// empty result with found=false when the marker is absent.
QString TakeUpTo(const QString& text, const QString& marker, bool* found = nullptr);

} // namespace vimbra
