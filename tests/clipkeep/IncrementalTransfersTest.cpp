#include "clipkeep/IncrementalTransfers.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using vimbra::clipkeep::ChunkBytes;
using vimbra::clipkeep::IncrementalTransfers;
using vimbra::clipkeep::TransferClock;

namespace {

using Destination = IncrementalTransfers::Destination;

// Takes every chunk of the transfer to `to`; the bytes in order, or "<none>" when there is none.
std::string Drain(IncrementalTransfers& t, Destination to, std::size_t* chunks = nullptr) {
    std::string all;
    for (std::size_t n = 0;; ++n) {
        const auto chunk = t.next(to, TransferClock::now());
        if (!chunk)
            return n == 0 ? "<none>" : all + "<unfinished>";
        EXPECT_LE(chunk->bytes.size(), t.chunkBytes());
        EXPECT_EQ(chunk->type, 7u);
        if (chunk->bytes.empty()) {
            if (chunks)
                *chunks = n;
            return all;
        }
        all += chunk->bytes;
    }
}

} // namespace

TEST(IncrementalTransfers, ChunkFitsOneRequestAndStaysModest) {
    struct Case {
        long units;
        std::size_t bytes;
    } cases[] = {
        {65535, 65535 * 4 - 100},   // the core protocol's largest request
        {4194303, 65535 * 4 - 100}, // big requests: no larger chunks
        {16384, 16384 * 4 - 100},   // a server taking less
        {0, 4096 * 4 - 100},        // nonsense: the least any server takes
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChunkBytes(c.units), c.bytes) << c.units;
}

// Several requestors, and several properties of one requestor, are served side by side, each
// getting its bytes in order and an empty chunk at the end; a new request to the same place
// starts over.
TEST(IncrementalTransfers, ChunksReassembleAndEndEmpty) {
    IncrementalTransfers t(10, 4, 10s);
    EXPECT_FALSE(t.needsChunks(10));
    EXPECT_TRUE(t.needsChunks(11));
    const std::string a = "0123456789abcdefghij"; // exactly two chunks
    const std::string b = "the quick brown fox jumps";
    const auto now = TransferClock::now();
    ASSERT_TRUE(t.start({1, 100}, 7, a, now));
    ASSERT_TRUE(t.start({2, 100}, 7, b, now));
    ASSERT_TRUE(t.start({1, 101}, 7, "stale", now));
    ASSERT_TRUE(t.start({1, 101}, 7, b + b, now)); // replaces the one before
    EXPECT_EQ(t.next({1, 100}, now)->bytes, "0123456789");
    EXPECT_EQ(t.next({2, 100}, now)->bytes, "the quick ");

    std::size_t chunks = 0;
    EXPECT_EQ(Drain(t, {1, 101}, &chunks), b + b);
    EXPECT_EQ(chunks, 5u);
    EXPECT_EQ(Drain(t, {1, 100}), "abcdefghij");
    EXPECT_TRUE(t.goesTo(2));
    EXPECT_FALSE(t.goesTo(1));
    EXPECT_EQ(Drain(t, {2, 100}), "brown fox jumps");
    EXPECT_EQ(Drain(t, {2, 100}), "<none>");
    EXPECT_TRUE(t.empty());
    EXPECT_FALSE(t.nextDeadline());
}

// Transfers are bounded in number; those to a vanished window, and stalled ones, are given up,
// which frees their places. Taking a chunk restarts the stall timeout.
TEST(IncrementalTransfers, VanishedAndStalledTransfersAreGivenUp) {
    IncrementalTransfers t(4, 3, 10s);
    const auto t0 = TransferClock::now();
    ASSERT_TRUE(t.start({1, 100}, 7, "aaaaaaaa", t0));
    ASSERT_TRUE(t.start({1, 101}, 7, "bbbbbbbb", t0));
    ASSERT_TRUE(t.start({2, 100}, 7, "cccccccc", t0));
    EXPECT_FALSE(t.start({3, 100}, 7, "dddddddd", t0));
    EXPECT_EQ(t.nextDeadline(), t0 + 10s);

    t.drop(1);
    EXPECT_EQ(t.next({1, 100}, t0), std::nullopt);
    EXPECT_EQ(t.next({1, 101}, t0), std::nullopt);
    ASSERT_TRUE(t.start({3, 100}, 7, "dddddddd", t0));

    ASSERT_TRUE(t.next({3, 100}, t0 + 6s)); // window 3 moves on, window 2 stalls
    EXPECT_EQ(t.nextDeadline(), t0 + 10s);
    EXPECT_TRUE(t.expire(t0 + 9s).empty());
    EXPECT_EQ(t.expire(t0 + 10s), std::vector<IncrementalTransfers::Xid>{2});
    EXPECT_EQ(t.nextDeadline(), t0 + 16s);
    EXPECT_EQ(t.next({3, 100}, t0 + 15s)->bytes, "dddd");
    EXPECT_TRUE(t.expire(t0 + 20s).empty());
    EXPECT_EQ(t.next({3, 100}, t0 + 20s)->bytes, "");
    EXPECT_TRUE(t.empty());
}
