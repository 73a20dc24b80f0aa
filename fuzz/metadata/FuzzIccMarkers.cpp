// Joining a JPEG's ICC profile markers. The input is cut into marker payloads (each preceded by
// a one-byte length, times 4 for room), and every fifth payload that is long enough gets the
// marker signature so that most inputs reach the joining. A profile that comes out must split and
// join back to itself.
#include "imaging/IccProfile.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char kSignature[12] = "ICC_PROFILE";
    std::vector<std::vector<std::uint8_t>> payloads;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = std::size_t{data[at]} * 4;
        ++at;
        const std::size_t n = std::min(length, size - at);
        std::vector<std::uint8_t> p(data + at, data + at + n);
        at += n;
        if (payloads.size() % 5 != 4 && p.size() >= sizeof kSignature)
            std::memcpy(p.data(), kSignature, sizeof kSignature);
        payloads.push_back(std::move(p));
    }
    const std::vector<std::span<const std::uint8_t>> spans(payloads.begin(), payloads.end());
    const vimbra::IccProfile profile = vimbra::JoinJpegIccMarkers(spans);
    (void)vimbra::IsRgbProfile(profile);
    if (!profile.empty()) {
        const auto markers = vimbra::SplitJpegIccMarkers(profile);
        const std::vector<std::span<const std::uint8_t>> again(markers.begin(), markers.end());
        if (vimbra::JoinJpegIccMarkers(again) != profile)
            std::abort();
    }
    return 0;
}
