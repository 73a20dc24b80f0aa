// Both host conversations on the wire, byte for byte, against a scripted loopback listener.
#include "HostRig.h"
#include "net/RawServer.h"

#include <gtest/gtest.h>

namespace vimbra {
namespace {

using test::RawRequest;
using test::RawServer;

const std::string kAgentHeaders =
    "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 6.0; en-US; rv:1.9.0.3) Gecko/2008092417 "
    "Firefox/3.0.3\r\n"
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
    "Accept-Language: en-us,en;q=0.5\r\n"
    "Connection: keep-alive\r\n";

const QByteArray kPicture("\x89PNG\r\n\x1A\n\0\0\rA\nB\r\n--x\0", 20);

std::string Field(const std::string& b, const std::string& name, const std::string& value,
                  const std::string& tail = "") {
    return b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"" + tail + "\r\n\r\n" +
           value + "\r\n";
}
std::string FilePart(const std::string& b, const std::string& name, const std::string& file) {
    return b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + file +
           "\"\r\nContent-Type: image/jpeg\r\n\r\n" + kPicture.toStdString() + "\r\n";
}

class VimbraWire : public ::testing::Test {
protected:
    RawServer server{[this](const RawRequest& r) { return answer(r); }};
    test::HostRig rig;
    std::string base = server.base();

    void SetUp() override {
        rig.ctx.hosts.vimbraHome = QString::fromStdString(base + "/v");
        rig.ctx.hosts.vimbraView = QString::fromStdString(base + "/v/view.php?pic=");
    }
    std::string answer(const RawRequest& r) {
        const std::string t = r.target();
        if (t == "/v")
            return RawServer::Answer("HTTP/1.0 302 Found",
                                     "Location: /v/home\r\nSet-Cookie: r=0; path=/\r\n", "");
        if (t == "/v/home")
            return RawServer::Answer(
                "HTTP/1.0 200 OK", "Set-Cookie: s1=a; path=/\r\nSet-Cookie: s2=b\r\n",
                "<html><a href=\"x\">x</a><form action=\"" + base +
                    "/v/up\" method=post>\n<INPUT TYPE=\"HIDDEN\" NAME=\"UPLOAD_IDENTIFIER\" "
                    "id=\"uid\" value=\"U1\">\n<input type=\"hidden\" name=\"upk\" "
                    "value=\"\"></form>");
        if (t == "/v/up")
            return RawServer::Answer("HTTP/1.0 200 OK", "Set-Cookie: late=1\r\n",
                                     "Click to view your image\n<strong><a href=\"" + base +
                                         "/v/view.php?pic=ID7&k=9\">shot</a></strong>");
        if (t == "/v/view.php?pic=ID7&k=9")
            return RawServer::Answer("HTTP/1.0 200 OK", "",
                                     "<input id=\"direct-url\" value=\"" + base + "/i/ID7.png\">");
        return RawServer::Answer("HTTP/1.0 404 Not Found", "", "");
    }
    std::string host() const { return "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"; }
};

TEST_F(VimbraWire, ConversationBytes) {
    const QString path = rig.picture(QStringLiteral("shot.png"), kPicture);
    ASSERT_TRUE(UploadToVimbra(rig.ctx, path));
    EXPECT_EQ(rig.window.LastUploadUrl, QString::fromStdString(base + "/i/ID7.png"));
    EXPECT_TRUE(rig.messages().isEmpty());
    EXPECT_EQ(rig.window.status, QStringLiteral("Direct Link..."));
    EXPECT_EQ(rig.fp.taskbar->state, TaskbarProgress::State::Indeterminate);

    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(reqs[0].head, "GET /v HTTP/1.0\r\n" + host() + kAgentHeaders + "\r\n");
    EXPECT_EQ(reqs[1].head, "GET /v/home HTTP/1.0\r\n" + host() + kAgentHeaders + "\r\n");

    const std::string b = "-----------------------------7cf29e12c04";
    const std::string body = Field(b, "UPLOAD_IDENTIFIER", "U1") + Field(b, "upk", "") +
                             Field(b, "domain_lang", "en") + Field(b, "action", "upload") +
                             Field(b, "MAX_FILE_SIZE", "500000000") + Field(b, "shareopt", "true") +
                             FilePart(b, "the_file", "shot.png") + Field(b, "description", "") +
                             Field(b, "file_type", "image") + Field(b, "dimension", "1600") + b +
                             "--\r\n";
    const std::string cookies = "Cookie: r=0; path=/s1=a; path=/s2=b\r\n";
    const std::string referer = "Referer: " + base + "/v/\r\n";
    EXPECT_EQ(reqs[2].head, "POST /v/up HTTP/1.0\r\n" + host() + kAgentHeaders + referer + cookies +
                                "Content-Type: multipart/form-data; "
                                "boundary=---------------------------7cf29e12c04\r\n"
                                "Content-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n");
    EXPECT_EQ(reqs[2].body, body);
    EXPECT_EQ(reqs[3].head, "GET /v/view.php?pic=ID7&k=9 HTTP/1.0\r\n" + host() + kAgentHeaders +
                                referer + cookies + "\r\n");
    EXPECT_EQ(rig.window.progressMaximum(), static_cast<std::int64_t>(body.size()));
    EXPECT_EQ(rig.window.progressPosition(), rig.window.progressMaximum());

    // The next upload starts with the Referer and Cookie the last POST was given, and without
    // the direct link makes exactly two requests.
    rig.window.directLink = false;
    ASSERT_TRUE(UploadToVimbra(rig.ctx, path));
    EXPECT_EQ(rig.window.LastUploadUrl, QString::fromStdString(base + "/v/view.php?pic=ID7&k=9"));
    const auto again = server.requests();
    ASSERT_EQ(again.size(), 4u + 3u); // GET /v, its redirect, POST
    EXPECT_EQ(again[4].head,
              "GET /v HTTP/1.0\r\n" + host() + kAgentHeaders + referer + cookies + "\r\n");
    EXPECT_EQ(again[6].requestLine(), "POST /v/up HTTP/1.0");
}

TEST_F(VimbraWire, CancelDuringThePostIsASendError) {
    server.holdPrefix("/v/up");
    const QString path = rig.picture(QStringLiteral("big.jpg"), QByteArray(24 * 1024 * 1024, 'j'));
    auto progress = rig.cli.OnSendData;
    rig.cli.OnSendData = [&](std::int64_t n) {
        progress(n);
        rig.window.setStatusText(QStringLiteral("Aborted..."));
        rig.cli.Abort();
    };
    EXPECT_FALSE(UploadToVimbra(rig.ctx, path));
    EXPECT_EQ(rig.messages(), QStringList{QStringLiteral("Send Error")});
    EXPECT_EQ(rig.fp.taskbar->state, TaskbarProgress::State::Error);
    EXPECT_EQ(rig.fp.taskbar->done, 100u);
    EXPECT_EQ(rig.window.LastUploadUrl, QStringLiteral("previous"));
}

TEST(KorvelWire, ConversationBytes) {
    std::string base;
    RawServer server([&](const RawRequest& r) {
        const std::string t = r.target();
        if (t == "/k")
            return RawServer::Answer("HTTP/1.0 200 OK", "Set-Cookie: k1=x; path=/\r\n", "");
        return RawServer::Answer(
            "HTTP/1.0 200 OK", "",
            "<a href=\"http://127.0.0.1/before\">b</a><div class=\"listbox\">http://no\"</div>"
            "<h2>Upload Successful</h2><a href=\"" +
                base +
                "/page/5\">p</a>"
                "<div class=\"listbox\"><img src=\"" +
                base + "/img/5.jpg\"></div>");
    });
    base = server.base();
    test::HostRig rig;
    rig.ctx.hosts.korvelHome = QString::fromStdString(base + "/k");
    rig.ctx.hosts.korvelUpload = QString::fromStdString(base + "/up/");
    const QString path = rig.picture(QStringLiteral("shot.png"), kPicture);

    rig.window.directLink = false;
    ASSERT_TRUE(UploadToKorvel(rig.ctx, path));
    EXPECT_EQ(rig.window.LastUploadUrl, QString::fromStdString(base + "/page/5"));
    rig.window.directLink = true;
    ASSERT_TRUE(UploadToKorvel(rig.ctx, path));
    EXPECT_EQ(rig.window.LastUploadUrl, QString::fromStdString(base + "/img/5.jpg"));
    EXPECT_TRUE(rig.messages().isEmpty());

    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 4u);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    const std::string referer = "Referer: " + base + "/k/\r\n";
    const std::string b = "---------------------------147712359214935";
    const std::string body =
        Field(b, "uploadtype", "on") + FilePart(b, "fileupload", "shot.png_vimbrauploader") +
        Field(b, "url", "") + Field(b, "email", "") + Field(b, "MAX_FILE_SIZE", "13145728") +
        Field(b, "refer", base + "/k/") + Field(b, "brand", "") + Field(b, "optimage", "resample") +
        Field(b, "optsize", "resample", " ") + Field(b, "rembar", "0") + b + "--\r\n";
    EXPECT_EQ(reqs[0].head, "GET /k HTTP/1.0\r\n" + host + kAgentHeaders + "\r\n");
    EXPECT_EQ(reqs[1].head, "POST /up/ HTTP/1.0\r\n" + host + kAgentHeaders + referer +
                                "Cookie: k1=x; path=/\r\n"
                                "Content-Type: multipart/form-data; "
                                "boundary=-------------------------147712359214935\r\n"
                                "Content-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n");
    EXPECT_EQ(reqs[1].body, body);
    EXPECT_EQ(reqs[2].head, "GET /k HTTP/1.0\r\n" + host + kAgentHeaders + referer +
                                "Cookie: k1=x; path=/\r\n\r\n");
    EXPECT_EQ(reqs[3].body, body);
}

// The Referer and Cookie the last POST was given go on only to the same host's next
// conversation; switching hosts starts without them.
TEST(HostRoutines, CookiesAndRefererStayWithTheirHost) {
    std::string base;
    RawServer server([&](const RawRequest& r) {
        const std::string t = r.target();
        if (t == "/v")
            return RawServer::Answer(
                "HTTP/1.0 200 OK", "Set-Cookie: vs=1\r\n",
                "<form action=\"" + base +
                    "/v/up\"><input type=\"hidden\" name=\"upload_identifier\" id=\"uid\" "
                    "value=\"u\"><input type=\"hidden\" name=\"upk\" value=\"k\">");
        if (t == "/v/up")
            return RawServer::Answer("HTTP/1.0 200 OK", "",
                                     "to view your image <strong><a href=\"" + base +
                                         "/v/view.php?pic=1&s=1\">");
        if (t == "/k")
            return RawServer::Answer("HTTP/1.0 200 OK", "Set-Cookie: ks=1\r\n", "");
        return RawServer::Answer("HTTP/1.0 200 OK", "",
                                 "Upload Successful <a href=\"" + base + "/k/p/1\">");
    });
    base = server.base();
    test::HostRig rig;
    rig.window.directLink = false;
    rig.ctx.hosts.vimbraHome = QString::fromStdString(base + "/v");
    rig.ctx.hosts.vimbraView = QString::fromStdString(base + "/v/view.php?pic=");
    rig.ctx.hosts.korvelHome = QString::fromStdString(base + "/k");
    rig.ctx.hosts.korvelUpload = QString::fromStdString(base + "/k/up");
    const QString path = rig.picture(QStringLiteral("shot.png"), kPicture);

    ASSERT_TRUE(UploadToVimbra(rig.ctx, path));
    ASSERT_TRUE(UploadToKorvel(rig.ctx, path));
    ASSERT_TRUE(UploadToKorvel(rig.ctx, path));
    ASSERT_TRUE(UploadToVimbra(rig.ctx, path));
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 8u);
    struct Expect {
        std::size_t index;
        const char* line;
        std::string referer, cookie; // empty: the header is not sent
    };
    for (const Expect& e :
         {Expect{2, "GET /k HTTP/1.0", "", ""},
          Expect{3, "POST /k/up HTTP/1.0", base + "/k/", "ks=1"},
          Expect{4, "GET /k HTTP/1.0", base + "/k/", "ks=1"}, Expect{6, "GET /v HTTP/1.0", "", ""},
          Expect{7, "POST /v/up HTTP/1.0", base + "/v/", "vs=1"}}) {
        const std::string& head = reqs[e.index].head;
        SCOPED_TRACE(head);
        EXPECT_EQ(reqs[e.index].requestLine(), e.line);
        const auto has = [&](const std::string& name, const std::string& value) {
            return value.empty()
                       ? head.find("\r\n" + name + ": ") == std::string::npos
                       : head.find("\r\n" + name + ": " + value + "\r\n") != std::string::npos;
        };
        EXPECT_TRUE(has("Referer", e.referer));
        EXPECT_TRUE(has("Cookie", e.cookie));
    }
}

TEST(HostRoutines, UnreadablePictureGoesToTheCaller) {
    RawServer server([](const RawRequest&) {
        return RawServer::Answer("HTTP/1.0 200 OK", "",
                                 "<form action=\"http://127.0.0.1:1/\">"
                                 "<input type=\"hidden\" name=\"upload_identifier\" id=\"uid\" "
                                 "value=\"u\"><input type=\"hidden\" name=\"upk\" value=\"k\">");
    });
    test::HostRig rig;
    rig.ctx.hosts.vimbraHome = QString::fromStdString(server.base());
    rig.ctx.hosts.korvelHome = QString::fromStdString(server.base());
    const QString missing = rig.dir.filePath(QStringLiteral("gone.jpg"));
    EXPECT_THROW(UploadToVimbra(rig.ctx, missing), FileError);
    EXPECT_THROW(UploadToKorvel(rig.ctx, missing), FileError);
    EXPECT_TRUE(rig.messages().isEmpty());
}

} // namespace
} // namespace vimbra
