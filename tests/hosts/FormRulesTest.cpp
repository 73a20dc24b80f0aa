// Rules on values that come from outside: the picture's file name in the multipart header and
// the addresses taken from a host's answer.
#include "hosts/Multipart.h"
#include "hosts/WebAddress.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vimbra {
namespace {

QByteArray ReadAll(RequestBody& body) {
    QByteArray all;
    char buf[4096];
    for (std::int64_t n; (n = body.read(buf, sizeof buf)) > 0;)
        all.append(buf, static_cast<qsizetype>(n));
    return all;
}

// A name that would end the header line or the quoted value is written with %22, %0D, %0A (and
// every other control byte as %XX); any other name keeps its bytes.
TEST(MultipartForm, FileNameNeverBreaksThePartHeader) {
    struct Case {
        QByteArray name;
        QByteArray sent;
    };
    const Case cases[] = {
        {"shot.png", "shot.png"},
        {"my shot (2) 100%.png", "my shot (2) 100%.png"},
        {"caf\xC3\xA9 \xE6\x97\xA5.jpg", "caf\xC3\xA9 \xE6\x97\xA5.jpg"},
        {"it's;a=b\\c.jpg", "it's;a=b\\c.jpg"},
        {"a.jpg\r\nX-Injected: yes", "a.jpg%0D%0AX-Injected: yes"},
        {"say \"hi\".png", "say %22hi%22.png"},
        {QByteArray("t\tb\x01\x7F\0z", 7), "t%09b%01%7F%00z"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pic"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PIC");
    f.close();
    for (const Case& c : cases) {
        MultipartForm form("--B");
        form.addFile("f", c.name, path);
        const auto body = form.finish();
        EXPECT_EQ(ReadAll(*body), "--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"" +
                                      c.sent +
                                      "\"\r\nContent-Type: image/jpeg\r\n\r\nPIC\r\n--B--\r\n")
            << c.name.toHex().toStdString();
    }
}

TEST(WebAddress, OnlySingleLineHttpAddresses) {
    struct Case {
        const char* address;
        bool ok;
    };
    for (const Case c : {
             Case{"http://host.example/view.php?pic=1&s=2", true},
             Case{"https://host.example/i/1.png", true},
             Case{"HTTP://HOST.EXAMPLE/I/1.PNG", true},
             Case{"http://127.0.0.1:8080/p/1", true},
             Case{"", false},
             Case{"xy", false},
             Case{"http://", false},
             Case{"http:///path", false},
             Case{"/relative/1.png", false},
             Case{"ftp://host.example/1.png", false},
             Case{"javascript:alert(1)", false},
             Case{"httpx://host.example/", false},
             Case{"http://host.example/1\r\nhttp://other.example/", false},
             Case{"http://host.example/1\n", false},
             Case{"http://host.example/\t1", false},
             Case{"http://host.example/1\xE2\x80\xA8x", false},
         }) {
        EXPECT_EQ(IsWebAddress(QString::fromUtf8(c.address)), c.ok) << c.address;
    }
}

} // namespace
} // namespace vimbra
