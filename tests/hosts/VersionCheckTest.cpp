// The version check against the emulator's version endpoint, and its request on the wire.
#include "hosts/VersionCheck.h"
#include "HostEmulator.h"
#include "net/HttpCli.h"
#include "net/RawServer.h"
#include "platform/fake/FakePlatform.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vimbra {
namespace {

struct RecordingUi final : VersionCheckUi {
    QList<bool> button1; // every enable/disable, in order
    QString label3;
    int quits = 0;
    void setButton1Enabled(bool enabled) override { button1 << enabled; }
    void setLabel3Text(const QString& text) override { label3 = text; }
    void quitApplication() override { ++quits; }
};

struct Case {
    const char* name;
    std::string answer;
    int status; // 0: answer normally
    std::deque<bool> confirm;
    QStringList messages;
    QString label3;
    bool confirmAsked;
    bool opened;
};

TEST(VersionCheck, AnswersTable) {
    QTemporaryDir store;
    hostemu::Options o;
    o.storeDir = store.path().toStdString();
    hostemu::HostEmulator emu(o);
    ASSERT_GT(emu.start(0), 0);
    const QString endpoint =
        QString::fromStdString(emu.base() + "/apps/versioncheck.php?app=VimbraUploader");
    const QString download = QString::fromStdString(emu.base() + "/vimbra-uploader/");
    const QString noNew = QStringLiteral("No new version.");
    const QStringList error{QStringLiteral("Error checking version")};

    const Case cases[] = {
        {"same version", "VimbraUploader\r\n215\r\n", 0, {}, {}, noNew, false, false},
        {"older version", "x\n7", 0, {}, {}, noNew, false, false},
        {"newer, Yes", "VimbraUploader\r\n216\r\n", 0, {true}, {}, {}, true, true},
        {"newer, No", "VimbraUploader\r\n216", 0, {false}, {}, {}, true, false},
        {"one line", "216\r\n", 0, {}, error, {}, false, false},
        {"three lines", "a\r\n216\r\nc\r\n", 0, {}, error, {}, false, false},
        {"empty", "", 0, {}, error, {}, false, false},
        {"not a number",
         "VimbraUploader\r\nv2.16\r\n",
         0,
         {},
         {QStringLiteral("''v2.16'' is not a valid integer value")},
         {},
         false,
         false},
        {"endpoint fails", "x\r\n216\r\n", 500, {}, error, {}, false, false},
        {"401 is an answer", "x\r\n215\r\n", 401, {}, {}, noNew, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hostemu::Options opts = o;
        opts.versionAnswer = c.answer;
        if (c.status)
            opts.status["version"] = c.status;
        emu.setOptions(opts);
        fake::FakePlatform fp;
        fp.dialogs->confirmAnswers = c.confirm;
        RecordingUi ui;
        HttpCli cli(HttpCliSettings::VersionCheck());
        VersionCheck check(cli, ui, *fp.dialogs, *fp.shell, endpoint, download);
        check.CheckVersion();
        EXPECT_EQ(fp.dialogs->messages(), c.messages);
        EXPECT_EQ(ui.label3, c.label3);
        EXPECT_EQ(ui.button1, (QList<bool>{false, true}));
        const bool asked =
            std::any_of(fp.dialogs->shown.begin(), fp.dialogs->shown.end(), [](const auto& s) {
                return s.what == QStringLiteral("confirm") &&
                       s.text == QStringLiteral("New version found! Download?");
            });
        EXPECT_EQ(asked, c.confirmAsked);
        EXPECT_EQ(fp.shell->openedUrls, c.opened ? QStringList{download} : QStringList{});
        EXPECT_EQ(ui.quits, c.opened ? 1 : 0);
    }
}

TEST(VersionCheck, RequestOnTheWire) {
    test::RawServer server([](const test::RawRequest&) {
        return test::RawServer::Answer("HTTP/1.0 200 OK", "", "VimbraUploader\r\n215\r\n");
    });
    fake::FakePlatform fp;
    RecordingUi ui;
    HttpCli cli(HttpCliSettings::VersionCheck());
    VersionCheck check(
        cli, ui, *fp.dialogs, *fp.shell,
        QString::fromStdString(server.base() + "/apps/versioncheck.php?app=VimbraUploader"),
        QStringLiteral("http://127.0.0.1/dl/"));
    check.CheckVersion();
    EXPECT_EQ(ui.label3, QStringLiteral("No new version."));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].head,
              "GET /apps/versioncheck.php?app=VimbraUploader HTTP/1.0\r\n"
              "Host: 127.0.0.1:" +
                  std::to_string(server.port()) +
                  "\r\n"
                  "User-Agent: Mozilla/4.0 (compatible; ICS)\r\n"
                  "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n\r\n");
}

} // namespace
} // namespace vimbra
