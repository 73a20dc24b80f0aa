/*
 * Carries an ICC profile into and out of JPEG APP2 markers. Joining puts the pieces into slots by
 * sequence number, so the markers may come in any order, then copies them out slot by slot, giving
 * up at an empty one. Splitting cuts a profile into numbered pieces that joining accepts.
 */
#include "imaging/IccProfile.h"

#include <algorithm>
#include <cstring>

namespace vimbra {
namespace {

constexpr std::uint8_t kSignature[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr std::size_t kHeader = sizeof kSignature + 2;
// The largest marker payload (65533) less the header.
constexpr std::size_t kMostPerMarker = 65533 - kHeader;

} // namespace

IccProfile JoinJpegIccMarkers(const std::vector<std::span<const std::uint8_t>>& payloads) {
    std::vector<std::span<const std::uint8_t>> pieces;
    int count = 0;
    for (const auto& p : payloads) {
        if (p.size() < kHeader || std::memcmp(p.data(), kSignature, sizeof kSignature) != 0)
            continue;
        const int number = p[sizeof kSignature];
        const int total = p[sizeof kSignature + 1];
        if (total == 0 || (count != 0 && total != count) || number < 1 || number > total)
            return {};
        // The first ICC marker fixes the count, and with it the number of slots; later ones must
        // agree.
        if (count == 0) {
            count = total;
            pieces.resize(static_cast<std::size_t>(total));
        }
        auto& piece = pieces[static_cast<std::size_t>(number - 1)];
        // A null pointer marks a slot not yet filled. A piece without bytes still points past its
        // header, so it counts as given.
        if (piece.data() != nullptr)
            return {};
        piece = p.subspan(kHeader);
    }
    IccProfile profile;
    for (const auto& piece : pieces) {
        if (piece.data() == nullptr)
            return {};
        profile.insert(profile.end(), piece.begin(), piece.end());
    }
    return profile;
}

std::vector<std::vector<std::uint8_t>> SplitJpegIccMarkers(std::span<const std::uint8_t> profile) {
    // Rounds up: 65519 bytes need one marker, 65520 need two.
    const std::size_t markers = (profile.size() + kMostPerMarker - 1) / kMostPerMarker;
    // Number and count are one byte each, which sets the limit of 255.
    if (markers == 0 || markers > 255)
        return {};
    std::vector<std::vector<std::uint8_t>> out;
    for (std::size_t i = 0; i < markers; ++i) {
        const auto piece = profile.subspan(
            i * kMostPerMarker, std::min(kMostPerMarker, profile.size() - i * kMostPerMarker));
        std::vector<std::uint8_t> payload(kSignature, kSignature + sizeof kSignature);
        payload.push_back(static_cast<std::uint8_t>(i + 1));
        payload.push_back(static_cast<std::uint8_t>(markers));
        payload.insert(payload.end(), piece.begin(), piece.end());
        out.push_back(std::move(payload));
    }
    return out;
}

bool IsRgbProfile(std::span<const std::uint8_t> profile) {
    // The size test keeps the read at byte 16 within the profile.
    return profile.size() >= 128 && std::memcmp(profile.data() + 16, "RGB ", 4) == 0;
}

} // namespace vimbra
