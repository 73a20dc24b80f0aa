// Colour profiles in JPEG APP2 markers: joining the pieces, and splitting a profile up again.
#include "Pictures.h"

#include "imaging/IccProfile.h"

#include <gtest/gtest.h>

using namespace vimbra;
using namespace vimbra::test;

namespace {

// Builds the payload of one APP2 marker: the identifier with its closing zero is 12 bytes, then
// the piece number and the number of pieces take one byte each, so the data starts at byte 14.
// Both numbers are written unchecked, which lets the cases below ask for number 0 or count 0.
Bytes Piece(int number, int count, const Bytes& data) {
    Bytes p = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    p.push_back(static_cast<std::uint8_t>(number));
    p.push_back(static_cast<std::uint8_t>(count));
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

// The spans only view the payloads, which must stay alive until the join returns.
Bytes Join(const std::vector<Bytes>& payloads) {
    std::vector<std::span<const std::uint8_t>> spans(payloads.begin(), payloads.end());
    return JoinJpegIccMarkers(spans);
}

} // namespace

TEST(JpegIccMarkers, JoinWholeSetsAndGiveNothingForBrokenOnes) {
    const Bytes a = {1, 2, 3}, b = {4, 5}, c = {6};
    // At 15 bytes this is longer than the 14-byte ICC header, so its identifier has to rule it
    // out, not its length.
    const Bytes other = {'M', 'P', 'F', 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    struct Case {
        const char* name;
        std::vector<Bytes> payloads;
        Bytes expected;
    };
    const Case cases[] = {
        {"one piece", {Piece(1, 1, a)}, a},
        {"three in order", {Piece(1, 3, a), Piece(2, 3, b), Piece(3, 3, c)}, {1, 2, 3, 4, 5, 6}},
        {"three out of order",
         {Piece(3, 3, c), Piece(1, 3, a), Piece(2, 3, b)},
         {1, 2, 3, 4, 5, 6}},
        {"other APP2 markers and short ones passed over",
         {other, Piece(1, 2, a), Bytes{'I', 'C', 'C'}, Piece(2, 2, b)},
         {1, 2, 3, 4, 5}},
        {"none", {other}, {}},
        {"a piece missing", {Piece(1, 3, a), Piece(3, 3, c)}, {}},
        {"a piece twice", {Piece(1, 2, a), Piece(1, 2, a), Piece(2, 2, b)}, {}},
        {"counts differ", {Piece(1, 2, a), Piece(2, 3, b)}, {}},
        {"number 0", {Piece(0, 1, a)}, {}},
        {"number above the count", {Piece(2, 1, a)}, {}},
        {"count 0", {Piece(1, 0, a)}, {}},
        {"pieces without bytes", {Piece(1, 1, {})}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Join(k.payloads), k.expected);
    }
}

TEST(JpegIccMarkers, SplitIntoAtMost255MarkersThatJoinBack) {
    // A marker's two-byte length counts itself, leaving 65535 - 2 = 65533 bytes of payload; the
    // 14-byte ICC header leaves 65519 for the profile.
    constexpr std::size_t kPiece = 65519;
    struct Case {
        std::size_t size;
        std::size_t markers;
    };
    const Case cases[] = {
        {1, 1}, {kPiece, 1}, {kPiece + 1, 2}, {255 * kPiece, 255}, {255 * kPiece + 1, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Bytes profile(c.size);
        // i * 7 alone would repeat every 256 bytes; the i / 251 term shifts the pattern along the
        // profile.
        for (std::size_t i = 0; i < profile.size(); ++i)
            profile[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        const auto markers = SplitJpegIccMarkers(profile);
        ASSERT_EQ(markers.size(), c.markers);
        for (const auto& m : markers)
            EXPECT_LE(m.size(), 65533u);
        // One byte past 255 full pieces would need a 256th, which a one-byte count cannot hold, so
        // no markers come back and there is nothing to join.
        if (c.markers > 0) {
            EXPECT_EQ(Join(markers), profile);
        }
    }
}
