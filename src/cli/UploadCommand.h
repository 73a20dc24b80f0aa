#pragma once
#include <QTextStream>

namespace vimbra {
class Paths;
class PreferenceStore;
} // namespace vimbra

namespace vimbra::cli {

struct CommandLine;

// The upload mode of vimbra-upload: each file is prepared as the upload cycle prepares it
// (ProcessResize with Force false and the stored settings), sent with the host routine of the
// stored host or of --host, and its address printed on stdout; the prepared temporary copy is
// removed. Returns the exit status: 0 when every file was sent, else 1.
int RunUpload(const CommandLine& cl, const PreferenceStore& store, const Paths& paths,
              QTextStream& out, QTextStream& err);

} // namespace vimbra::cli
