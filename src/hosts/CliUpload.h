#pragma once
// The upload side of the command-line uploader:
//   vimbra-upload [--host vimbra|korvel] [--direct|--no-direct] FILE...
// Each file is prepared as the upload cycle would, sent with the selected host routine, and its
// address printed on a line of its own on stdout; messages go to stderr. Exit status: 0 when
// every file was sent, 1 when any failed, 2 on bad usage.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTextStream;

namespace vimbra {

class PreferenceStore;

struct UploadArguments {
    std::optional<int> host;    // 0 the Vimbra host, 1 the Korvel host
    std::optional<bool> direct; // the "Direct Link" choice for this run
    QStringList files;
    bool help = false;
    bool version = false;
    QString error; // bad usage when not empty
};

// Reads the arguments after the program name.
UploadArguments ParseUploadArguments(const QStringList& args);
QString UploadUsage();

// Prepares a picture for upload (ProcessResize with Force false): the path of the file to send
// (the same path, or a new file in the temporary folder), or an empty text when it cannot be
// prepared. deleteSource: the given file is a temporary copy of ours (InTempFolder,
// platform/TempFiles.h) and may be removed once a new file was made from it. After the upload
// the file sent is removed when it is such a copy (RemoveTempFile).
using PrepareFunction = std::function<QString(const QString& path, bool deleteSource)>;

struct UploadRun {
    const PreferenceStore& store; // the stored host, "Direct Link" and host addresses
    QString tempFolder;           // the program's temporary folder, with a trailing separator
    QChar decimalSeparator;       // for SizeText
    PrepareFunction prepare;
    QTextStream& out;
    QTextStream& err;
    // When set, each prepared picture goes here instead of to a host routine: it gives the
    // picture's address, or an empty text once it has written why on err.
    std::function<QString(const QString& path)> sendElsewhere = {};
};

// Runs the uploads of the parsed arguments (help, version and usage errors included) and gives
// the exit status.
int RunUploadCommand(const UploadArguments& args, UploadRun& run);

} // namespace vimbra
