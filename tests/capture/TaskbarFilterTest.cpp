#include "platform/TaskbarFilter.h"

#include <gtest/gtest.h>

namespace vimbra {
namespace {

TEST(TaskbarFilter, KeepsWhatATaskbarShows) {
    using T = WindowFacts::Type;
    struct Case {
        const char* name;
        WindowFacts facts;
        bool shown;
    } const cases[] = {
        {"a window without a type", {}, true},
        {"a normal window", {false, false, {T::Normal}}, true},
        {"a transient window", {true, false, {T::Normal}}, false},
        {"a window that skips the taskbar", {false, true, {}}, false},
        {"a dock", {false, false, {T::Dock}}, false},
        {"the desktop", {false, false, {T::Desktop}}, false},
        {"a utility window", {false, false, {T::Utility}}, false},
        {"a toolbar", {false, false, {T::Toolbar}}, false},
        {"the first known type decides", {false, false, {T::Utility, T::Normal}}, false},
        {"...also for a normal one", {false, false, {T::Normal, T::Dialog}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowsOnTaskbar(c.facts), c.shown) << c.name;
}

} // namespace
} // namespace vimbra
