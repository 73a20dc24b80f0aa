#include "clipkeep/KeptText.h"

#include <gtest/gtest.h>

#include <algorithm>

using vimbra::clipkeep::ConvertText;
using vimbra::clipkeep::TextTargets;

TEST(KeptText, EachTargetGetsItsTypeAndEncoding) {
    struct Case {
        const char* target;
        const char* text;
        const char* type; // nullptr: refused
        const char* bytes;
    } cases[] = {
        {"UTF8_STRING", "http://a/\xC3\xA9", "UTF8_STRING", "http://a/\xC3\xA9"},
        {"TEXT", "\xCE\xA9", "UTF8_STRING", "\xCE\xA9"},
        {"text/plain;charset=utf-8", "\xCE\xA9", "text/plain;charset=utf-8", "\xCE\xA9"},
        {"STRING", "http://a/b", "STRING", "http://a/b"},
        {"STRING", "\xC3\xA9\xC2\xA0\xC3\xBF", "STRING", "\xE9\xA0\xFF"},
        {"STRING", "\xC4\x80", nullptr, nullptr}, // U+0100, beyond Latin-1
        {"STRING", "\xCE\xA9", nullptr, nullptr}, // U+03A9
        {"STRING", "a\xC3", nullptr, nullptr},    // cut short
        {"STRING", "\xC3(", nullptr, nullptr},    // not a continuation byte
        {"STRING", "\xC1\x81", nullptr, nullptr}, // overlong 'A'
        {"STRING", "\xA9", nullptr, nullptr},     // stray continuation byte
        {"image/png", "http://a/b", nullptr, nullptr},
        {"TARGETS", "http://a/b", nullptr, nullptr},
        {"text/plain", "http://a/b", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " / " + c.text);
        const auto form = ConvertText(c.target, c.text);
        if (c.type == nullptr) {
            EXPECT_FALSE(form.has_value());
            continue;
        }
        ASSERT_TRUE(form.has_value());
        EXPECT_EQ(form->type, c.type);
        EXPECT_EQ(form->bytes, c.bytes);
    }
}

TEST(KeptText, StringIsOfferedOnlyForLatin1Text) {
    const auto offers = [](const char* text, const char* target) {
        const std::vector<std::string> t = TextTargets(text);
        return std::find(t.begin(), t.end(), target) != t.end();
    };
    for (const char* target : {"UTF8_STRING", "TEXT", "text/plain;charset=utf-8"}) {
        EXPECT_TRUE(offers("http://a/b", target)) << target;
        EXPECT_TRUE(offers("\xCE\xA9", target)) << target;
    }
    EXPECT_TRUE(offers("http://a/\xC3\xA9", "STRING"));
    EXPECT_FALSE(offers("http://a/\xCE\xA9", "STRING"));
}
