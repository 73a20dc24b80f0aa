#pragma once
// Texts written into desktop entries and shell scripts for other programs to run.
#include <QString>

namespace vimbra {

// One argument of a desktop entry's Exec line: a literal '%' doubled, and the argument put in
// double quotes (with '"', '`', '$' and '\' escaped by a backslash) when it holds a character
// the desktop-entry rules reserve, such as a blank.
QString ExecArgument(const QString& argument);

// A value as a desktop entry's string value holds it: '\' doubled, line break, tab and carriage
// return as \n, \t and \r.
QString DesktopEntryValue(const QString& value);

// One argument for a POSIX shell, in single quotes.
QString ShellArgument(const QString& argument);

} // namespace vimbra
