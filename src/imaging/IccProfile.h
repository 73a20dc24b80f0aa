#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vimbra {

// An ICC colour profile, the bytes as the file carries them.
using IccProfile = std::vector<std::uint8_t>;

// A JPEG carries its profile in APP2 markers, each "ICC_PROFILE\0", its sequence number (from 1),
// the number of markers, and a piece of the profile. Joins the pieces from the APP2 payloads given
// in file order (other APP2 markers are passed over). Gives an empty profile when there is none or
// when the markers do not make a whole profile: numbers out of range, a count that differs
// between markers, a piece missing or given twice, or no bytes at all.
IccProfile JoinJpegIccMarkers(const std::vector<std::span<const std::uint8_t>>& payloads);

// The APP2 payloads that carry `profile` in a JPEG, at most 65519 profile bytes each. Empty when
// the profile is empty or needs more than 255 markers.
std::vector<std::vector<std::uint8_t>> SplitJpegIccMarkers(std::span<const std::uint8_t> profile);

// Whether the profile is one for RGB pixels (its header's data colour space is 'RGB '): the only
// kind that still describes the pixels the prepared file holds, which are always RGB.
bool IsRgbProfile(std::span<const std::uint8_t> profile);

} // namespace vimbra
