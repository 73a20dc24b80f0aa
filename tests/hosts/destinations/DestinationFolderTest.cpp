// Keeping destinations in a private folder under names that stay unique.
#include "hosts/destinations/DestinationFolder.h"
#include "hosts/destinations/SxcuImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vimbra::destinations {
namespace {

Destination Named(const QString& name) {
    Destination d = *ParseSxcu(R"({"DestinationType":"ImageUploader","FileFormName":"f",
                                  "RequestURL":"https://a.example/up"})")
                         .destination;
    d.name = name;
    d.headers = {{QStringLiteral("Authorization"), QStringLiteral("Bearer secret")}};
    return d;
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

TEST(DestinationFolder, NamesStayUniqueAndReservedNamesAreNotGiven) {
    EXPECT_EQ(UniqueName(QStringLiteral("korvel"), {}), QStringLiteral("korvel (2)"));
    EXPECT_EQ(UniqueName(QStringLiteral("a"), {QStringLiteral("A"), QStringLiteral("a (2)")}),
              QStringLiteral("a (3)"));

    QTemporaryDir dir;
    DestinationFolder folder(dir.filePath(QStringLiteral("config/destinations")));
    QString error;
    const QStringList wanted{QStringLiteral("Mine"), QStringLiteral("Mine"),
                             QStringLiteral("VIMBRA"), QStringLiteral("../../escape"),
                             QStringLiteral("Ärger/übel")};
    QStringList given;
    for (const QString& name : wanted) {
        const auto got = folder.add(Named(name), &error);
        ASSERT_TRUE(got) << error.toStdString();
        given << *got;
    }
    EXPECT_EQ(given, (QStringList{QStringLiteral("Mine"), QStringLiteral("Mine (2)"),
                                  QStringLiteral("VIMBRA (2)"), QStringLiteral("../../escape"),
                                  QStringLiteral("Ärger/übel")}));
    EXPECT_EQ(folder.names(), (QStringList{QStringLiteral("../../escape"), QStringLiteral("Mine"),
                                           QStringLiteral("Mine (2)"), QStringLiteral("VIMBRA (2)"),
                                           QStringLiteral("Ärger/übel")}));

    // Every file lies in the folder itself, private, and the folder is private too.
    const QDir kept(dir.filePath(QStringLiteral("config/destinations")));
    EXPECT_EQ(ModeOf(kept.path()), 0700u);
    const QFileInfoList files = kept.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(files.size(), 5);
    for (const QFileInfo& f : files) {
        EXPECT_TRUE(f.isFile());
        EXPECT_EQ(ModeOf(f.filePath()), 0600u) << f.fileName().toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("config")});

    const auto found = folder.find(QStringLiteral("Mine (2)"), &error);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->headers.value(0).second, QStringLiteral("Bearer secret"));
    EXPECT_FALSE(folder.find(QStringLiteral("mine"), &error)) << "names are matched exactly";
}

} // namespace
} // namespace vimbra::destinations
