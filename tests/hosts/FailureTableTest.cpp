// Both hosts against the emulator on loopback: the success paths, every row of the failure
// tables, cookies collected across redirects, redirect limits and a 401 home page.
#include "HostEmulator.h"
#include "HostRig.h"

#include <gtest/gtest.h>

namespace vimbra {
namespace {

using hostemu::HostEmulator;
using hostemu::Options;
using State = TaskbarProgress::State;

// Which address LastUploadUrl must hold after a run. Previous means the routine left the rig's
// starting value "previous" alone; Page and Direct are compared by prefix.
enum class Url { Previous, Page, Direct };

// One row of a failure table. taskbarError comes last with a default, so rows that leave it out
// still assert that the taskbar does not end in the error state.
struct Case {
    const char* name;
    Options options;
    bool directLink;
    bool result;
    QStringList messages;
    Url url;
    bool taskbarError = false;
};

class HostFixture : public ::testing::Test {
protected:
    QTemporaryDir store;
    // Members are initialised in the order they are declared, and this initialiser reads
    // store.path(), so store has to stay above emu. Destruction runs the other way round: the
    // emulator goes first, then its folder.
    HostEmulator emu{Options{store.path().toStdString(), {}, {}, {}, {}, {}, {}, {}, {}}};
    // A fatal failure in SetUp keeps the test body from running, so no row is tried against an
    // emulator that did not start.
    void SetUp() override { ASSERT_GT(emu.start(0), 0); }

    void configure(test::HostRig& rig, const Options& o) {
        Options withStore = o;
        // Rows build their Options from the defaults and name no folder, so the fixture's folder
        // is filled in each time before the options replace the emulator's previous ones.
        withStore.storeDir = store.path().toStdString();
        emu.setOptions(withStore);
        // The emulator's addresses go into the preferences first, because HostAddresses::Load
        // reads them from there on the next step. Loading earlier would miss them.
        for (const auto& [key, value] : emu.configValues())
            rig.fp.preferences->setValue(QString::fromStdString(key),
                                         QString::fromStdString(value));
        rig.ctx.hosts = HostAddresses::Load(*rig.fp.preferences);
        HttpTimeouts t;
        // This limit has to stay well above the 300 ms delay of the "slow answer" row, which
        // expects the upload to succeed.
        t.stall = std::chrono::seconds(1);
        rig.cli.setTimeouts(t);
    }
    QString base() const { return QString::fromStdString(emu.base()); }

    // Runs one row with a new rig, so messages, taskbar state and the "previous" address start
    // afresh, while the emulator is shared and only gets new options. The routine comes in as a
    // function pointer, which lets both hosts use the same checks.
    void run(const Case& c, bool (*routine)(HostUploadContext&, const QString&),
             const QString& pagePrefix, const QString& directPrefix) {
        SCOPED_TRACE(c.name);
        test::HostRig rig;
        configure(rig, c.options);
        rig.window.directLink = c.directLink;
        // The explicit length is needed because the data holds a zero byte, where a plain C string
        // would end. Nine counts the eight written bytes and the literal's terminator.
        const QString path =
            rig.picture(QStringLiteral("shot.jpg"), QByteArray("\xFF\xD8pic\0\r\n", 9));
        EXPECT_EQ(routine(rig.ctx, path), c.result);
        EXPECT_EQ(rig.messages(), c.messages);
        const QString url = rig.window.LastUploadUrl;
        switch (c.url) {
        case Url::Previous:
            EXPECT_EQ(url, QStringLiteral("previous"));
            break;
        case Url::Page:
            EXPECT_TRUE(url.startsWith(pagePrefix)) << url.toStdString();
            break;
        case Url::Direct:
            EXPECT_TRUE(url.startsWith(directPrefix)) << url.toStdString();
            break;
        }
        // Comparing two bools checks both directions: a row with taskbarError needs the error
        // state, a row without it needs any other state. On an error the bar must also stand full,
        // at 100 of 100.
        EXPECT_EQ(rig.fp.taskbar->state == State::Error, c.taskbarError);
        if (c.taskbarError) {
            EXPECT_EQ(rig.fp.taskbar->done, 100u);
            EXPECT_EQ(rig.fp.taskbar->total, 100u);
        }
    }
};

// Starts from default Options and lets the row change what it is about, so every other setting of
// the emulator stays at its default.
Options With(std::function<void(Options&)> f) {
    Options o;
    f(o);
    return o;
}

// The lists are compared whole, so a row fixes the number and order of messages too. kNone demands
// that no message appears, even where the upload fails.
const QStringList kNone;
const QStringList kLoad{QStringLiteral("Load Error")};
const QStringList kSend{QStringLiteral("Send Error")};
const QStringList kDirectFailed{QStringLiteral("Direct Link failed")};

TEST_F(HostFixture, VimbraTable) {
    // The rows follow the stages of the conversation. Trouble with the home page or its form gives
    // "Load Error", a failed post gives "Send Error" and the taskbar error, and a refusal or an
    // answer without a usable link fails without a message. When the view page fails the result is
    // false, yet the page address has already been stored. Five redirects are followed, the sixth
    // is a failure.
    const Case cases[] = {
        {"direct link", {}, true, true, kNone, Url::Direct},
        {"page link", {}, false, true, kNone, Url::Page},
        {"home page fails", With([](Options& o) { o.status["vimbra-home"] = 500; }), true, false,
         kLoad, Url::Previous},
        {"home page breaks off", With([](Options& o) { o.drop.insert("vimbra-home"); }), true,
         false, kLoad, Url::Previous},
        {"no form", With([](Options& o) { o.omit.insert("form"); }), true, false, kLoad,
         Url::Previous},
        {"no identifier", With([](Options& o) { o.omit.insert("uid"); }), true, false, kLoad,
         Url::Previous},
        {"no upload key", With([](Options& o) { o.omit.insert("upk"); }), true, false, kLoad,
         Url::Previous},
        {"post fails", With([](Options& o) { o.status["vimbra-upload"] = 500; }), true, false,
         kSend, Url::Previous, true},
        {"post answer breaks off", With([](Options& o) { o.drop.insert("vimbra-upload"); }), true,
         false, kSend, Url::Previous, true},
        {"slow answer", With([](Options& o) { o.slowMs["vimbra-upload"] = 300; }), true, true,
         kNone, Url::Direct},
        {"refused", With([](Options& o) { o.refuse.insert("vimbra"); }), true, false, kNone,
         Url::Previous},
        {"no view text", With([](Options& o) { o.omit.insert("view"); }), true, false, kNone,
         Url::Previous},
        {"no link", With([](Options& o) { o.omit.insert("link"); }), true, false, kNone,
         Url::Previous},
        {"view page fails", With([](Options& o) { o.status["vimbra-view"] = 404; }), true, false,
         kLoad, Url::Page},
        {"view page without direct address", With([](Options& o) { o.omit.insert("direct"); }),
         true, true, kDirectFailed, Url::Page},
        {"five redirects", With([](Options& o) { o.redirects["vimbra-home"] = 5; }), false, true,
         kNone, Url::Page},
        {"six redirects", With([](Options& o) { o.redirects["vimbra-home"] = 6; }), false, false,
         kLoad, Url::Previous},
        {"401 home page", With([](Options& o) { o.status["vimbra-home"] = 401; }), false, false,
         kLoad, Url::Previous},
    };
    // The two prefixes differ right after the host's folder, so a page address cannot pass for a
    // direct one or the reverse.
    for (const Case& c : cases)
        run(c, &UploadToVimbra, base() + QStringLiteral("/vimbra/view.php?pic="),
            base() + QStringLiteral("/vimbra/i/"));
}

TEST_F(HostFixture, KorvelTable) {
    // Differences from the other table to keep in mind: a 401 home page does not stop the upload
    // although a 503 does, and a refusal counts as a send error with the taskbar error. Once the
    // page link is known, a missing list or address costs only the direct link: the result stays
    // true, the page address is kept and a message is shown.
    const Case cases[] = {
        {"direct link", {}, true, true, kNone, Url::Direct},
        {"page link", {}, false, true, kNone, Url::Page},
        {"home page fails", With([](Options& o) { o.status["korvel-home"] = 503; }), true, false,
         kLoad, Url::Previous},
        {"401 home page is no failure", With([](Options& o) { o.status["korvel-home"] = 401; }),
         true, true, kNone, Url::Direct},
        {"home page breaks off", With([](Options& o) { o.drop.insert("korvel-home"); }), true,
         false, kLoad, Url::Previous},
        {"post fails", With([](Options& o) { o.status["korvel-upload"] = 500; }), true, false,
         kSend, Url::Previous, true},
        {"refused", With([](Options& o) { o.refuse.insert("korvel"); }), true, false, kSend,
         Url::Previous, true},
        {"no link after the success text", With([](Options& o) { o.omit.insert("href"); }), true,
         false, kSend, Url::Previous, true},
        {"no list", With([](Options& o) { o.omit.insert("list"); }), true, true, kDirectFailed,
         Url::Page},
        {"no address in the list", With([](Options& o) { o.omit.insert("scheme"); }), true, true,
         kDirectFailed, Url::Page},
        {"list not looked at without direct link", With([](Options& o) { o.omit.insert("list"); }),
         false, true, kNone, Url::Page},
        {"five redirects", With([](Options& o) { o.redirects["korvel-home"] = 5; }), true, true,
         kNone, Url::Direct},
        {"six redirects", With([](Options& o) { o.redirects["korvel-home"] = 6; }), true, false,
         kLoad, Url::Previous},
    };
    for (const Case& c : cases)
        run(c, &UploadToKorvel, base() + QStringLiteral("/korvel/p/"),
            base() + QStringLiteral("/korvel/i/"));
}

TEST_F(HostFixture, CookiesSetOnRedirectsAreJoinedAndTheStoredPictureIsServed) {
    test::HostRig rig;
    // Two redirects and the page itself make three responses. With one extra cookie each, six
    // cookies are collected: extra0, hop1, extra0, hop2, extra0, vsess.
    configure(rig, With([](Options& o) {
                  o.redirects["vimbra-home"] = 2;
                  o.extraCookies["vimbra-home"] = 1;
              }));
    // The zero byte at the start and the line breaks inside would be cut or altered by any step
    // that treated the picture as text. The comparison at the end would show it.
    const QByteArray bytes("\0\r\n\x89PNG\r\n", 9);
    ASSERT_TRUE(UploadToVimbra(rig.ctx, rig.picture(QStringLiteral("a.png"), bytes)));

    const auto seen = emu.requests();
    const auto post = std::find_if(seen.begin(), seen.end(),
                                   [](const auto& r) { return r.endpoint == "vimbra-upload"; });
    // Stops here if no upload request was recorded, since the next line dereferences the iterator.
    ASSERT_NE(post, seen.end());
    const std::string cookie = post->headers.find("Cookie")->second;
    // Each response of the chain sets the extra cookie before its own.
    const std::string expectedStart = "extra0=vimbra-home; path=/hop1=1extra0=vimbra-home; "
                                      "path=/hop2=1extra0=vimbra-home; path=/vsess=";
    // Cookies are joined as received, with their attributes, without a separator and with repeats
    // kept. The session value is not known beforehand, so only the fixed start and the last eight
    // characters are compared.
    EXPECT_EQ(cookie.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(cookie.substr(cookie.size() - 8), "; path=/");
    // Compared by prefix, so the window's text may go on after what the post had sent.
    EXPECT_EQ(rig.window.CookieText.toStdString().substr(0, cookie.size()), cookie);

    const auto uploads = emu.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].fileName, "a.png");
    QByteArray served;
    // The same client fetches the stored address, which shows that the address leads to the
    // uploaded bytes.
    rig.cli.setURL(rig.window.LastUploadUrl.toUtf8());
    ASSERT_TRUE(rig.cli.Get(served));
    EXPECT_EQ(served, bytes);
}

} // namespace
} // namespace vimbra
