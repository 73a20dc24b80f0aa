#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <vector>

namespace vimbra {

// One zlib stream (RFC 1950) compressed on several threads the way pigz does it: the input is cut
// into blocks, each block is deflated on its own with the 32 KB before it as preset dictionary
// and ends on a byte boundary (a sync flush; the last block finishes the stream), and the
// checksum is put together from the blocks' Adler-32 values. Any zlib inflater reads the result
// as one stream. A single block gives exactly the bytes zlib's own deflate() gives.
// zlib offers no parallel compression, hence this class.
class ParallelDeflate {
public:
    using Sink = std::function<void(const std::uint8_t* data, std::size_t size)>;
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
    static constexpr std::size_t kDictionarySize = 32768;

    // threads: how many blocks may be compressed at once (at least 1). Compressed bytes go to
    // sink in order, from the calling thread. Errors throw std::runtime_error.
    ParallelDeflate(int level, int strategy, unsigned threads, Sink sink);
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    void write(const std::uint8_t* data, std::size_t size);
    // Compresses what is left and writes the checksum.
    void finish();

    // What one block compresses to, given the dictionary before it (empty for the first block).
    static std::vector<std::uint8_t> DeflateBlock(const std::vector<std::uint8_t>& input,
                                                  const std::vector<std::uint8_t>& dictionary,
                                                  int level, int strategy, bool last);

private:
    struct Done {
        std::vector<std::uint8_t> bytes;
        std::uint32_t adler = 1;
        std::size_t length = 0;
    };
    void submit(bool last);
    void emitOldest();

    int level_;
    int strategy_;
    unsigned threads_;
    Sink sink_;
    std::vector<std::uint8_t> block_;
    std::vector<std::uint8_t> dictionary_;
    std::deque<std::future<Done>> running_;
    std::uint32_t adler_ = 1;
    bool headerWritten_ = false;
};

// Threads to compress with: the processors there are, at most 4.
unsigned CompressionThreads();

} // namespace vimbra
