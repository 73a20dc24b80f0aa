#pragma once
// The bookkeeping of incremental selection transfers (the X INCR protocol): text too large for
// one property change goes to the requestor in chunks, the next one each time the requestor has
// deleted the property it read, ending with an empty chunk. No X calls here: the keeper does
// those and asks this what to write.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vimbra::clipkeep {

using TransferClock = std::chrono::steady_clock;

// The most bytes one property change carries, for a server that takes requests of up to
// `maxRequestUnits` four-byte units (the larger of what Xlib reports with and without the big
// requests extension). Kept at most about 256 KiB so that a chunk never holds up the server.
std::size_t ChunkBytes(long maxRequestUnits);

class IncrementalTransfers {
public:
    using Xid = unsigned long; // a window or an atom as Xlib passes it

    // Where a transfer goes: the requestor's window and the property it reads.
    struct Destination {
        Xid window = 0;
        Xid property = 0;
        bool operator==(const Destination&) const = default;
    };
    // What to write next: `bytes` into the destination's property with `type`; the transfer is
    // over once `bytes` is empty. `bytes` is valid until the next call.
    struct Chunk {
        Xid type = 0;
        std::string_view bytes;
    };

    IncrementalTransfers(std::size_t chunkBytes, std::size_t maxTransfers,
                         TransferClock::duration stallTimeout);

    std::size_t chunkBytes() const { return chunkBytes_; }
    // Whether `bytes` needs a transfer in chunks rather than one property change.
    bool needsChunks(std::size_t bytes) const { return bytes > chunkBytes_; }

    // Begins a transfer of `bytes`, announced as `type`; one already going to the same
    // destination is replaced. False when `maxTransfers` others are going on.
    bool start(Destination to, Xid type, std::string bytes, TransferClock::time_point now);
    // The next chunk once the requestor has deleted the property at `to`; nullopt when no
    // transfer goes there. The empty last chunk ends the transfer.
    std::optional<Chunk> next(Destination to, TransferClock::time_point now);
    // Gives up every transfer to a window (it is gone).
    void drop(Xid window);
    // Gives up the transfers whose requestor has not asked for a chunk for the stall timeout;
    // returns their windows.
    std::vector<Xid> expire(TransferClock::time_point now);

    // Whether a transfer still goes to the window.
    bool goesTo(Xid window) const;
    bool empty() const { return transfers_.empty(); }
    // When the stalest transfer times out; nullopt when there is none.
    std::optional<TransferClock::time_point> nextDeadline() const;

private:
    struct Transfer {
        Destination to;
        Xid type;
        std::string bytes;
        std::size_t sent;
        TransferClock::time_point lastMove;
    };

    std::size_t chunkBytes_;
    std::size_t maxTransfers_;
    TransferClock::duration stallTimeout_;
    std::vector<Transfer> transfers_;
};

} // namespace vimbra::clipkeep
