#pragma once
#include <QTextStream>

namespace vimbra {
class Paths;
class PreferenceStore;
} // namespace vimbra

namespace vimbra::destinations {
class DestinationStore;
}

namespace vimbra::cli {

struct CommandLine;

// The upload mode of vimbra-upload: each file is prepared as the upload cycle prepares it
// (ProcessResize with Force false and the stored settings), sent with the host routine of the
// stored host or of --host, and its address printed on stdout; the prepared temporary copy is
// removed. --host names "vimbra", "korvel" or one of the destinations (exactly as it is kept).
// Returns the exit status: 0 when every file was sent, 1 when any failed, 2 for a --host that
// names nothing known.
int RunUpload(const CommandLine& cl, const PreferenceStore& store, const Paths& paths,
              const destinations::DestinationStore& destinations, QTextStream& out,
              QTextStream& err);

} // namespace vimbra::cli
