// The clipboard's Wayland rules, on the offscreen platform: text goes to wl-copy where it is
// installed (and then not to the toolkit's clipboard, which would take it back as the program
// ends), the toolkit's clipboard is the fallback that lasts only while the program runs, and
// reading depends on one of our windows having the focus.
#include "platform/linux/desktop/QtClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace vimbra {
namespace {

using Fate = Clipboard::AfterExit;

class WaylandClipboard : public ::testing::Test {
protected:
    // A stand-in for wl-copy in the test folder: records its arguments and input, then runs
    // `last` (how it ends).
    QString wlCopy(const char* last) {
        const QString path = dir_.filePath(QStringLiteral("wl-copy"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nD='" + QFile::encodeName(dir_.path()) +
                "'\nprintf '[%s]' \"$@\" >\"$D/arguments\"\ncat >\"$D/input\"\n" + last + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QByteArray read(const char* name) const {
        QFile f(dir_.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir_;
};

TEST_F(WaylandClipboard, TextGoesToWlCopyWhereItWorksElseToTheToolkitForTheRunOnly) {
    const QString address = QStringLiteral("https://vimbra.localhost/i/\u00e9t\u00e9.png");
    struct Case {
        const char* name;
        const char* wlCopyEnd; // null: no wl-copy installed
        Fate fate;
        bool toolkitHasIt;
    } cases[] = {
        {"wl-copy takes it", "exit 0", Fate::Kept, false},
        {"wl-copy fails", "exit 1", Fate::WhileRunning, true},
        {"no wl-copy", nullptr, Fate::WhileRunning, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QtClipboard::Desktop desktop;
        desktop.wayland = true;
        if (c.wlCopyEnd != nullptr)
            desktop.wlCopy = wlCopy(c.wlCopyEnd);
        QtClipboard clipboard(desktop);
        // Told before anything is copied too, so the first copy's note is right.
        EXPECT_EQ(clipboard.afterExit(address), c.wlCopyEnd ? Fate::Kept : Fate::WhileRunning);
        clipboard.setText(address);
        // wl-copy's outcome is learnt from the event loop, once it has read the text.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return clipboard.afterExit(address) == c.fate &&
                       (c.wlCopyEnd == nullptr || read("input") == address.toUtf8());
            },
            10000));
        EXPECT_EQ(clipboard.afterExit(address), c.fate);
        EXPECT_EQ(QApplication::clipboard()->text(),
                  c.toolkitHasIt ? address : QStringLiteral("before"));
        if (c.wlCopyEnd != nullptr) {
            EXPECT_EQ(QString::fromUtf8(read("input")), address);
            EXPECT_EQ(read("arguments"), "[--type][text/plain;charset=utf-8]");
        }
    }
}

// wl-copy is not waited for: the window goes on while it starts, one that never goes into the
// background is given up after its time and the toolkit's clipboard takes the text, and one
// still starting as the clipboard goes (the program ends) is waited for, so that the address
// copied last is not lost.
TEST_F(WaylandClipboard, WlCopyIsWatchedFromTheEventLoop) {
    const QString address = QStringLiteral("https://vimbra.localhost/i/a.png");
    QtClipboard::Desktop desktop;
    desktop.wayland = true;
    // It goes into the background only once the test opens the gate.
    desktop.wlCopy = wlCopy("while [ ! -e \"$D/go\" ]; do sleep 0.05; done; touch \"$D/done\"");
    {
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QtClipboard clipboard(desktop);
        clipboard.setText(address); // returns while wl-copy waits at the gate
        EXPECT_EQ(clipboard.afterExit(address), Fate::Kept);
        QFile go(dir_.filePath(QStringLiteral("go")));
        ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    } // the clipboard goes: the start under way is waited for
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("done"))));
    EXPECT_EQ(QString::fromUtf8(read("input")), address);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    // Never in the background: given up, and the toolkit has the text.
    desktop.wlCopy = wlCopy("exec sleep 60");
    desktop.wlCopyStart = std::chrono::milliseconds(300);
    QtClipboard clipboard(desktop);
    clipboard.setText(address);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return clipboard.afterExit(address) == Fate::WhileRunning; }, 10000));
    EXPECT_EQ(QApplication::clipboard()->text(), address);
}

TEST_F(WaylandClipboard, TooLargeTextIsNotHandedOn) {
    QtClipboard::Desktop desktop;
    desktop.wayland = true;
    desktop.wlCopy = wlCopy("exit 0");
    QtClipboard clipboard(desktop);
    const QString huge(16 * 1024 * 1024 + 1, QLatin1Char('a'));
    EXPECT_EQ(clipboard.afterExit(huge), Fate::TooLarge);
}

// Readable only while one of our windows has the focus, and the focus coming to one makes the
// program look at the clipboard again; elsewhere always readable.
TEST(QtClipboardFocus, ReadableWithFocusOnlyAndTheFocusComingIsAChange) {
    QtClipboard::Desktop wayland;
    wayland.wayland = true;
    QtClipboard clipboard(wayland);
    QtClipboard elsewhere(QtClipboard::Desktop{});
    QSignalSpy changed(&clipboard, &Clipboard::changed);
    QSignalSpy changedElsewhere(&elsewhere, &Clipboard::changed);
    ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
    EXPECT_FALSE(clipboard.readableNow());
    EXPECT_TRUE(elsewhere.readableNow());

    auto window = std::make_unique<QWidget>();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(clipboard.readableNow());
    EXPECT_GE(changed.size(), 1);
    EXPECT_EQ(changedElsewhere.size(), 0);

    window.reset();
    ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
    EXPECT_FALSE(clipboard.readableNow());
}

} // namespace
} // namespace vimbra
