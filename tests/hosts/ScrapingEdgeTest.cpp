// Pages and answers that lack what the routines expect: never an address made of the wrong text.
#include "HostRig.h"
#include "net/RawServer.h"

#include <gtest/gtest.h>

namespace vimbra {
namespace {

using test::RawRequest;
using test::RawServer;

// The least a home page needs for an upload: a form target, an identifier and a key. Rows that
// test one of these bring their own page instead.
const std::string kHome =
    "<form action=\"ACTION\"><input type=\"hidden\" name=\"upload_identifier\" id=\"uid\" "
    "value=\"U\"><input type=\"hidden\" name=\"upk\" value=\"K\">";

// Shared by both tables. The Korvel rows leave home empty, as their server does not read it, and
// put a whole address into url rather than the part after the view prefix.
struct Case {
    const char* name;
    std::string home;   // ACTION is replaced by the upload address
    std::string answer; // VP is replaced by the view prefix
    bool result;
    QStringList messages;
    const char* url; // expected LastUploadUrl after VP, or "previous"
};

TEST(ScrapingEdges, VimbraPagesAndAnswers) {
    const QStringList none, load{QStringLiteral("Load Error")},
        noAddress{QStringLiteral("No address received")};
    // With VP filled in, the link becomes the view prefix followed by "id7&s=1", and that whole
    // address is expected in LastUploadUrl.
    const std::string ok = "to view your image <strong><a href=\"VPid7&s=1\">";
    // Capitals are accepted in the identifier input but not in the key input, where the page
    // counts as unusable. A link must start with the view prefix, carry a further parameter and be
    // closed by a quote; otherwise the upload fails without a message. A link that meets this but
    // holds a line break gives "No address received". Failure text wins over a good link beside
    // it.
    const Case cases[] = {
        {"accepted", kHome, ok, true, none, "id7&s=1"},
        {"identifier input in capitals",
         "<form action=\"ACTION\"><INPUT TYPE=\"HIDDEN\" NAME=\"UPLOAD_IDENTIFIER\" id=\"uid\" "
         "value=\"U\"><input type=\"hidden\" name=\"upk\" value=\"K\">",
         ok, true, none, "id7&s=1"},
        {"key input in capitals",
         "<form action=\"ACTION\"><input type=\"hidden\" name=\"upload_identifier\" id=\"uid\" "
         "value=\"U\"><INPUT TYPE=\"HIDDEN\" NAME=\"UPK\" value=\"K\">",
         ok, false, load, "previous"},
        {"form target without its closing quote", "<form action=\"ACTION", ok, false, load,
         "previous"},
        {"empty page", "", ok, false, load, "previous"},
        {"link elsewhere", kHome,
         "to view your image <strong><a href=\"http://127.0.0.1/other?pic=1&s=1\">", false, none,
         "previous"},
        {"link without a further parameter", kHome, "to view your image <strong><a href=\"VPid7\">",
         false, none, "previous"},
        {"link never closed", kHome, "to view your image <strong><a href=\"VPid7&s=1", false, none,
         "previous"},
        {"link with a line break", kHome,
         "to view your image <strong><a href=\"VPid7&s=1\nhttp://other.example/\">", false,
         noAddress, "previous"},
        {"failure text beside the view text", kHome,
         "<strong>Upload Failed. to view your image <strong><a href=\"VPid7&s=1\">", false, none,
         "previous"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's address is known only after its construction, so the handler captures this
        // string by reference. It must be assigned before the first request.
        std::string base;
        RawServer server([&](const RawRequest& r) {
            auto fill = [&](std::string s, const std::string& key, const std::string& value) {
                // Each search starts again from the beginning and runs until the key is gone, so a
                // value containing its own key would loop forever. The addresses used here contain
                // neither ACTION nor VP.
                for (auto p = s.find(key); p != std::string::npos; p = s.find(key))
                    s.replace(p, key.size(), value);
                return s;
            };
            // Only the home address gets the page; any other request, the post included, gets the
            // row's answer.
            if (r.target() == "/v")
                return RawServer::Answer("HTTP/1.0 200 OK", "",
                                         fill(c.home, "ACTION", base + "/up"));
            return RawServer::Answer("HTTP/1.0 200 OK", "",
                                     fill(c.answer, "VP", base + "/view.php?pic="));
        });
        base = server.base();
        test::HostRig rig;
        // Without a direct link the view page is not needed, so the handler has no case for it.
        rig.window.directLink = false;
        rig.ctx.hosts.vimbraHome = QString::fromStdString(base + "/v");
        rig.ctx.hosts.vimbraView = QString::fromStdString(base + "/view.php?pic=");
        const QString path = rig.picture(QStringLiteral("p.jpg"), "jpeg");
        EXPECT_EQ(UploadToVimbra(rig.ctx, path), c.result);
        EXPECT_EQ(rig.messages(), c.messages);
        // The std::string makes this a comparison of text; two const char pointers would be
        // compared by address.
        const QString expected = std::string(c.url) == "previous"
                                     ? QStringLiteral("previous")
                                     : rig.ctx.hosts.vimbraView + QLatin1String(c.url);
        EXPECT_EQ(rig.window.LastUploadUrl, expected);
    }
}

TEST(ScrapingEdges, KorvelAnswers) {
    const QStringList none, send{QStringLiteral("Send Error")},
        direct{QStringLiteral("Direct Link failed")},
        noAddress{QStringLiteral("No address received")};
    const Case cases[] = {
        {"page and direct", "",
         "Upload Successful <a href=\"http://p/1\"> <div class=\"listbox\">x http://d/1\" ", true,
         none, "http://d/1"},
        {"link never closed", "", "Upload Successful <a href=\"http://p/1", false, send,
         "previous"},
        {"empty link", "", "Upload Successful <a href=\"\">", false, noAddress, "previous"},
        {"two letters for a link", "", "Upload Successful <a href=\"xy\">", false, noAddress,
         "previous"},
        {"link with a line break", "",
         "Upload Successful <a href=\"http://p/1\nhttp://other.example/\">", false, noAddress,
         "previous"},
        {"direct address with a line break", "",
         "Upload Successful <a href=\"http://p/1\"> <div class=\"listbox\">x "
         "http://d/1\nhttp://o/\" ",
         true, direct, "http://p/1"},
        {"direct address never closed", "",
         "Upload Successful <a href=\"http://p/1\"> <div class=\"listbox\"> http://d/1", true,
         direct, "http://p/1"},
        {"list before the success text only", "",
         "<div class=\"listbox\">http://d/0\" Upload Successful <a href=\"http://p/1\">", true,
         direct, "http://p/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server([&](const RawRequest& r) {
            // The home page is an empty body, and the accepted rows show that its content is not
            // needed. Everything else gets the row's answer.
            return RawServer::Answer("HTTP/1.0 200 OK", "", r.target() == "/k" ? "" : c.answer);
        });
        test::HostRig rig;
        rig.ctx.hosts.korvelHome = QString::fromStdString(server.base() + "/k");
        rig.ctx.hosts.korvelUpload = QString::fromStdString(server.base() + "/up/");
        // directLink is left as the rig makes it; the rows count on the direct address being
        // looked for.
        EXPECT_EQ(UploadToKorvel(rig.ctx, rig.picture(QStringLiteral("p.jpg"), "jpeg")), c.result);
        EXPECT_EQ(rig.messages(), c.messages);
        EXPECT_EQ(rig.window.LastUploadUrl, QLatin1String(c.url));
    }
}

// Plays all three steps: the home page, the upload and then the view page, whose direct address
// holds a line break. That address is dropped as a whole rather than cut at the break, and the
// page address from the upload stays.
TEST(ScrapingEdges, VimbraDirectAddressThatIsNoAddressKeepsThePage) {
    std::string base;
    RawServer server([&](const RawRequest& r) {
        std::string body;
        // The form tag is written anew with the upload address, and kHome supplies what follows
        // its first '>', so the ACTION mark is not sent.
        if (r.target() == "/v")
            body = "<form action=\"" + base + "/up\">" + kHome.substr(kHome.find('>') + 1);
        else if (r.target() == "/up")
            body = "to view your image <strong><a href=\"" + base + "/view.php?pic=id7&s=1\">";
        else
            body = "<input id=\"direct-url\" value=\"http://d/1\nhttp://other.example/\">";
        return RawServer::Answer("HTTP/1.0 200 OK", "", body);
    });
    base = server.base();
    test::HostRig rig;
    rig.ctx.hosts.vimbraHome = QString::fromStdString(base + "/v");
    rig.ctx.hosts.vimbraView = QString::fromStdString(base + "/view.php?pic=");
    EXPECT_TRUE(UploadToVimbra(rig.ctx, rig.picture(QStringLiteral("p.jpg"), "jpeg")));
    EXPECT_EQ(rig.messages(), QStringList{QStringLiteral("Direct Link failed")});
    EXPECT_EQ(rig.window.LastUploadUrl, QString::fromStdString(base + "/view.php?pic=id7&s=1"));
}

} // namespace
} // namespace vimbra
