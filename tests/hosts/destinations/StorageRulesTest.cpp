// The rules of storage destinations that need no server: reading an address, stored names,
// known-hosts files and the kept form of a destination.
#include "hosts/destinations/DestinationFolder.h"
#include "hosts/destinations/HostKeys.h"
#include "hosts/destinations/StorageUrl.h"
#include "hosts/destinations/StoredName.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vimbra::destinations {
namespace {

const QString kBase = QStringLiteral("https://pics.example/");

TEST(StorageUrl, ReadsEachKindAsCurlReadsItsAddress) {
    StorageSecrets secrets{QStringLiteral("pw"), QStringLiteral("ENVKEY"), QStringLiteral("sec")};
    auto sftp = ParseStorageUrl(QStringLiteral("sftp://me@host.example:2222/~/www/shots?random=8"),
                                kBase, secrets);
    ASSERT_TRUE(sftp.destination) << sftp.reason.toStdString();
    EXPECT_EQ(sftp.destination->kind, DestinationKind::Sftp);
    EXPECT_EQ(sftp.destination->name, QStringLiteral("host.example"));
    const StorageSettings& s = sftp.destination->storage;
    EXPECT_EQ(s.port, 2222);
    EXPECT_EQ(s.user, QStringLiteral("me"));
    EXPECT_EQ(s.password, QStringLiteral("pw"));
    EXPECT_EQ(s.folder, QStringLiteral("/~/www/shots/"));
    EXPECT_EQ(s.randomNameLength, 8);

    auto ftp = ParseStorageUrl(QStringLiteral("ftp://me@h/pub/"), kBase, secrets);
    auto ftps = ParseStorageUrl(QStringLiteral("ftps://me@h/"), kBase, secrets);
    ASSERT_TRUE(ftp.destination && ftps.destination);
    EXPECT_FALSE(ftp.destination->storage.tls);
    EXPECT_TRUE(ftps.destination->storage.tls);
    EXPECT_EQ(ftps.destination->storage.port, 0);

    auto s3 = ParseStorageUrl(QStringLiteral("s3://bucket/a/b/?endpoint=https://s3.example:9000"
                                             "&region=eu-1&acl=public-read&style=virtual"),
                              kBase, secrets);
    ASSERT_TRUE(s3.destination) << s3.reason.toStdString();
    const StorageSettings& b = s3.destination->storage;
    EXPECT_EQ(b.bucket, QStringLiteral("bucket"));
    EXPECT_EQ(b.prefix, QStringLiteral("a/b/"));
    EXPECT_EQ(b.endpoint, QStringLiteral("https://s3.example:9000"));
    EXPECT_EQ(b.region, QStringLiteral("eu-1"));
    EXPECT_EQ(b.acl, QStringLiteral("public-read"));
    EXPECT_FALSE(b.pathStyle);
    EXPECT_EQ(b.keyId, QStringLiteral("ENVKEY")); // the address names none
    EXPECT_EQ(b.secret, QStringLiteral("sec"));
}

TEST(StorageUrl, RefusesWhatCannotWorkOrWouldShowASecret) {
    const struct {
        const char* url;
        const char* base;
        const char* reason;
    } cases[] = {
        {"sftp://me:hunter2@h/x/", "https://p.example/", "does not belong in the address"},
        {"sftp://me@h/x/", "ftp://p.example/", "public address"},
        {"sftp://h/x/", "https://p.example/", "no user"},
        {"s3://b/?region=r", "https://p.example/", "endpoint"},
        {"s3://b/?endpoint=https://e.example", "https://p.example/", "region"},
        {"s3://b/?endpoint=https://e.example&region=r", "https://p.example/", "access key id"},
        {"ftps://me@h/?random=x", "https://p.example/", "random="},
        {"s3://k@b/?endpoint=https://e&region=r&acl=a%0Ab", "https://p.example/", "control"},
    };
    for (const auto& c : cases) {
        const auto read =
            ParseStorageUrl(QString::fromLatin1(c.url), QString::fromLatin1(c.base), {});
        EXPECT_FALSE(read.destination) << c.url;
        EXPECT_TRUE(read.reason.contains(QLatin1String(c.reason)))
            << c.url << ": " << read.reason.toStdString();
        EXPECT_FALSE(read.reason.contains(QLatin1String("hunter2")));
    }
}

TEST(StoredName, KeepsTheNameOrMakesARandomOneWithTheExtension) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/tmp/2024-01-02 ~ Firefox.png", "2024-01-02 ~ Firefox.png"},
        {"/tmp/a\nRNTO x.png", "a_RNTO x.png"},
        {"/tmp/50% \"off\"#?.jpg", "50_ _off___.jpg"},
        {"/tmp/.hidden", "_.hidden"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredName(QString::fromUtf8(c.path), 0), QString::fromUtf8(c.name));
    const QString random = StoredName(QStringLiteral("/tmp/shot.final.PNG"), 10);
    EXPECT_EQ(random.size(), 14);
    EXPECT_TRUE(random.endsWith(QLatin1String(".PNG")));
    EXPECT_NE(random, StoredName(QStringLiteral("/tmp/shot.final.PNG"), 10));
}

QByteArray Blob(const QByteArray& type, char fill) {
    QByteArray b;
    b.append('\0').append('\0').append('\0').append(static_cast<char>(type.size()));
    return b + type + QByteArray(36, fill);
}

TEST(HostKeys, FilesSayKnownChangedRevokedOrNothing) {
    QTemporaryDir dir;
    const QByteArray key = Blob("ssh-ed25519", 'a');
    const QByteArray other = Blob("ssh-ed25519", 'b');
    const QByteArray rsa = Blob("ssh-rsa", 'c');
    const QByteArray salt = "0123456789abcdefghij";
    const QByteArray hashed =
        "|1|" + salt.toBase64() + '|' +
        QMessageAuthenticationCode::hash("[hashed.example]:2222", salt, QCryptographicHash::Sha1)
            .toBase64();
    const auto line = [](const QByteArray& hosts, const QByteArray& blob) {
        return hosts + ' ' + KeyType(blob) + ' ' + blob.toBase64() + '\n';
    };
    const QString file = dir.filePath(QStringLiteral("known_hosts"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# a comment\n\n@cert-authority *.example " + KeyType(key) + ' ' + key.toBase64() +
            '\n');
    f.write(line("plain.example,10.0.0.1", key));
    f.write(line("[port.example]:2222", key));
    f.write(line(hashed, key));
    f.write(line("*.wild.example,!bad.wild.example", key));
    f.write(line("rsa.example", rsa));
    f.write("@revoked * " + KeyType(other) + ' ' + other.toBase64() + '\n');
    f.close();
    const QStringList files{dir.filePath(QStringLiteral("missing")), file};

    const struct {
        const char* host;
        int port;
        const QByteArray* key;
        HostKeyVerdict verdict;
    } cases[] = {
        {"plain.example", 22, &key, HostKeyVerdict::Known},
        {"10.0.0.1", 22, &key, HostKeyVerdict::Known},
        {"plain.example", 2222, &key, HostKeyVerdict::Unknown}, // another port, another host
        {"port.example", 2222, &key, HostKeyVerdict::Known},
        {"port.example", 22, &key, HostKeyVerdict::Unknown},
        {"hashed.example", 2222, &key, HostKeyVerdict::Known},
        {"a.wild.example", 22, &key, HostKeyVerdict::Known},
        {"bad.wild.example", 22, &key, HostKeyVerdict::Unknown},
        {"rsa.example", 22, &key, HostKeyVerdict::Unknown}, // only another type is known
        {"rsa.example", 22, &rsa, HostKeyVerdict::Known},
        {"plain.example", 22, &other, HostKeyVerdict::Revoked},
        {"stranger.example", 22, &key, HostKeyVerdict::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckHostKey(files, QString::fromLatin1(c.host), c.port, *c.key), c.verdict)
            << c.host << ':' << c.port;

    const QByteArray changed = Blob("ssh-ed25519", 'd');
    EXPECT_EQ(CheckHostKey(files, QStringLiteral("plain.example"), 22, changed),
              HostKeyVerdict::Changed);
    EXPECT_EQ(CheckHostKey(files, QStringLiteral("port.example"), 2222, changed),
              HostKeyVerdict::Changed);
}

TEST(HostKeys, AnAcceptedKeyIsKeptInAPrivateFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config/VimbraUploader/known_hosts"));
    const QByteArray key = Blob("ssh-ed25519", 'k');
    QString error;
    ASSERT_TRUE(KeepHostKey(file, QStringLiteral("h.example"), 2200, key, &error))
        << error.toStdString();
    EXPECT_EQ(QFile(file).permissions() & 0x0077, 0);
    EXPECT_EQ(CheckHostKey({file}, QStringLiteral("h.example"), 2200, key), HostKeyVerdict::Known);
    // ssh-keygen -l -E sha256 writes the digest's base64 without padding.
    EXPECT_EQ(Sha256Fingerprint("abc"),
              QStringLiteral("SHA256:ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0"));
}

TEST(StoredDestination, StorageIsKeptWithItsKindAndSecretsAreNamed) {
    QTemporaryDir dir;
    DestinationFolder folder(dir.filePath(QStringLiteral("destinations")));
    auto read = ParseStorageUrl(QStringLiteral("s3://bkt/p/?endpoint=https://e.example&region=r"),
                                kBase, {{}, QStringLiteral("KEY"), QStringLiteral("SECRET")});
    ASSERT_TRUE(read.destination);
    QString error;
    const auto name = folder.add(*read.destination, &error);
    ASSERT_TRUE(name) << error.toStdString();
    const auto back = folder.find(*name, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->kind, DestinationKind::S3);
    EXPECT_EQ(back->storage.endpoint, QStringLiteral("https://e.example"));
    EXPECT_EQ(back->storage.prefix, QStringLiteral("p/"));
    EXPECT_EQ(back->storage.publicBase, kBase);

    StorageSettings settings = back->storage;
    QStringList secretKeys;
    for (auto& [key, value] : SecretSettings(settings)) {
        secretKeys << key;
        value->clear();
    }
    EXPECT_EQ(secretKeys, (QStringList{QStringLiteral("Password"), QStringLiteral("Secret")}));
    EXPECT_TRUE(settings.secret.isEmpty());
}

} // namespace
} // namespace vimbra::destinations
