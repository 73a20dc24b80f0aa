#include "platform/ClipboardKeeperProtocol.h"
#include "platform/linux/desktop/QtClipboard.h"

#include <gtest/gtest.h>

// What can be kept after exit is counted in UTF-8 bytes, as the keeper takes it, not in
// characters.
TEST(QtClipboard, KeepsTextUpToTheKeepersLimitInUtf8Bytes) {
    const vimbra::QtClipboard clipboard;
    const auto max = static_cast<qsizetype>(vimbra::kClipKeeperMaxBytes);
    const QChar eAcute(0x00E9); // two bytes in UTF-8
    using Fate = vimbra::Clipboard::AfterExit;
    EXPECT_EQ(clipboard.afterExit(QString(max, QLatin1Char('a'))), Fate::Kept);
    EXPECT_EQ(clipboard.afterExit(QString(max + 1, QLatin1Char('a'))), Fate::TooLarge);
    EXPECT_EQ(clipboard.afterExit(QString(max / 2, eAcute)), Fate::Kept);
    EXPECT_EQ(clipboard.afterExit(QString(max / 2 + 1, eAcute)), Fate::TooLarge);
}
