// Off X11 (here the offscreen platform) the captures are unavailable with a reason, and F11 is
// refused; the rest of the platform still stands.
#include "platform/GlobalHotKey.h"
#include "platform/ScreenGrabber.h"
#include "platform/linux/LinuxPlatform.h"

#include <gtest/gtest.h>

namespace vimbra {
namespace {

TEST(CaptureFallback, NoX11MeansNoCapturesAndNoF11) {
    const Platform platform = MakeLinuxPlatform();
    ASSERT_NE(platform.screen, nullptr);
    ASSERT_NE(platform.hotKey, nullptr);
    EXPECT_FALSE(platform.screen->available());
    EXPECT_EQ(platform.screen->unavailableReason(),
              QStringLiteral("Screen captures need an X11 session"));
    EXPECT_TRUE(platform.screen->grabScreen(QRect(0, 0, 10, 10)).isNull());
    EXPECT_FALSE(platform.hotKey->grabF11());
    EXPECT_NE(platform.clipboard, nullptr);
}

} // namespace
} // namespace vimbra
