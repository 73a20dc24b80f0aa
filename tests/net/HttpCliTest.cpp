// HttpCli against a raw listener on 127.0.0.1: exact request bytes, redirects, cookies, status
// codes, size cap, abort and timeouts.
#include "net/HttpCli.h"
#include "net/RawServer.h"
#include "net/RequestBody.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>

namespace vimbra {
namespace {

using test::RawRequest;
using test::RawServer;

std::string OkAnswer(const std::string& body = "hello") {
    return RawServer::Answer("HTTP/1.0 200 OK", "", body);
}

const std::string kAgent1 = "Mozilla/5.0 (Windows; U; Windows NT 6.0; en-US; rv:1.9.0.3) "
                            "Gecko/2008092417 Firefox/3.0.3";

TEST(HttpCli, UploadClientGetSendsExactlyItsHeaders) {
    RawServer server([](const RawRequest&) { return OkAnswer(); });
    HttpCli cli(HttpCliSettings::Uploads());
    cli.setURL(QByteArray::fromStdString(server.base() + "/page?x=1"));
    cli.setReference("http://ref.example/");
    cli.setCookie("a=1; path=/b=2");
    QByteArray received;
    ASSERT_TRUE(cli.Get(received)) << cli.errorText().toStdString();
    EXPECT_EQ(received, "hello");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].head,
              "GET /page?x=1 HTTP/1.0\r\n"
              "Host: 127.0.0.1:" +
                  std::to_string(server.port()) +
                  "\r\n"
                  "User-Agent: " +
                  kAgent1 +
                  "\r\n"
                  "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
                  "Accept-Language: en-us,en;q=0.5\r\n"
                  "Connection: keep-alive\r\n"
                  "Referer: http://ref.example/\r\n"
                  "Cookie: a=1; path=/b=2\r\n\r\n");
}

TEST(HttpCli, VersionClientGetLeavesOutEmptyHeaders) {
    RawServer server([](const RawRequest&) { return OkAnswer(); });
    HttpCli cli(HttpCliSettings::VersionCheck());
    cli.setURL(QByteArray::fromStdString(server.base() + "/apps/versioncheck.php?app=V"));
    QByteArray received;
    ASSERT_TRUE(cli.Get(received));
    EXPECT_EQ(server.requests()[0].head,
              "GET /apps/versioncheck.php?app=V HTTP/1.0\r\n"
              "Host: 127.0.0.1:" +
                  std::to_string(server.port()) +
                  "\r\n"
                  "User-Agent: Mozilla/4.0 (compatible; ICS)\r\n"
                  "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n\r\n");
}

TEST(HttpCli, PostSendsBodyAndReportsEveryPiece) {
    RawServer server([](const RawRequest&) { return OkAnswer("done"); });
    HttpCli cli(HttpCliSettings::Uploads());
    std::string payload(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7 % 256);
    SegmentedBody body;
    body.addBytes(QByteArray::fromStdString(payload));
    std::int64_t reported = 0;
    int pieces = 0;
    cli.OnSendData = [&](std::int64_t n) {
        reported += n;
        ++pieces;
    };
    cli.setURL(QByteArray::fromStdString(server.base() + "/up"));
    cli.setContentTypePost("multipart/form-data; boundary=xyz");
    QByteArray received;
    ASSERT_TRUE(cli.Post(body, received)) << cli.errorText().toStdString();
    EXPECT_EQ(received, "done");
    const RawRequest req = server.requests()[0];
    EXPECT_EQ(req.body, payload);
    EXPECT_EQ(reported, static_cast<std::int64_t>(payload.size()));
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(req.head.find("Expect"), std::string::npos);
    EXPECT_EQ(req.head,
              "POST /up HTTP/1.0\r\n"
              "Host: 127.0.0.1:" +
                  std::to_string(server.port()) +
                  "\r\n"
                  "User-Agent: " +
                  kAgent1 +
                  "\r\n"
                  "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
                  "Accept-Language: en-us,en;q=0.5\r\n"
                  "Connection: keep-alive\r\n"
                  "Content-Type: multipart/form-data; boundary=xyz\r\n"
                  "Content-Length: " +
                  std::to_string(payload.size()) + "\r\n\r\n");
}

// /hop/N redirects to /hop/N-1, each hop setting a cookie; /hop/0 answers.
std::string HopScript(const RawRequest& req) {
    const std::string t = req.target();
    const int n = std::stoi(t.substr(5));
    if (n == 0)
        return RawServer::Answer("HTTP/1.0 200 OK", "Set-Cookie: final=1\r\n", "end");
    return RawServer::Answer("HTTP/1.0 302 Found",
                             "Location: /hop/" + std::to_string(n - 1) + "\r\nSet-Cookie: c" +
                                 std::to_string(n) + "=v; path=/\r\n",
                             "moved");
}

TEST(HttpCli, FollowsFiveRedirectsButNotSix) {
    struct Case {
        int hops;
        bool ok;
    };
    for (const Case c : {Case{0, true}, Case{5, true}, Case{6, false}}) {
        RawServer server(HopScript);
        HttpCli cli(HttpCliSettings::Uploads());
        QList<QByteArray> cookies;
        cli.OnCookie = [&](const QByteArray& v) { cookies << v; };
        cli.setURL(QByteArray::fromStdString(server.base() + "/hop/" + std::to_string(c.hops)));
        QByteArray received;
        EXPECT_EQ(cli.Get(received), c.ok) << c.hops;
        if (c.ok) {
            EXPECT_EQ(received, "end") << "redirect bodies are not part of the answer";
            ASSERT_EQ(cookies.size(), c.hops + 1);
            if (c.hops > 0) {
                EXPECT_EQ(cookies.first(), "c" + QByteArray::number(c.hops) + "=v; path=/");
            }
            EXPECT_EQ(cookies.last(), "final=1");
        }
    }
}

TEST(HttpCli, StatusCodesAbove400FailExcept401And407) {
    struct Case {
        int status;
        bool ok;
    };
    for (const Case c :
         {Case{200, true}, Case{204, true}, Case{401, true}, Case{407, true}, Case{400, false},
          Case{403, false}, Case{404, false}, Case{500, false}, Case{503, false}}) {
        RawServer server([&](const RawRequest&) {
            return RawServer::Answer("HTTP/1.0 " + std::to_string(c.status) + " X", "", "body");
        });
        HttpCli cli(HttpCliSettings::Uploads());
        cli.setURL(QByteArray::fromStdString(server.base() + "/"));
        QByteArray received;
        EXPECT_EQ(cli.Get(received), c.ok) << c.status;
        EXPECT_EQ(cli.statusCode(), c.status);
    }
}

TEST(HttpCli, RedirectToAFileAddressFailsWithoutReadingIt) {
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("SECRET-CONTENT");
    f.close();
    RawServer server([&](const RawRequest&) {
        return RawServer::Answer("HTTP/1.0 302 Found",
                                 "Location: file://" + secret.toStdString() + "\r\n", "");
    });
    HttpCli cli(HttpCliSettings::Uploads());
    cli.setURL(QByteArray::fromStdString(server.base() + "/"));
    QByteArray received;
    EXPECT_FALSE(cli.Get(received));
    EXPECT_TRUE(received.isEmpty());
    cli.setURL("file://" + QFile::encodeName(secret));
    EXPECT_FALSE(cli.Get(received));
    EXPECT_FALSE(received.contains("SECRET"));
}

TEST(HttpCli, AnswerLargerThanTheCapFails) {
    for (const bool withLength : {true, false}) {
        RawServer server([&](const RawRequest&) {
            const std::string body(5000, 'x');
            return withLength ? RawServer::Answer("HTTP/1.0 200 OK", "", body)
                              : "HTTP/1.0 200 OK\r\n\r\n" + body;
        });
        HttpCli cli(HttpCliSettings::Uploads());
        cli.setMaxResponseBytes(4096);
        cli.setURL(QByteArray::fromStdString(server.base() + "/"));
        QByteArray received;
        EXPECT_FALSE(cli.Get(received)) << withLength;
        EXPECT_TRUE(received.isEmpty());
    }
    EXPECT_EQ(HttpCli::kDefaultMaxResponseBytes, 16u * 1024 * 1024);
}

TEST(HttpCli, EventLoopRunsDuringARequestAndAbortEndsIt) {
    RawServer server([](const RawRequest&) { return OkAnswer(); });
    server.holdPrefix("/never");
    HttpCli cli(HttpCliSettings::Uploads());
    cli.setURL(QByteArray::fromStdString(server.base() + "/never"));
    bool timerRan = false;
    QTimer::singleShot(50, [&] {
        timerRan = true;
        cli.Abort();
    });
    QByteArray received;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(cli.Get(received));
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(cli.errorText(), QStringLiteral("aborted"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(cli.busy());
}

TEST(HttpCli, AbortDuringThePostFailsIt) {
    RawServer server([](const RawRequest&) { return OkAnswer(); });
    server.holdPrefix("/up");
    HttpCli cli(HttpCliSettings::Uploads());
    SegmentedBody body;
    body.addBytes(QByteArray(32 * 1024 * 1024, 'p'));
    cli.OnSendData = [&](std::int64_t) { cli.Abort(); };
    cli.setURL(QByteArray::fromStdString(server.base() + "/up"));
    QByteArray received;
    EXPECT_FALSE(cli.Post(body, received));
    EXPECT_EQ(cli.errorText(), QStringLiteral("aborted"));
}

TEST(HttpCli, StalledAnswerTimesOut) {
    RawServer server([](const RawRequest&) { return OkAnswer(); });
    server.holdPrefix("/stall");
    HttpCli cli(HttpCliSettings::Uploads());
    HttpTimeouts t;
    t.stall = std::chrono::seconds(1);
    cli.setTimeouts(t);
    cli.setURL(QByteArray::fromStdString(server.base() + "/stall"));
    QByteArray received;
    EXPECT_FALSE(cli.Get(received));
    EXPECT_NE(cli.errorText(), QStringLiteral("aborted"));
}

TEST(HttpCli, ConnectionRefusedAndBadAddressesFail) {
    HttpCli cli(HttpCliSettings::Uploads());
    QByteArray received;
    for (const char* url : {"http://127.0.0.1:1/", "", "ftp://127.0.0.1/x", "not an address"}) {
        cli.setURL(url);
        EXPECT_FALSE(cli.Get(received)) << url;
    }
}

TEST(HttpCli, HeaderValuesCannotAddHeaders) {
    RawServer server([](const RawRequest&) { return OkAnswer(); });
    HttpCli cli(HttpCliSettings::Uploads());
    cli.setURL(QByteArray::fromStdString(server.base() + "/"));
    cli.setCookie("a=1\r\nX-Injected: yes");
    QByteArray received;
    ASSERT_TRUE(cli.Get(received));
    EXPECT_NE(server.requests()[0].head.find("Cookie: a=1X-Injected: yes\r\n"), std::string::npos);
}

TEST(HttpCli, FileThatShrinksWhileSentFailsAsABodyError) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pic.jpg"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(100000, 'a'));
    f.close();
    SegmentedBody body;
    body.addBytes("head");
    QString error;
    ASSERT_TRUE(body.addFile(path, &error));
    ASSERT_TRUE(f.resize(10));
    RawServer server([](const RawRequest&) { return OkAnswer(); });
    HttpCli cli(HttpCliSettings::Uploads());
    cli.setURL(QByteArray::fromStdString(server.base() + "/"));
    QByteArray received;
    EXPECT_FALSE(cli.Post(body, received));
    EXPECT_TRUE(cli.bodyReadFailed());
    EXPECT_FALSE(body.addFile(dir.filePath(QStringLiteral("missing.jpg")), &error));
}

} // namespace
} // namespace vimbra
