#include "platform/PathText.h"

#include <gtest/gtest.h>

using vimbra::EnsureTrailingBackslash;

TEST(EnsureTrailingBackslash, AppendsOneSeparatorOnlyWhenMissing) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"/", "/"},
        {"/home/u/Captures", "/home/u/Captures/"},
        {"/home/u/Captures/", "/home/u/Captures/"},
        {"screenshot", "screenshot/"},
        {"a//", "a//"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnsureTrailingBackslash(QString::fromUtf8(c.in)), QString::fromUtf8(c.out))
            << c.in;
}
