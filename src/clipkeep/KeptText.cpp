#include "clipkeep/KeptText.h"

#include <array>

namespace vimbra::clipkeep {

namespace {
constexpr std::string_view kUtf8String = "UTF8_STRING";
constexpr std::string_view kString = "STRING";
// Requestors asking for TEXT let the owner choose the encoding; UTF-8 loses nothing.
constexpr std::array<std::string_view, 3> kUtf8Targets = {kUtf8String, "text/plain;charset=utf-8",
                                                          "TEXT"};
} // namespace

std::optional<std::string> Utf8ToLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            continue;
        }
        // Only two-byte sequences C2..C3 xx encode U+0080..U+00FF.
        if (lead != 0xC2 && lead != 0xC3)
            return std::nullopt;
        if (i + 1 >= utf8.size())
            return std::nullopt;
        const auto next = static_cast<unsigned char>(utf8[i + 1]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        out.push_back(static_cast<char>(((lead & 0x03) << 6) | (next & 0x3F)));
        ++i;
    }
    return out;
}

std::vector<std::string> TextTargets(std::string_view utf8) {
    std::vector<std::string> targets(kUtf8Targets.begin(), kUtf8Targets.end());
    if (Utf8ToLatin1(utf8))
        targets.emplace_back(kString);
    return targets;
}

std::optional<TextForm> ConvertText(std::string_view target, std::string_view utf8) {
    for (std::string_view t : kUtf8Targets) {
        if (target == t) {
            // The MIME form is announced under its own name, the others as UTF8_STRING.
            const std::string_view type =
                target.find('/') != std::string_view::npos ? target : kUtf8String;
            return TextForm{std::string(type), std::string(utf8)};
        }
    }
    if (target == kString) {
        if (std::optional<std::string> latin1 = Utf8ToLatin1(utf8))
            return TextForm{std::string(kString), std::move(*latin1)};
    }
    return std::nullopt;
}

} // namespace vimbra::clipkeep
