// HttpCli against a raw listener on 127.0.0.1: exact request bytes, redirects, cookies, status
// codes, size cap, abort and timeouts.
#include "net/HttpCli.h"
#include "net/CurlLibrary.h"
#include "net/CurlLoaded.h"
#include "net/RawServer.h"
#include "net/RequestBody.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace vimbra {
namespace {

using test::CurlLoaded;
using test::RawRequest;
using test::RawServer;

// The Content-Length is worked out from the body by RawServer::Answer, so tests can pass any text.
std::string OkAnswer(const std::string& body = "hello") {
    return RawServer::Answer("HTTP/1.0 200 OK", "", body);
}

// The agent string expected from clients made with the Uploads() settings.
const std::string kAgent1 = "Mozilla/5.0 (Windows; U; Windows NT 6.0; en-US; rv:1.9.0.3) "
                            "Gecko/2008092417 Firefox/3.0.3";

// Compares the whole request head as one string, so a header that is added, missing, reordered or
// spelled differently fails the test.
TEST(HttpCli, UploadClientGetSendsExactlyItsHeaders) {
    RawServer server([](const RawRequest&) { return OkAnswer(); });
    HttpCli cli(HttpCliSettings::Uploads());
    cli.setURL(QByteArray::fromStdString(server.base() + "/page?x=1"));
    cli.setReference("http://ref.example/");
    // The cookie text goes out as given, including the part that looks like a path attribute.
    cli.setCookie("a=1; path=/b=2");
    QByteArray received;
    ASSERT_TRUE(cli.Get(received)) << cli.errorText().toStdString();
    EXPECT_EQ(received, "hello");
    // Stops the test here if nothing arrived, because the next check indexes the first request. A
    // count of one also rules out a silent retry.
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

// Neither a reference nor a cookie is set, and the exact comparison shows that no blank Referer or
// Cookie line is sent for them. These settings also send no Accept-Language or Connection header.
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
    // 3 MiB and 17 bytes: too large for one piece and not a round multiple of a buffer size, so
    // the last piece is a short one.
    std::string payload(3 * 1024 * 1024 + 17, '\0');
    // Since 7 and 256 share no factor, the pattern runs through all 256 byte values, among them
    // zero, CR and LF. A body handled as text would not survive the comparison.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7 % 256);
    SegmentedBody body;
    body.addBytes(QByteArray::fromStdString(payload));
    std::int64_t reported = 0;
    int pieces = 0;
    // The values are added up, so each call has to report the bytes of its own piece and not a
    // running total.
    cli.OnSendData = [&](std::int64_t n) {
        reported += n;
        ++pieces;
    };
    cli.setURL(QByteArray::fromStdString(server.base() + "/up"));
    cli.setContentTypePost("multipart/form-data; boundary=xyz");
    QByteArray received;
    ASSERT_TRUE(cli.Post(body, received)) << cli.errorText().toStdString();
    EXPECT_EQ(received, "done");
    // A copy, since requests() returns its list by value.
    const RawRequest req = server.requests()[0];
    EXPECT_EQ(req.body, payload);
    EXPECT_EQ(reported, static_cast<std::int64_t>(payload.size()));
    EXPECT_GT(pieces, 1);
    // libcurl can add "Expect: 100-continue" to large posts by itself. RawServer sends nothing
    // before it has the whole body, so a client waiting for that interim answer would only lose
    // time.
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
    // "/hop/" is five characters long, so substr(5) leaves the number: "/hop/3" gives 3, a
    // redirect to /hop/2 and the cookie c3=v. The rest of the path must be a number, because
    // std::stoi throws otherwise.
    const std::string t = req.target();
    const int n = std::stoi(t.substr(5));
    if (n == 0)
        return RawServer::Answer("HTTP/1.0 200 OK", "Set-Cookie: final=1\r\n", "end");
    return RawServer::Answer("HTTP/1.0 302 Found",
                             "Location: /hop/" + std::to_string(n - 1) + "\r\nSet-Cookie: c" +
                                 std::to_string(n) + "=v; path=/\r\n",
                             "moved");
}

// Starting at /hop/N takes N redirects and N + 1 answers. For N = 5 the cookies arrive as c5, c4,
// c3, c2, c1 and final, six in all.
TEST(HttpCli, FollowsFiveRedirectsButNotSix) {
    struct Case {
        int hops;
        bool ok;
    };
    // Server and client are made anew for each case, so nothing carries over from one chain to the
    // next.
    for (const Case c : {Case{0, true}, Case{5, true}, Case{6, false}}) {
        RawServer server(HopScript);
        HttpCli cli(HttpCliSettings::Uploads());
        QList<QByteArray> cookies;
        // Called for the redirect answers as well as for the last one, with the header value
        // including its attributes.
        cli.OnCookie = [&](const QByteArray& v) { cookies << v; };
        cli.setURL(QByteArray::fromStdString(server.base() + "/hop/" + std::to_string(c.hops)));
        QByteArray received;
        EXPECT_EQ(cli.Get(received), c.ok) << c.hops;
        if (c.ok) {
            EXPECT_EQ(received, "end") << "redirect bodies are not part of the answer";
            // Ends the test on a wrong count, before first() and last() are used on a list that
            // might be empty.
            ASSERT_EQ(cookies.size(), c.hops + 1);
            if (c.hops > 0) {
                EXPECT_EQ(cookies.first(), "c" + QByteArray::number(c.hops) + "=v; path=/");
            }
            EXPECT_EQ(cookies.last(), "final=1");
        }
    }
}

// 400 itself fails too. 401 and 407 ask for authentication and are handed to the caller as
// answers. The received body is not compared here, as a 204 answer carries none.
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
        // The status must be available after a failed request too, so that callers can tell why it
        // failed.
        EXPECT_EQ(cli.statusCode(), c.status);
    }
}

TEST(HttpCli, RedirectToAnotherSchemeIsNotFollowed) {
    // curl would follow a redirect to ftp on its own; nothing may connect there.
    RawServer ftp([](const RawRequest&) { return std::string(); });
    // The redirect leads to a port that really listens, so an attempt to follow it would be
    // accepted and counted. The ftp listener is declared first because this script uses its port.
    RawServer server([&](const RawRequest&) {
        return RawServer::Answer(
            "HTTP/1.0 302 Found",
            "Location: ftp://127.0.0.1:" + std::to_string(ftp.port()) + "/secret.txt\r\n", "");
    });
    HttpCli cli(HttpCliSettings::Uploads());
    HttpTimeouts t;
    // Keeps the test short even if the client did connect, since that listener would wait for a
    // request and send nothing.
    t.stall = std::chrono::seconds(1);
    cli.setTimeouts(t);
    cli.setURL(QByteArray::fromStdString(server.base() + "/"));
    QByteArray received;
    EXPECT_FALSE(cli.Get(received));
    EXPECT_TRUE(received.isEmpty());
    // RawServer counts a connection when it accepts it, before reading, so even a connection
    // without any bytes would show here.
    EXPECT_EQ(ftp.accepted(), 0u);
}

TEST(HttpCli, FileAddressIsNotRead) {
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("SECRET-CONTENT");
    // Closing writes the buffered content to disk, so the file holds the text when the client is
    // pointed at it.
    f.close();
    HttpCli cli(HttpCliSettings::Uploads());
    // The path is absolute, so the result has the usual form of three slashes after "file:".
    cli.setURL("file://" + QFile::encodeName(secret));
    QByteArray received;
    EXPECT_FALSE(cli.Get(received));
    EXPECT_FALSE(received.contains("SECRET"));
}

// 5000 bytes against a cap of 4096, in two ways. With a Content-Length the client can know the
// size in advance; without one the body ends when the server shuts down its side, so the client
// has to count what arrives.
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
        // A partial body must not reach the caller.
        EXPECT_TRUE(received.isEmpty());
    }
}

// The cap is inclusive: 16,777,216 bytes pass and one more byte fails with nothing delivered.
// setMaxResponseBytes() is left uncalled, because the default is what is tested.
TEST(HttpCli, AnswersUpTo16MiBAreTakenByDefault) {
    constexpr std::size_t kCap = 16u * 1024 * 1024;
    for (const std::size_t size : {kCap, kCap + 1}) {
        RawServer server([&](const RawRequest&) {
            return RawServer::Answer("HTTP/1.0 200 OK", "", std::string(size, 'x'));
        });
        HttpCli cli(HttpCliSettings::Uploads());
        cli.setURL(QByteArray::fromStdString(server.base() + "/"));
        QByteArray received;
        EXPECT_EQ(cli.Get(received), size == kCap) << size;
        EXPECT_EQ(static_cast<std::size_t>(received.size()), size == kCap ? size : 0u);
    }
}

TEST(HttpCli, EventLoopRunsDuringARequestAndAbortEndsIt) {
    RawServer server([](const RawRequest&) { return OkAnswer(); });
    // The server takes the request but sends no answer, so only the abort or a timeout can end it.
    server.holdPrefix("/never");
    HttpCli cli(HttpCliSettings::Uploads());
    cli.setURL(QByteArray::fromStdString(server.base() + "/never"));
    bool timerRan = false;
    // The timer belongs to this thread's event loop. It can fire during Get() only if Get() keeps
    // that loop running while it waits.
    QTimer::singleShot(50, [&] {
        timerRan = true;
        cli.Abort();
    });
    QByteArray received;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(cli.Get(received));
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(cli.errorText(), QStringLiteral("aborted"));
    // Well under five seconds means that the abort ended the request, not a timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(cli.busy());
}

TEST(HttpCli, AbortDuringThePostFailsIt) {
    RawServer server([](const RawRequest&) { return OkAnswer(); });
    // For a held path the server stops reading after the request head, so the 32 MiB body cannot
    // be taken in whole before the abort.
    server.holdPrefix("/up");
    HttpCli cli(HttpCliSettings::Uploads());
    SegmentedBody body;
    body.addBytes(QByteArray(32 * 1024 * 1024, 'p'));
    // Aborts from inside the client's own progress call, on the first piece reported.
    cli.OnSendData = [&](std::int64_t) { cli.Abort(); };
    cli.setURL(QByteArray::fromStdString(server.base() + "/up"));
    QByteArray received;
    EXPECT_FALSE(cli.Post(body, received));
    EXPECT_EQ(cli.errorText(), QStringLiteral("aborted"));
}

// The running request ends as an abort when the application quits meanwhile, and a request
// started while it quits ends at once.
TEST(HttpCli, QuittingTheApplicationEndsAWaitingRequest) {
    RawServer server([](const RawRequest&) { return OkAnswer(); });
    server.holdPrefix("/never");
    HttpCli cli(HttpCliSettings::Uploads());
    cli.setURL(QByteArray::fromStdString(server.base() + "/never"));
    // The defaults are the opposite of what is expected, so a request that never ran or never
    // returned fails the checks below.
    struct Outcome {
        bool returned = false;
        bool ok = true;
        QString error;
    };
    Outcome first, second;
    auto request = [&](Outcome& o) {
        QByteArray received;
        o.ok = cli.Get(received);
        o.error = cli.errorText();
        o.returned = true;
    };
    // Runs once exec() has started, because quit() has no effect before that. The inner timer is
    // queued before the first request and fires from the loop which that request runs while
    // waiting.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            // Quits only after the request has reached the server. This blocks the event loop's
            // thread, so the test relies on the transfer going on without it.
            ASSERT_TRUE(server.waitForRequests(1));
            QCoreApplication::quit();
        });
        request(first);
        // Starts after the first request was ended by the quit. Its path is held as well, so it
        // would hang if it waited for an answer.
        request(second);
    });
    QCoreApplication::exec();
    EXPECT_TRUE(first.returned);
    EXPECT_FALSE(first.ok);
    EXPECT_EQ(first.error, QStringLiteral("aborted"));
    EXPECT_TRUE(second.returned);
    EXPECT_FALSE(second.ok);
    EXPECT_FALSE(cli.busy());
}

// The client destroyed by a handler that runs while it waits: the caller returns, with a
// failure, and nothing touches the destroyed client.
TEST(HttpCli, DestroyingTheClientDuringARequestLetsTheCallerReturn) {
    // The two rounds delete the client from different places: a timer that fires while Get()
    // waits, and the progress handler that Post() calls.
    for (const bool fromProgress : {false, true}) {
        RawServer server([](const RawRequest&) { return OkAnswer(); });
        server.holdPrefix("/never");
        // A plain pointer, because the handler deletes the client; the test must not delete it
        // again.
        auto* cli = new HttpCli(HttpCliSettings::Uploads());
        cli->setURL(QByteArray::fromStdString(server.base() + "/never"));
        SegmentedBody body;
        body.addBytes(QByteArray(8 * 1024 * 1024, 'p'));
        if (fromProgress) {
            // The handler is stored in the client it deletes, so the delete is the last thing it
            // does.
            cli->OnSendData = [&](std::int64_t) { delete cli; };
        } else {
            QTimer::singleShot(0, [&] {
                ASSERT_TRUE(server.waitForRequests(1));
                delete cli;
            });
        }
        // Starts out filled, so the check for emptiness shows that a failed call clears the
        // caller's buffer even when the client is gone.
        QByteArray received = "stale";
        const bool ok = fromProgress ? cli->Post(body, received) : cli->Get(received);
        EXPECT_FALSE(ok) << fromProgress;
        EXPECT_TRUE(received.isEmpty());
    }
}

// An Abort() that arrives once the transfer is over changes nothing: the host's answer stands.
TEST(HttpCli, AbortAfterTheTransferEndedKeepsItsOutcome) {
    RawServer server([](const RawRequest&) {
        return RawServer::Answer("HTTP/1.0 200 OK", "Set-Cookie: s=1\r\n", "accepted");
    });
    HttpCli cli(HttpCliSettings::Uploads());
    cli.setURL(QByteArray::fromStdString(server.base() + "/"));
    // waitForClosed() returns once the server has seen the client's side of the connection end.
    // The Abort() after it therefore comes when the transfer is over but Get() has not yet
    // returned.
    cli.OnCookie = [&](const QByteArray&) {
        // The client closes the connection once it has the whole answer.
        ASSERT_TRUE(server.waitForClosed(1));
        cli.Abort();
    };
    QByteArray received;
    EXPECT_TRUE(cli.Get(received)) << cli.errorText().toStdString();
    EXPECT_EQ(received, "accepted");
}

// A host that trickles its answer fast enough for the stall rule still meets the bound on the
// whole request, which grows with the body sent.
TEST(HttpCli, TricklingAnswerMeetsTheOverallBound) {
    // The answer is 46 bytes long: 17 for the status line, 19 for Content-Length, 2 for the blank
    // line and 8 for the body. With a pause of 20 ms before each byte it takes at least 920 ms.
    RawServer server([](const RawRequest&) { return OkAnswer("trickled"); });
    server.trickle(std::chrono::milliseconds(20));
    HttpTimeouts t;
    // 300 ms is too short for that answer when no body is sent. A body of 64 KiB at 4096 bytes per
    // second is worth another 16 s, which is plenty.
    t.overallBase = std::chrono::milliseconds(300);
    t.overallBytesPerSecond = 4096;
    struct Case {
        std::size_t bodyBytes;
        bool ok;
    };
    for (const Case c : {Case{0, false}, Case{64 * 1024, true}}) {
        HttpCli cli(HttpCliSettings::Uploads());
        cli.setTimeouts(t);
        cli.setURL(QByteArray::fromStdString(server.base() + "/"));
        QByteArray received;
        SegmentedBody body;
        body.addBytes(QByteArray(static_cast<qsizetype>(c.bodyBytes), 'b'));
        const bool ok = c.bodyBytes ? cli.Post(body, received) : cli.Get(received);
        EXPECT_EQ(ok, c.ok) << c.bodyBytes << " " << cli.errorText().toStdString();
        if (!c.ok) {
            // A timeout has to be distinguishable from an abort by the caller.
            EXPECT_NE(cli.errorText(), QStringLiteral("aborted"));
        }
    } // The bound of a huge body stays a bound, never wrapping round to a small one.
    // At one byte per second the largest body needs UINT64_MAX seconds, which no longer fits into
    // 64 bits once turned into milliseconds. The comparison with 1 MiB catches a result that
    // wrapped round.
    t.overallBytesPerSecond = 1;
    EXPECT_GT(t.overallFor(UINT64_MAX), t.overallFor(1u << 20));
}

TEST(HttpCli, StalledAnswerTimesOut) {
    RawServer server([](const RawRequest&) { return OkAnswer(); });
    server.holdPrefix("/stall");
    HttpCli cli(HttpCliSettings::Uploads());
    HttpTimeouts t;
    // The server accepts the request and stays silent, so one second without any bytes must end
    // it.
    t.stall = std::chrono::seconds(1);
    cli.setTimeouts(t);
    cli.setURL(QByteArray::fromStdString(server.base() + "/stall"));
    QByteArray received;
    EXPECT_FALSE(cli.Get(received));
    EXPECT_NE(cli.errorText(), QStringLiteral("aborted"));
}

// One client is used for the whole list, so a failure must also leave it fit for the next address.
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
    // The line break is dropped and the rest kept, so the text stays within one Cookie line. The
    // request is still sent rather than refused.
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
    // The file is cut to 10 bytes after it was added with 100000, so the body can no longer supply
    // the length it had when it was put together.
    ASSERT_TRUE(f.resize(10));
    RawServer server([](const RawRequest&) { return OkAnswer(); });
    HttpCli cli(HttpCliSettings::Uploads());
    cli.setURL(QByteArray::fromStdString(server.base() + "/"));
    QByteArray received;
    EXPECT_FALSE(cli.Post(body, received));
    // Tells a failure to read the local file from a failure of the connection.
    EXPECT_TRUE(cli.bodyReadFailed());
    // A file that is missing from the start is already refused when it is added.
    EXPECT_FALSE(body.addFile(dir.filePath(QStringLiteral("missing.jpg")), &error));
}

// libcurl is opened when the first request needs it; what cannot be opened is named.
TEST(CurlLibrary, OpensWithEveryFunctionOrSaysWhatIsMissing) {
    const curl::Library system("libcurl.so.4");
    EXPECT_NE(system.api(), nullptr) << system.error();

    const curl::Library absent("libvimbra-absent.so.9");
    EXPECT_EQ(absent.api(), nullptr);
    EXPECT_NE(absent.error().find("libvimbra-absent.so.9 cannot be opened"), std::string::npos)
        << absent.error();

    // zlib opens without trouble but has none of the needed functions, so the failure comes from
    // the lookup. Only the first three missing names are checked.
    const curl::Library notCurl("libz.so.1");
    EXPECT_EQ(notCurl.api(), nullptr);
    EXPECT_NE(notCurl.error().find(
                  "libz.so.1 lacks curl_global_init, curl_global_cleanup, curl_easy_init"),
              std::string::npos)
        << notCurl.error();
}

// The library is loaded for a request and unloaded when none runs, unless a run of requests
// keeps it loaded in between.
TEST(CurlLibrary, IsLoadedWhileARequestOrAHoldNeedsIt) {
    // Written by the server's thread and read by this one. It is declared before the server so
    // that it outlives that thread.
    std::atomic<bool> loadedDuringRequest{false};
    RawServer server([&](const RawRequest&) {
        loadedDuringRequest = CurlLoaded();
        return OkAnswer();
    });
    HttpCli cli(HttpCliSettings::Uploads());
    cli.setURL(QByteArray::fromStdString(server.base() + "/"));
    QByteArray received;
    // Needs a process in which nothing holds libcurl at this point, so earlier tests must have let
    // go of it.
    ASSERT_FALSE(CurlLoaded());
    ASSERT_TRUE(cli.Get(received)) << cli.errorText().toStdString();
    EXPECT_TRUE(loadedDuringRequest);
    EXPECT_FALSE(CurlLoaded());

    // The library stays loaded for as long as this pointer lives.
    std::shared_ptr<const void> run = HttpCli::KeepOpen();
    ASSERT_NE(run, nullptr);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(cli.Get(received)) << cli.errorText().toStdString();
        // Checked between requests, when the library would be unloaded without the hold.
        EXPECT_TRUE(CurlLoaded());
    }
    // Dropping the hold unloads the library at once, as no request is running.
    run.reset();
    EXPECT_FALSE(CurlLoaded());
    ASSERT_TRUE(cli.Get(received)) << cli.errorText().toStdString(); // and loaded again
    EXPECT_EQ(received, "hello");
}

} // namespace
} // namespace vimbra
