// The full instance's end of the channel: messages reach the rules or the show request.
#include "app/handoff/HandOffPane.h"
#include "RecordingTarget.h"
#include "platform/fake/FakeHandOff.h"
#include "uplog/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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

    const QString text =
        QStringLiteral("\"%1\" \"%2\" korvel").arg(a, dir.filePath(QStringLiteral("gone.jpg")));
    EXPECT_EQ(server.receive({HandOffKindText, HandOffId, text}), 1u);
    EXPECT_EQ(server.receive({HandOffKindShow, HandOffId, {}}), 0u);
    EXPECT_EQ(target.events, QStringList({QStringLiteral("add ") + a, QStringLiteral("host 1"),
                                          QStringLiteral("arm"), QStringLiteral("show")}));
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
    EXPECT_EQ(server.receive(
                  {HandOffKindText, HandOffId, QLatin1Char('"') + dir.path() + QLatin1Char('"')}),
              1u);
    EXPECT_EQ(target.events, QStringList{QStringLiteral("arm")});
}
