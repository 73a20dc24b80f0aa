// vimbra-mainthread-probe: how long the window's main thread is kept from its event loop while
// one large picture goes through the upload cycle. A 10 ms timer ticks throughout; the longest
// gap between two ticks is reported for each phase of the cycle (preview and preparation, the
// host conversation, what follows it). The picture is a GIF of the given size, sent unchanged,
// to the host emulator on loopback, from the main window on the offscreen platform. Beside each
// wall-clock gap the main thread's own CPU time within it is kept: on a loaded machine a long
// gap with little CPU is the scheduler's doing, a long gap full of CPU is work done on the main
// thread.
//   vimbra-mainthread-probe [MEGABYTES]   (default 200)
#include "HostEmulator.h"
#include "app/TVimbraMainForm.h"
#include "app/upload/MainFormUpload.h"
#include "app/upload/UploadCycle.h"
#include "hosts/destinations/DestinationFolder.h"
#include "platform/fake/FakePlatform.h"
#include "storage/HostAddresses.h"
#include "storage/Preferences.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

namespace {

using vimbra::UploadCycle;

// A valid 1 x 1 GIF followed by a comment extension that makes the file `bytes` long: readers
// stop after the first picture, the upload sends every byte.
bool WriteLargeGif(const QString& path, qint64 bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    static const char head[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                               "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00";
    f.write(head, sizeof head - 1);
    QByteArray block(256, 'c');
    block[0] = static_cast<char>(255);
    f.write("\x21\xfe", 2);
    while (f.size() + 256 + 2 < bytes)
        f.write(block);
    f.write("\x00\x3b", 2); // end of the comment, trailer
    return f.error() == QFile::NoError;
}

qint64 ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

const char* PhaseName(UploadCycle::State s) {
    switch (s) {
    case UploadCycle::State::Idle:
        return "idle";
    case UploadCycle::State::Armed:
        return "armed";
    case UploadCycle::State::Preparing:
        return "preparing";
    case UploadCycle::State::Uploading:
        return "uploading";
    case UploadCycle::State::Finishing:
        return "finishing";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;

    QTemporaryDir home;
    vimbra::fake::FakePlatform fp;
    fp.paths->appData = home.path();
    fp.paths->temp = home.filePath(QStringLiteral("tmp/"));
    QDir().mkpath(fp.paths->temp);
    vimbra::hostemu::Options o;
    o.storeDir = home.filePath(QStringLiteral("store")).toStdString();
    vimbra::hostemu::HostEmulator emu(o);
    if (emu.start(0) <= 0) {
        std::fputs("the host emulator did not start\n", stderr);
        return 1;
    }
    for (const auto& [key, value] : emu.configValues())
        fp.preferences->setValue(QString::fromStdString(key), QString::fromStdString(value));
    fp.preferences->setValue(QStringLiteral("OptCheckNewVersion_Checked"), QStringLiteral("false"));
    vimbra::HostAddresses hosts = vimbra::HostAddresses::Load(*fp.preferences);
    hosts.versionCheck = QStringLiteral("http://127.0.0.1:9/");
    vimbra::StoredPreferences prefs{*fp.preferences};
    vimbra::destinations::DestinationFolder destinations(home.filePath(QStringLiteral("dest")));
    vimbra::TVimbraMainForm form(fp.platform, hosts, false, destinations);
    form.setPreferences(&prefs);
    form.show();

    const QString picture = home.filePath(QStringLiteral("large.gif"));
    if (!WriteLargeGif(picture, megabytes * 1024 * 1024)) {
        std::fputs("could not write the picture\n", stderr);
        return 1;
    }

    UploadCycle& cycle = form.upload().cycle();
    std::map<UploadCycle::State, qint64> longest;
    std::map<UploadCycle::State, qint64> busiest; // main-thread CPU within one gap
    UploadCycle::State phase = cycle.state();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 lastCpu = ThreadCpuMs();
    auto gapEnds = [&] {
        const qint64 now = clock.elapsed();
        const qint64 cpu = ThreadCpuMs();
        longest[phase] = std::max(longest[phase], now - last);
        busiest[phase] = std::max(busiest[phase], cpu - lastCpu);
        last = now;
        lastCpu = cpu;
    };
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, gapEnds);
    bool uploaded = false;
    QObject::connect(&cycle, &UploadCycle::stateChanged, [&](UploadCycle::State s) {
        gapEnds(); // a gap that ends here belongs to the phase that ends
        phase = s;
        uploaded = uploaded || s == UploadCycle::State::Uploading;
        if (uploaded && s == UploadCycle::State::Idle)
            app.quit();
    });
    probe.start();
    last = clock.elapsed();
    lastCpu = ThreadCpuMs();
    cycle.QueueFiles({picture});
    cycle.ArmContinueUploadsTimer();
    app.exec();

    std::printf("picture: %lld MB, whole cycle %.2f s, stored uploads: %zu\n",
                static_cast<long long>(megabytes), clock.elapsed() / 1000.0, emu.uploads().size());
    std::printf("%-10s  longest gap between ticks  most main-thread CPU within one gap\n", "phase");
    for (const auto& [state, gap] : longest)
        std::printf("%-10s  %8lld ms %30lld ms\n", PhaseName(state), static_cast<long long>(gap),
                    static_cast<long long>(busiest[state]));
    return emu.uploads().size() == 1 ? 0 : 1;
}
