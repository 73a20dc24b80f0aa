// The emulator's hosts under names of their own: the program tells them apart by name and
// libcurl still reaches them on loopback.
#include "HostEmulator.h"
#include "hosts/CliUpload.h"
#include "platform/fake/FakePlatform.h"
#include "storage/HostAddresses.h"
#include "uplog/QStringPrinter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace vimbra;

// Starts the emulator with named hosts, copies its configuration into an in-memory preference
// store and follows the names through the places where they surface: the domains and title loaded
// from the store, the link a command-line upload prints, and the Host header of each recorded
// request. The emulator is started before its configuration is read, because the port belongs to
// the addresses.
TEST(NamedHosts, BothHostsAnswerUnderTheirOwnNames) {
    QTemporaryDir store, work, temp;
    hostemu::Options options;
    options.storeDir = store.path().toStdString();
    options.namedHosts = true;
    hostemu::HostEmulator emu(options);
    // Port 0 asks the system for a free port; the number returned is needed again for the expected
    // links and headers.
    const int port = emu.start(0);
    ASSERT_GT(port, 0);
    fake::MemoryPreferenceStore prefs;
    for (const auto& [k, v] : emu.configValues())
        prefs.setValue(QString::fromStdString(k), QString::fromStdString(v));

    // What the chooser and the title show.
    const HostAddresses hosts = HostAddresses::Load(prefs);
    EXPECT_EQ(hosts.vimbraDomain(), QStringLiteral("vimbra.localhost"));
    EXPECT_EQ(hosts.korvelDomain(), QStringLiteral("korvel.localhost"));
    EXPECT_EQ(ApplicationTitle(hosts),
              QStringLiteral("vimbra.localhost Uploader v2.15 by makerworks.localhost"));

    const QString picture = work.filePath(QStringLiteral("a.jpg"));
    QFile f(picture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xFF\xD8\xFF\xE0 not really a picture");
    f.close();
    for (const char* host : {"vimbra", "korvel"}) {
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        // The preparation hands back the picture's own path, so the run must leave that file in
        // place: the second host sends it again.
        UploadRun run{prefs,
                      temp.path() + QLatin1Char('/'),
                      QLatin1Char('.'),
                      [](const QString& path, bool) { return path; },
                      outStream,
                      errStream};
        const int status = RunUploadCommand(
            ParseUploadArguments({QStringLiteral("--host"), QString::fromUtf8(host),
                                  QStringLiteral("--direct"), picture}),
            run);
        outStream.flush();
        errStream.flush();
        EXPECT_EQ(status, 0) << host << ": " << err.toStdString();
        // One arg call fills both %1 places, so korvel must appear in the host name and in the
        // path.
        const QString prefix =
            QStringLiteral("http://%1.localhost:%2/%1/i/").arg(QString::fromUtf8(host)).arg(port);
        EXPECT_TRUE(out.startsWith(prefix)) << out.toStdString();
    }
    ASSERT_EQ(emu.uploads().size(), 2u);
    for (const auto& r : emu.requests()) {
        const auto hostHeader = r.headers.find("Host");
        ASSERT_NE(hostHeader, r.headers.end());
        // An endpoint that does not start with vimbra, such as korvel-upload, must have been asked
        // for under the korvel name.
        const std::string expected = (r.endpoint.rfind("vimbra", 0) == 0 ? "vimbra" : "korvel") +
                                     std::string(".localhost:") + std::to_string(port);
        EXPECT_EQ(hostHeader->second, expected) << r.endpoint;
    }
}
