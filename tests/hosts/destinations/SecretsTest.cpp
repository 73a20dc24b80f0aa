// Which values are secrets, and keeping them in a secret service rather than in the files.
#include "hosts/destinations/Secrets.h"
#include "hosts/destinations/DestinationFolder.h"
#include "hosts/destinations/SecretKeepingStore.h"
#include "hosts/destinations/StoredDestination.h"
#include "hosts/destinations/SxcuImport.h"
#include "platform/fake/FakeSecretStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vimbra::destinations {
namespace {

QString S(const char* s) {
    return QString::fromUtf8(s);
}

TEST(Secrets, WhichValuesAreSecrets) {
    const struct {
        const char* name;
        const char* value;
        bool secret;
    } cases[] = {
        {"Authorization", "Bearer abc", true},
        {"authorization", "abc", true},
        {"Proxy-Authorization", "Basic dXNlcjpwYXNz", true},
        {"X-API-Key", "abc", true},
        {"apikey", "abc", true},
        {"KEY", "abc", true},
        {"access_token", "abc", true},
        {"X-Upload-Token", "abc", true},
        {"client_secret", "abc", true},
        {"Password", "abc", true},
        {"pwd", "abc", true},
        {"Cookie", "sid=1", true},
        {"session_id", "abc", true},
        {"X-Credentials", "abc", true},
        {"X-Custom", "Bearer abc", true}, // the value says what it is
        {"Authorization", "", false},     // nothing to keep
        {"Content-Type", "image/png", false},
        {"User-Agent", "me", false},
        {"format", "json", false},
        {"type", "file", false},
        {"name", "{filename}", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSecret(S(c.name), S(c.value)), c.secret) << c.name << " = " << c.value;
}

Destination WithTokens() {
    ImportResult read = ParseSxcu(R"({
        "Name": "Mine", "DestinationType": "ImageUploader",
        "RequestURL": "https://user:hunter2@up.example/api?key=k-123&format=json",
        "Parameters": {"access_token": "t-456", "type": "png"},
        "Headers": {"Authorization": "Bearer b-789", "Accept": "application/json"},
        "Body": "MultipartFormData", "FileFormName": "file",
        "Arguments": {"secret": "s-000", "album": "x"},
        "URL": "{json:link}"})");
    EXPECT_TRUE(read.destination) << read.reason.toStdString();
    return *read.destination;
}

QString Authorization(const std::optional<Destination>& d) {
    for (const auto& [name, value] : d ? d->headers : NamedValues())
        if (name == QLatin1String("Authorization"))
            return value;
    return {};
}

Destination WithAuthorization(Destination d, const char* name, const char* value) {
    d.name = S(name);
    for (auto& header : d.headers)
        if (header.first == QLatin1String("Authorization"))
            header.second = S(value);
    return d;
}

const QStringList kTokens{S("hunter2"), S("k-123"), S("t-456"), S("b-789"), S("s-000")};

TEST(Secrets, WithheldAndRestoredAsTheyWere) {
    const Destination d = WithTokens();
    Withheld w = WithholdSecrets(d);
    const QByteArray file = StoredSxcu(w.kept);
    for (const QString& token : kTokens)
        EXPECT_FALSE(file.contains(token.toUtf8())) << token.toStdString();
    EXPECT_TRUE(file.contains("\"type\": \"png\"") && file.contains("application/json"));
    EXPECT_TRUE(HasPlaceholders(w.kept));

    // The file with its placeholders is still a description the importer takes.
    ImportResult reread = ParseSxcu(file);
    ASSERT_TRUE(reread.destination) << reread.reason.toStdString();
    Destination back = *reread.destination;
    QString error;
    ASSERT_TRUE(RestoreSecrets(back, w.secrets, &error)) << error.toStdString();
    EXPECT_EQ(back.requestUrl, d.requestUrl);
    EXPECT_EQ(back.parameters, d.parameters);
    EXPECT_EQ(back.headers, d.headers);
    EXPECT_EQ(back.arguments, d.arguments);
    EXPECT_EQ(StoredSxcu(back), StoredSxcu(d));

    // Nothing to put back: the reason names the field, never a value.
    Destination lost = *reread.destination;
    EXPECT_FALSE(RestoreSecrets(lost, "{}", &error));
    EXPECT_TRUE(error.contains(S("Mine"))) << error.toStdString();

    Destination plain = d;
    plain.requestUrl = S("https://up.example/api");
    plain.parameters.clear();
    plain.headers.clear();
    plain.arguments.clear();
    EXPECT_TRUE(WithholdSecrets(plain).secrets.isEmpty());
    EXPECT_FALSE(HasPlaceholders(plain));
}

TEST(Secrets, ARefusedAddressIsToldWithoutItsTokens) {
    const ImportResult read = ParseSxcu(R"({"DestinationType": "ImageUploader", "Body": "Binary",
        "RequestURL": "ftp://user:pw-1@up.example/api?key=k-9",
        "Parameters": {"access_token": "t-2"}})");
    ASSERT_FALSE(read.destination);
    EXPECT_TRUE(read.reason.contains(S("ftp://up.example/api"))) << read.reason.toStdString();
    for (const char* token : {"pw-1", "k-9", "t-2"})
        EXPECT_FALSE(read.reason.contains(S(token))) << read.reason.toStdString();
}

// Every file under folder, read whole.
QByteArray AllFiles(const QString& folder) {
    QByteArray all;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        all += f.readAll();
    }
    return all;
}

class SecretKeepingStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<SecretKeepingStore> Open(bool serviceRuns) {
        auto fake = std::make_unique<fake::FakeSecretStore>(serviceRuns);
        secrets = fake.get();
        return std::make_unique<SecretKeepingStore>(std::make_unique<DestinationFolder>(folder),
                                                    std::move(fake));
    }
    QTemporaryDir dir;
    const QString folder = dir.filePath(S("destinations"));
    fake::FakeSecretStore* secrets = nullptr;
    QString error;
};

TEST_F(SecretKeepingStoreTest, TokensGoToTheServiceAndComeBackOnRead) {
    auto store = Open(true);
    EXPECT_EQ(store->secretKeeping(), DestinationStore::SecretKeeping::SecretService);
    const auto name = store->add(WithTokens(), &error);
    ASSERT_TRUE(name) << error.toStdString();
    EXPECT_EQ(*name, S("Mine"));
    const QByteArray files = AllFiles(folder);
    for (const QString& token : kTokens)
        EXPECT_FALSE(files.contains(token.toUtf8())) << token.toStdString();
    EXPECT_TRUE(files.contains(kSecretPlaceholder.toUtf8()));
    ASSERT_TRUE(secrets->entries.contains(S("Mine")));

    const auto found = store->find(S("Mine"), &error);
    ASSERT_TRUE(found) << error.toStdString();
    EXPECT_EQ(StoredSxcu(*found), StoredSxcu(WithTokens()));

    // Renamed with a new token: the entry moves with the name, the old one goes.
    ASSERT_TRUE(
        store->replace(S("Mine"), WithAuthorization(*found, "Renamed", "Bearer new-1"), &error))
        << error.toStdString();
    EXPECT_EQ(store->names(), QStringList{S("Renamed")});
    EXPECT_FALSE(secrets->entries.contains(S("Mine")));
    EXPECT_EQ(Authorization(store->find(S("Renamed"), &error)), S("Bearer new-1"));
    EXPECT_FALSE(AllFiles(folder).contains("new-1"));

    ASSERT_TRUE(store->remove(S("Renamed"), &error)) << error.toStdString();
    EXPECT_TRUE(store->names().isEmpty());
    EXPECT_TRUE(secrets->entries.isEmpty());
}

// A storage destination's password (SFTP, FTP) and secret (S3) go the same way as tokens.
TEST_F(SecretKeepingStoreTest, StoragePasswordsAndSecretsGoToTheService) {
    auto store = Open(true);
    for (const auto& [kind, name] :
         {std::pair{DestinationKind::Ftp, S("Ftp")}, std::pair{DestinationKind::S3, S("Bucket")}}) {
        Destination d;
        d.name = name;
        d.kind = kind;
        d.storage.host = S("files.example");
        d.storage.user = S("me");
        d.storage.folder = S("/shots/");
        d.storage.endpoint = S("https://s3.example");
        d.storage.region = S("r1");
        d.storage.bucket = S("pics");
        d.storage.keyId = S("AKID");
        d.storage.publicBase = S("https://pics.example/");
        (kind == DestinationKind::S3 ? d.storage.secret : d.storage.password) = S("pw-4711");
        ASSERT_TRUE(store->add(d, &error)) << error.toStdString();
        EXPECT_FALSE(AllFiles(folder).contains("pw-4711")) << name.toStdString();
        ASSERT_TRUE(secrets->entries.contains(name));
        const auto found = store->find(name, &error);
        ASSERT_TRUE(found) << error.toStdString();
        EXPECT_EQ(StoredDestination(*found), StoredDestination(d));
    }
    // An entry without the password: the reason names the field, never a value.
    secrets->entries.insert(S("Ftp"), "{}");
    EXPECT_FALSE(store->find(S("Ftp"), &error));
    EXPECT_TRUE(error.contains(S("password")) && !error.contains(S("pw-4711")))
        << error.toStdString();
}

TEST_F(SecretKeepingStoreTest, WithoutAServiceTheTokensStayInThePrivateFile) {
    auto store = Open(false);
    EXPECT_EQ(store->secretKeeping(), DestinationStore::SecretKeeping::PrivateFile);
    ASSERT_TRUE(store->add(WithTokens(), &error)) << error.toStdString();
    EXPECT_TRUE(AllFiles(folder).contains("b-789"));
    EXPECT_EQ(StoredSxcu(*store->find(S("Mine"), &error)), StoredSxcu(WithTokens()));
}

TEST_F(SecretKeepingStoreTest, FailuresKeepNothingHalfWayAndNameNoToken) {
    auto store = Open(true);
    secrets->refuseWrites = true;
    EXPECT_FALSE(store->add(WithTokens(), &error));
    EXPECT_TRUE(store->names().isEmpty()) << "no file refers to tokens that were not kept";
    EXPECT_FALSE(error.isEmpty());

    secrets->refuseWrites = false;
    ASSERT_TRUE(store->add(WithTokens(), &error));
    // A name taken by another destination is refused; the tokens stay as they were.
    ASSERT_TRUE(store->add(WithAuthorization(WithTokens(), "Other", "Bearer other-1"), &error));
    EXPECT_FALSE(store->replace(
        S("Mine"), WithAuthorization(WithTokens(), "Other", "Bearer clash-1"), &error));
    EXPECT_TRUE(error.contains(S("another destination"))) << error.toStdString();
    EXPECT_EQ(Authorization(store->find(S("Other"), &error)), S("Bearer other-1"));
    EXPECT_EQ(Authorization(store->find(S("Mine"), &error)), S("Bearer b-789"));

    // The service lost the entry: the destination cannot be read, and the reason shows no token.
    secrets->entries.remove(S("Mine"));
    EXPECT_FALSE(store->find(S("Mine"), &error));
    EXPECT_TRUE(error.contains(S("secret service"))) << error.toStdString();
    for (const QString& token : kTokens)
        EXPECT_FALSE(error.contains(token));
}

} // namespace
} // namespace vimbra::destinations
