// The full instance's end of the channel: messages reach the rules or the show request.
#include "app/handoff/HandOffPane.h"
#include "RecordingTarget.h"
#include "platform/CaptureCommands.h"
#include "platform/fake/FakeHandOff.h"
#include "uplog/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vimbra;

TEST(HandOffPane, TextAndShowRequestsReachTheTarget) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a b.jpg"));
    QFile(a).open(QIODevice::WriteOnly);
    fake::FakeHandOffServer server;
    RecordingTarget target;
    HandOffPane pane(server, target); // the real file system
    QString error;
    ASSERT_TRUE(pane.Listen(error));
    EXPECT_TRUE(server.listening);

    pane.Release();
    const QString text =
        QStringLiteral("\"%1\" \"%2\" korvel").arg(a, dir.filePath(QStringLiteral("gone.jpg")));
    EXPECT_EQ(server.receive({HandOffKindText, HandOffId, text}), 1u);
    EXPECT_EQ(server.receive({HandOffKindShow, HandOffId, {}}), 0u);
    pane.Drain();
    EXPECT_EQ(target.events,
              QStringList({QStringLiteral("add ") + a, QStringLiteral("host 1"),
                           QStringLiteral("arm"), QStringLiteral("show after files")}));
    // A show request on its own (a sender without files).
    EXPECT_EQ(server.receive({HandOffKindShow, HandOffId, {}}), 0u);
    pane.Drain();
    EXPECT_EQ(target.events.last(), QStringLiteral("show"));
}

TEST(HandOffPane, MessagesWithAnotherIdDoNothing) {
    fake::FakeHandOffServer server;
    RecordingTarget target;
    HandOffPane pane(server, target, [](const QString&) { return true; });
    EXPECT_EQ(server.receive({HandOffKindText, 71420, QStringLiteral("\"/a.jpg\" korvel")}), 0u);
    EXPECT_EQ(server.receive({HandOffKindShow, 71420, {}}), 0u);
    EXPECT_TRUE(target.events.isEmpty());
}

TEST(HandOffPane, AFolderIsNoFile) {
    QTemporaryDir dir;
    fake::FakeHandOffServer server;
    RecordingTarget target;
    HandOffPane pane(server, target);
    pane.Release();
    EXPECT_EQ(server.receive(
                  {HandOffKindText, HandOffId, QLatin1Char('"') + dir.path() + QLatin1Char('"')}),
              1u);
    pane.Drain();
    EXPECT_EQ(target.events, QStringList{QStringLiteral("arm")});
}

// The answer comes before the files are looked at: queueing may show a message box, and the
// sender must not wait behind it. Until the first tick (Release) messages are only kept, so the
// command line's files come first; the pane is idle only once all it took is queued.
TEST(HandOffPane, AnswersAtOnceAndQueuesAfterTheFirstTickInOrder) {
    fake::FakeHandOffServer server;
    RecordingTarget target;
    HandOffPane pane(server, target, [](const QString&) { return true; });
    EXPECT_TRUE(pane.idle());
    EXPECT_EQ(server.receive({HandOffKindText, HandOffId, QStringLiteral("\"/a.jpg\"")}), 1u);
    EXPECT_EQ(server.receive({HandOffKindShow, HandOffId, {}}), 0u);
    EXPECT_EQ(server.receive({HandOffKindText, HandOffId, QStringLiteral("\"/b.jpg\" korvel")}),
              1u);
    pane.Drain(); // before the first tick: nothing yet
    EXPECT_TRUE(target.events.isEmpty());
    EXPECT_FALSE(pane.idle());

    target.AddFileToList(QStringLiteral("/command-line.jpg"));
    pane.Release();
    EXPECT_EQ(target.events,
              QStringList({QStringLiteral("add /command-line.jpg"), QStringLiteral("add /a.jpg"),
                           QStringLiteral("arm"), QStringLiteral("show after files"),
                           QStringLiteral("add /b.jpg"), QStringLiteral("host 1"),
                           QStringLiteral("arm")}));
    EXPECT_TRUE(pane.idle());
}

// A message that arrives while an earlier one is being queued (its message box lets events
// through) waits for the earlier one to finish; an ending program takes nothing more.
TEST(HandOffPane, NestedMessagesWaitTheirTurnAndClosingTakesNothingMore) {
    fake::FakeHandOffServer server;
    RecordingTarget target;
    HandOffPane* panePtr = nullptr;
    bool nested = false;
    HandOffPane pane(server, target, [&](const QString& path) {
        if (path == QLatin1String("/locked.jpg") && !nested) {
            nested = true; // as if a box were shown here and the next message came meanwhile
            EXPECT_EQ(server.receive({HandOffKindText, HandOffId, QStringLiteral("\"/c.jpg\"")}),
                      1u);
            panePtr->Drain();
            EXPECT_FALSE(panePtr->idle());
        }
        return path.startsWith(QLatin1Char('/'));
    });
    panePtr = &pane;
    pane.Release();
    EXPECT_EQ(server.receive({HandOffKindText, HandOffId,
                              QStringLiteral("\"/a.jpg\" \"/locked.jpg\" \"/b.jpg\"")}),
              1u);
    pane.Drain();
    EXPECT_EQ(target.events,
              QStringList({QStringLiteral("add /a.jpg"), QStringLiteral("add /locked.jpg"),
                           QStringLiteral("add /b.jpg"), QStringLiteral("arm"),
                           QStringLiteral("add /c.jpg"), QStringLiteral("arm")}));

    pane.Close();
    EXPECT_TRUE(server.closed);
    EXPECT_EQ(server.receive({HandOffKindText, HandOffId, QStringLiteral("\"/d.jpg\"")}), 0u);
    pane.Drain();
    EXPECT_EQ(target.events.size(), 6);
}

// A capture command is a text under a number of its own: answered at once, carried out in its
// turn among file hand-offs, and never taken for a file list (nor a file list for a command).
TEST(HandOffPane, CaptureCommandsKeepTheirTurnAndUnknownWordsAreNotTaken) {
    fake::FakeHandOffServer server;
    RecordingTarget target;
    HandOffPane pane(server, target, [](const QString&) { return true; });
    const struct {
        HandOffRequest request;
        quint32 reply;
    } messages[] = {
        {{HandOffKindText, HandOffCommandId, QStringLiteral("area")}, 1},
        {{HandOffKindText, HandOffId, QStringLiteral("\"/a.jpg\"")}, 1},
        {{HandOffKindText, HandOffCommandId, QStringLiteral("active")}, 1},
        {{HandOffKindText, HandOffCommandId, QStringLiteral("Area")}, 0},
        {{HandOffKindText, HandOffCommandId, QStringLiteral("area ")}, 0},
        {{HandOffKindText, HandOffCommandId, QStringLiteral("\"/b.jpg\"")}, 0},
        {{HandOffKindShow, HandOffCommandId, QStringLiteral("window")}, 0},
        {{HandOffKindText, HandOffId, QStringLiteral("clipboard")}, 1}, // a text: no keyword
        {{HandOffKindText, HandOffCommandId, QStringLiteral("window")}, 1},
        {{HandOffKindText, HandOffCommandId, QStringLiteral("clipboard")}, 1},
    };
    for (const auto& m : messages)
        EXPECT_EQ(server.receive(m.request), m.reply) << m.request.text.toStdString();
    EXPECT_TRUE(target.events.isEmpty()); // before the first tick: only kept
    pane.Release();
    // Commands run from the event loop, each with its turn.
    EXPECT_FALSE(pane.idle());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.idle(); }, 5000));
    EXPECT_EQ(
        target.events,
        QStringList({QStringLiteral("capture area"), QStringLiteral("add /a.jpg"),
                     QStringLiteral("arm"), QStringLiteral("capture active"), QStringLiteral("arm"),
                     QStringLiteral("capture window"), QStringLiteral("capture clipboard")}));
    EXPECT_TRUE(pane.idle());
}

// Files to edit come under a number of their own: answered at once, opened from the event loop
// in their turn (the editor waits for the user as a capture does), files that are not there left
// out; never taken for files to queue.
TEST(HandOffPane, FilesToEditKeepTheirTurnAndAreNotQueued) {
    fake::FakeHandOffServer server;
    RecordingTarget target;
    HandOffPane pane(server, target, [](const QString& f) {
        return f.startsWith(QLatin1Char('/')) && f != QStringLiteral("/gone.png");
    });
    pane.Release();
    EXPECT_EQ(server.receive({HandOffKindText, HandOffEditId,
                              QStringLiteral("\"/a.png\" \"/gone.png\" \"/b c.png\"")}),
              1u);
    EXPECT_EQ(server.receive({HandOffKindText, HandOffId, QStringLiteral("\"/d.jpg\"")}), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.idle(); }, 5000));
    EXPECT_EQ(target.events, QStringList({QStringLiteral("edit /a.png|/b c.png"),
                                          QStringLiteral("add /d.jpg"), QStringLiteral("arm")}));
}
