// The command-line upload against the emulator, with a stand-in for the picture preparation.
#include "hosts/CliUpload.h"
#include "HostEmulator.h"
#include "net/RawServer.h"
#include "platform/TempFiles.h"
#include "platform/fake/FakePlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

namespace vimbra {
namespace {

// Drives the command-line upload from argument parsing to the printed links. Parsing is first
// tested alone; the CliRun fixture then starts an emulator, points an in-memory preference store
// at it and sends parsed arguments through RunUploadCommand, with a callback that copies the
// picture in place of real preparation. Output piles up in out and err over the runs of a test, so
// a test clears out before it examines a later run's links. The status is 0 when everything was
// sent, 1 when a file failed and 2 for bad usage.
TEST(CliUpload, ParsesArguments) {
    struct Case {
        QStringList args;
        bool bad;
        // 0 is vimbra and 1 is korvel; empty means the option was not given, which leaves the
        // choice to the stored preference.
        std::optional<int> host;
        // Three states: --direct gives true, --no-direct gives false, and neither leaves it empty
        // so that the stored setting applies.
        std::optional<bool> direct;
        QStringList files;
    };
    const QString f = QStringLiteral("a.png");
    // No files at all, --host without a name, an unknown host and an unknown option are errors. A
    // file named twice is kept twice, and after -- even --direct is a file.
    const Case cases[] = {
        {{}, true, {}, {}, {}},
        {{f}, false, {}, {}, {f}},
        {{QStringLiteral("--host"), QStringLiteral("korvel"), f}, false, 1, {}, {f}},
        {{QStringLiteral("--host=vimbra"), QStringLiteral("--no-direct"), f}, false, 0, false, {f}},
        {{QStringLiteral("--direct"), f, f}, false, {}, true, {f, f}},
        {{QStringLiteral("--host"), QStringLiteral("other"), f}, true, {}, {}, {}},
        {{QStringLiteral("--host")}, true, {}, {}, {}},
        {{QStringLiteral("--bogus"), f}, true, {}, {}, {}},
        {{QStringLiteral("--"), QStringLiteral("--direct")},
         false,
         {},
         {},
         {QStringLiteral("--direct")}},
    };
    for (const Case& c : cases) {
        const UploadArguments a = ParseUploadArguments(c.args);
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(!a.error.isEmpty(), c.bad);
        // After an error the other fields are not compared.
        if (!c.bad) {
            EXPECT_EQ(a.host, c.host);
            EXPECT_EQ(a.direct, c.direct);
            EXPECT_EQ(a.files, c.files);
        }
    }
    EXPECT_TRUE(ParseUploadArguments({QStringLiteral("--help")}).help);
    EXPECT_TRUE(ParseUploadArguments({QStringLiteral("--version")}).version);
}

class CliRun : public ::testing::Test {
protected:
    QTemporaryDir store, work, temp;
    // Declared after store because its options take the folder's path: members are built in order
    // of declaration and destroyed in reverse, so the emulator also goes before its folder.
    hostemu::HostEmulator emu{
        hostemu::Options{store.path().toStdString(), {}, {}, {}, {}, {}, {}, {}, {}}};
    fake::MemoryPreferenceStore prefs;
    QString out, err;
    // The streams write into out and err through pointers, so the strings must be declared before
    // them.
    QTextStream outStream{&out}, errStream{&err};
    // Collects the copies over all runs of a test, so that their removal can be checked
    // afterwards.
    QStringList preparedPaths;
    // Makes the callback return an empty path, which the upload has to report as a resize error.
    bool prepareFails = false;

    void SetUp() override {
        // The emulator must be running before its configuration is copied, since the addresses
        // include the port it was given.
        ASSERT_GT(emu.start(0), 0);
        for (const auto& [k, v] : emu.configValues())
            prefs.setValue(QString::fromStdString(k), QString::fromStdString(v));
    }
    QString picture(const QString& name) {
        const QString p = work.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is given because the data holds a zero byte: 11 bytes are written, where a
        // plain string would end after 6.
        f.write(QByteArray("\x89PNG\r\n\0data", 11));
        return p;
    }
    int run(const QStringList& args) {
        UploadRun r{prefs,
                    temp.path() + QLatin1Char('/'),
                    QLatin1Char('.'),
                    [this](const QString& path, bool) -> QString {
                        if (prepareFails)
                            return {};
                        // Like a re-encoding: a new file in a preparation folder of its own.
                        const QString copy =
                            MakePreparationFolder(temp.path()) + QFileInfo(path).fileName();
                        QFile::copy(path, copy);
                        preparedPaths << copy;
                        return copy;
                    },
                    outStream,
                    errStream};
        const int status = RunUploadCommand(ParseUploadArguments(args), r);
        outStream.flush();
        errStream.flush();
        return status;
    }
    // Skipping empty parts drops the piece after the last line break, so the size is the number of
    // links printed.
    QStringList outLines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    QString base() const { return QString::fromStdString(emu.base()); }
};

TEST_F(CliRun, SendsEveryFilePrintsAddressesAndRemovesPreparedCopies) {
    const QString a = picture(QStringLiteral("a.png")), b = picture(QStringLiteral("b.jpg"));
    EXPECT_EQ(run({a, b}), 0) << err.toStdString();
    const QStringList lines = outLines();
    ASSERT_EQ(lines.size(), 2);
    for (const QString& l : lines)
        EXPECT_TRUE(l.startsWith(base() + QStringLiteral("/vimbra/i/"))) << l.toStdString();
    // Only the prepared copies may be removed; the user's own picture must survive, as checked
    // below.
    for (const QString& p : preparedPaths)
        EXPECT_FALSE(QFile::exists(p));
    EXPECT_TRUE(QDir(temp.path()).isEmpty()) << "the preparation folders go with their files";
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_TRUE(err.contains(QStringLiteral("Sending picture... ")));
}

TEST_F(CliRun, OptionsOverrideTheStoredHostAndDirectLink) {
    prefs.setValue(QStringLiteral("ComboBox1_ItemIndex"), QStringLiteral("1"));
    prefs.setValue(QStringLiteral("directlink_Checked"), QStringLiteral("false"));
    const QString a = picture(QStringLiteral("a.png"));
    struct Case {
        QStringList options;
        const char* prefix;
    };
    // The stored values alone give a korvel page link. Each option then replaces just its own
    // half: --direct turns /korvel/p/ into /korvel/i/, while --host vimbra changes the host and
    // keeps the link a page.
    for (const Case& c :
         {Case{{}, "/korvel/p/"}, Case{{QStringLiteral("--direct")}, "/korvel/i/"},
          Case{{QStringLiteral("--host"), QStringLiteral("vimbra")}, "/vimbra/view.php?pic="}}) {
        out.clear();
        EXPECT_EQ(run(c.options + QStringList{a}), 0) << err.toStdString();
        ASSERT_EQ(outLines().size(), 1);
        EXPECT_TRUE(outLines()[0].startsWith(base() + QLatin1String(c.prefix)))
            << outLines()[0].toStdString();
    }
    // An option holds for one run and must not be written back to the preferences.
    EXPECT_EQ(prefs.value(QStringLiteral("ComboBox1_ItemIndex")), QStringLiteral("1"));
}

TEST_F(CliRun, FailuresGiveStatusOne) {
    const QString a = picture(QStringLiteral("a.png"));
    // One missing file makes the status 1 but does not stop the run.
    EXPECT_EQ(run({work.filePath(QStringLiteral("missing.png")), a}), 1);
    EXPECT_EQ(outLines().size(), 1) << "the other file is still sent";
    EXPECT_TRUE(err.contains(QStringLiteral("File error: ")));

    out.clear();
    prepareFails = true;
    EXPECT_EQ(run({a}), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("Resize error: ") + a));
    prepareFails = false;

    out.clear();
    hostemu::Options refusing{store.path().toStdString(), {}, {}, {}, {}, {}, {}, {}, {}};
    // From here the emulator answers korvel uploads with status 500, so preparation succeeds and
    // only the sending fails.
    refusing.status["korvel-upload"] = 500;
    emu.setOptions(refusing);
    EXPECT_EQ(run({QStringLiteral("--host"), QStringLiteral("korvel"), a}), 1);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(err.contains(QStringLiteral("Send Error")));
    // A failed send must clean up its prepared copy just as a successful one does.
    for (const QString& p : preparedPaths)
        EXPECT_FALSE(QFile::exists(p));
}

// An answer whose link is not one http address prints nothing and fails, whichever address the
// answer holds.
TEST_F(CliRun, AnAnswerWithoutAWebAddressFails) {
    // The first link begins like a good address but carries a second one after a line break;
    // printing it would give two lines for one picture. The second has no http scheme at all.
    for (const std::string link : {"http://p/1\nhttp://other.example/2", "xy"}) {
        // The home address /k gets an empty page and any other request a success page with the
        // link, so the link is the only thing wrong with the answer.
        test::RawServer host([&](const test::RawRequest& r) {
            return test::RawServer::Answer(
                "HTTP/1.0 200 OK", "",
                r.target() == "/k" ? "" : "Upload Successful <a href=\"" + link + "\">");
        });
        // Both korvel addresses are replaced, so the run talks to this server and not to the
        // emulator.
        prefs.setValue(QStringLiteral("Hosts/KorvelHome"),
                       QString::fromStdString(host.base() + "/k"));
        prefs.setValue(QStringLiteral("Hosts/KorvelUpload"),
                       QString::fromStdString(host.base() + "/up/"));
        out.clear();
        err.clear();
        EXPECT_EQ(run({QStringLiteral("--host"), QStringLiteral("korvel"),
                       QStringLiteral("--no-direct"), picture(QStringLiteral("a.png"))}),
                  1)
            << link;
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("No address received"))) << err.toStdString();
    }
}

TEST_F(CliRun, UsageHelpAndVersion) {
    // Without files there is nothing to send, which counts as bad usage and not as an empty
    // success.
    EXPECT_EQ(run({}), 2);
    EXPECT_EQ(run({QStringLiteral("--host"), QStringLiteral("nowhere"), QStringLiteral("x")}), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("usage: vimbra-upload")));
    // Help and version succeed without any file.
    EXPECT_EQ(run({QStringLiteral("--help")}), 0);
    EXPECT_EQ(run({QStringLiteral("--version")}), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("2.15")));
}

} // namespace
} // namespace vimbra
