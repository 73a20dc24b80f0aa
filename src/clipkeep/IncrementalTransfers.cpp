#include "clipkeep/IncrementalTransfers.h"

#include <algorithm>

namespace vimbra::clipkeep {

namespace {
// Requests of the core protocol count at most 65535 units; the chunk stays within that even
// where the big requests extension allows more.
constexpr long kChunkUnitsCap = 65535;
// Room for the header of the property change request, with some to spare.
constexpr std::size_t kRequestHeaderBytes = 100;
} // namespace

std::size_t ChunkBytes(long maxRequestUnits) {
    const long units = std::clamp<long>(maxRequestUnits, 4096, kChunkUnitsCap);
    return static_cast<std::size_t>(units) * 4 - kRequestHeaderBytes;
}

IncrementalTransfers::IncrementalTransfers(std::size_t chunkBytes, std::size_t maxTransfers,
                                           TransferClock::duration stallTimeout)
    : chunkBytes_(chunkBytes), maxTransfers_(maxTransfers), stallTimeout_(stallTimeout) {}

bool IncrementalTransfers::start(Destination to, Xid type, std::string bytes,
                                 TransferClock::time_point now) {
    const auto same = [&](const Transfer& t) { return t.to == to; };
    std::erase_if(transfers_, same);
    if (transfers_.size() >= maxTransfers_)
        return false;
    transfers_.push_back(Transfer{to, type, std::move(bytes), 0, now});
    return true;
}

std::optional<IncrementalTransfers::Chunk>
IncrementalTransfers::next(Destination to, TransferClock::time_point now) {
    const auto it = std::find_if(transfers_.begin(), transfers_.end(),
                                 [&](const Transfer& t) { return t.to == to; });
    if (it == transfers_.end())
        return std::nullopt;
    const std::size_t left = it->bytes.size() - it->sent;
    if (left == 0) {
        const Chunk last{it->type, {}};
        transfers_.erase(it);
        return last;
    }
    const std::size_t n = std::min(left, chunkBytes_);
    const Chunk chunk{it->type, std::string_view(it->bytes).substr(it->sent, n)};
    it->sent += n;
    it->lastMove = now;
    return chunk;
}

void IncrementalTransfers::drop(Xid window) {
    std::erase_if(transfers_, [&](const Transfer& t) { return t.to.window == window; });
}

std::vector<IncrementalTransfers::Xid> IncrementalTransfers::expire(TransferClock::time_point now) {
    std::vector<Xid> windows;
    std::erase_if(transfers_, [&](const Transfer& t) {
        if (now - t.lastMove < stallTimeout_)
            return false;
        windows.push_back(t.to.window);
        return true;
    });
    return windows;
}

bool IncrementalTransfers::goesTo(Xid window) const {
    return std::any_of(transfers_.begin(), transfers_.end(),
                       [&](const Transfer& t) { return t.to.window == window; });
}

std::optional<TransferClock::time_point> IncrementalTransfers::nextDeadline() const {
    std::optional<TransferClock::time_point> first;
    for (const Transfer& t : transfers_) {
        const TransferClock::time_point deadline = t.lastMove + stallTimeout_;
        if (!first || deadline < *first)
            first = deadline;
    }
    return first;
}

} // namespace vimbra::clipkeep
