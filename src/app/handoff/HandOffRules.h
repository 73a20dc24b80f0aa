#pragma once
#include "platform/HandOffChannel.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

namespace vimbra {

class HandOffTarget;

using FileExistsTest = std::function<bool(const QString&)>;

// The command line at the first tick: every argument that names an existing file (one leading
// and one trailing double quote removed, empty ones skipped) is queued, a last argument "vimbra"
// or "korvel" selects the host, and the queue timer is armed. Returns true when there was at
// least one argument; without arguments nothing happens.
// A last argument naming a destination (platform/HostKeyword.h) chooses it before any file is
// queued; when there is no such destination no file is queued at all (the pictures were meant
// for that one). Destination descriptions (.sxcu) are offered for adding instead of queued.
bool HandOffCommandLine(const QStringList& args, const FileExistsTest& fileExists,
                        HandOffTarget& target);

// The text of a hand-off message: quoted paths separated by single spaces, optionally followed
// by a space and a host keyword (a destination's too, as on the command line). Returns the reply: 1
// for HandOffId (every quoted path that names an existing file is queued in order, the keyword
// applied, the queue timer armed), 0 for any other id (nothing happens).
int HandOffMessage(quint32 id, const QString& text, const FileExistsTest& fileExists,
                   HandOffTarget& target);

// The files that HandOffCommandLine and HandOffMessage would queue now, in order, without
// queueing anything.
QStringList CommandLineFiles(const QStringList& args, const FileExistsTest& fileExists);
QStringList HandOffTextFiles(const QString& text, const FileExistsTest& fileExists);

// "vimbra" -> 0, "korvel" -> 1 (exact, case-sensitive); -1 for anything else.
int HostKeywordIndex(const QString& word);

// A destination description by its name: ".sxcu" in any letter case.
bool IsDestinationFile(const QString& path);

} // namespace vimbra
