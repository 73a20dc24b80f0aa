#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vimbra::clipkeep {

// The kept text in the form a requestor asks for: the property type to announce and the bytes.
struct TextForm {
    std::string type;
    std::string bytes;
};

// The text forms offered for UTF-8 text, by target name. STRING (Latin-1) is offered only when
// every character has a Latin-1 form.
std::vector<std::string> TextTargets(std::string_view utf8);

// The text converted for a target; nullopt when the target is not a text form of this text.
std::optional<TextForm> ConvertText(std::string_view target, std::string_view utf8);

// Latin-1 bytes of UTF-8 text; nullopt for malformed UTF-8 or a character above U+00FF.
std::optional<std::string> Utf8ToLatin1(std::string_view utf8);

} // namespace vimbra::clipkeep
