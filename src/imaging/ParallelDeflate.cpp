/*
 * Cuts incoming bytes into 1 MB blocks, deflates each in a task of its own and passes the results
 * to the sink in input order as one zlib stream. write() fills the pending block and submit()
 * turns it into a task; emitOldest() waits for the task at the front of the queue, so the output
 * order does not depend on which task ends first. The queue, the dictionary and the running
 * checksum belong to the calling thread. finish() has to come once, after the last write().
 */
#include "imaging/ParallelDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace vimbra {

// hardware_concurrency() may answer 0 when the count is unknown; the lower bound turns that into
// 1.
unsigned CompressionThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

ParallelDeflate::ParallelDeflate(int level, int strategy, unsigned threads, Sink sink)
    : level_(level), strategy_(strategy), threads_(std::max(threads, 1u)), sink_(std::move(sink)) {
    block_.reserve(kBlockSize);
}

ParallelDeflate::~ParallelDeflate() {
    // Let running blocks end before their inputs go away (futures from std::async join anyway).
    for (auto& f : running_)
        if (f.valid())
            f.wait();
}

std::vector<std::uint8_t> ParallelDeflate::DeflateBlock(const std::vector<std::uint8_t>& input,
                                                        const std::vector<std::uint8_t>& dictionary,
                                                        int level, int strategy, bool last) {
    z_stream z{};
    // Negative window bits ask for raw deflate: the blocks are joined into one stream, whose
    // header and checksum are written once, by emitOldest() and finish().
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
        throw std::runtime_error("zlib cannot start compressing");
    struct End {
        z_stream* z;
        ~End() { deflateEnd(z); }
    } end{&z};
    if (!dictionary.empty() &&
        deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK)
        throw std::runtime_error("zlib refused the dictionary");
    std::vector<std::uint8_t> out(deflateBound(&z, input.size()) + 64);
    z.next_in = const_cast<Bytef*>(input.data()); // zlib does not change its input
    z.avail_in = static_cast<uInt>(input.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        // Worked out afresh from total_out each round, because growing the buffer may move it.
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        const int rc = deflate(&z, flush);
        if (rc == Z_STREAM_ERROR)
            throw std::runtime_error("zlib failed while compressing");
        // Output space left over is the sign that a sync flush is complete; a full buffer may mean
        // that more is waiting.
        if ((last && rc == Z_STREAM_END) || (!last && z.avail_in == 0 && z.avail_out > 0))
            break;
        if (z.avail_out == 0)
            out.resize(out.size() * 2);
    }
    out.resize(z.total_out);
    return out;
}

void ParallelDeflate::write(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const std::size_t take = std::min(size, kBlockSize - block_.size());
        block_.insert(block_.end(), data, data + take);
        data += take;
        size -= take;
        if (block_.size() == kBlockSize)
            submit(false);
    }
}

// The last block may be empty: after exactly 2 MB, write() has submitted two full blocks and
// finish() adds an empty one that only ends the stream.
void ParallelDeflate::submit(bool last) {
    // Waiting here keeps at most threads_ blocks, with their inputs and outputs, in memory.
    if (running_.size() >= threads_)
        emitOldest();
    std::vector<std::uint8_t> input;
    input.swap(block_);
    block_.reserve(kBlockSize);
    // Copied before the update below, since a block is primed with the bytes before it, not with
    // its own.
    std::vector<std::uint8_t> dictionary = dictionary_;
    // The next block's dictionary: the last 32 KB of everything so far.
    if (input.size() >= kDictionarySize) {
        dictionary_.assign(input.end() - static_cast<long>(kDictionarySize), input.end());
    } else {
        dictionary_.insert(dictionary_.end(), input.begin(), input.end());
        if (dictionary_.size() > kDictionarySize)
            dictionary_.erase(dictionary_.begin(),
                              dictionary_.end() - static_cast<long>(kDictionarySize));
    }
    const int level = level_, strategy = strategy_;
    running_.push_back(std::async(std::launch::async, [input = std::move(input),
                                                       dictionary = std::move(dictionary), level,
                                                       strategy, last] {
        Done done;
        done.bytes = DeflateBlock(input, dictionary, level, strategy, last);
        done.adler =
            static_cast<std::uint32_t>(adler32(1, input.data(), static_cast<uInt>(input.size())));
        done.length = input.size();
        return done;
    }));
}

void ParallelDeflate::emitOldest() {
    // get() rethrows in the calling thread what the task threw.
    Done done = running_.front().get();
    running_.pop_front();
    if (!headerWritten_) {
        // Deflate, 32 KB window, FLEVEL 3 (what levels 7 to 9 write), no dictionary.
        const std::uint8_t header[2] = {0x78, 0xDA};
        sink_(header, 2);
        headerWritten_ = true;
    }
    sink_(done.bytes.data(), done.bytes.size());
    adler_ = static_cast<std::uint32_t>(
        adler32_combine(adler_, done.adler, static_cast<z_off_t>(done.length)));
}

void ParallelDeflate::finish() {
    submit(true);
    while (!running_.empty())
        emitOldest();
    // The checksum goes out with its highest byte first.
    const std::uint8_t trailer[4] = {
        static_cast<std::uint8_t>(adler_ >> 24), static_cast<std::uint8_t>(adler_ >> 16),
        static_cast<std::uint8_t>(adler_ >> 8), static_cast<std::uint8_t>(adler_)};
    sink_(trailer, 4);
}

} // namespace vimbra
