// The emulator's random faults against both host routines: every kind of fault comes up, the
// same seed brings the same faults, and the emulator's record of accepted uploads is exactly
// the uploads the client counted as sent, in order.
#include "HostEmulator.h"
#include "HostRig.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace vimbra {
namespace {

using hostemu::HostEmulator;
using hostemu::Options;

// Results are copied out into this struct because the emulator and its temporary folder are gone
// when UploadWithFaults returns.
struct FaultRun {
    QStringList sentIds; // the picture id in each address the client got, in order
    QByteArray events;   // the emulator's fault lines
    QByteArray record;   // the emulator's record of accepted uploads
    std::vector<std::string> acceptedIds;
    int faults = 0;
};

// A file that cannot be opened reads as empty; the caller gets no separate error.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sends the same picture the given number of times, even turns to Vimbra and odd turns to Korvel,
// against an emulator whose faults depend on the seed. Single uploads may fail; that is not an
// error of the run.
FaultRun UploadWithFaults(unsigned seed, int uploads) {
    QTemporaryDir store;
    Options o;
    o.storeDir = store.path().toStdString();
    o.faultRate = 0.35;
    o.faultSeed = seed;
    o.faultSlowMs = 20;
    o.stallMs = 30;
    o.eventsFile = store.filePath(QStringLiteral("events")).toStdString();
    o.recordFile = store.filePath(QStringLiteral("record")).toStdString();
    HostEmulator emu(o);
    EXPECT_GT(emu.start(0), 0);

    test::HostRig rig;
    for (const auto& [key, value] : emu.configValues())
        rig.fp.preferences->setValue(QString::fromStdString(key), QString::fromStdString(value));
    rig.ctx.hosts = HostAddresses::Load(*rig.fp.preferences);
    // The id pattern below matches page addresses, with "pic=" for one host and "/p/" for the
    // other, so direct addresses must not be asked for.
    rig.window.directLink = false;
    const QString path = rig.picture(QStringLiteral("shot.jpg"), QByteArray("\xFF\xD8pic", 5));
    const QRegularExpression id(QStringLiteral("(?:pic=|/p/)([0-9a-z]+)"));

    FaultRun run;
    for (int i = 0; i < uploads; ++i) {
        // Without clearing, an upload that reported success but stored no address would be
        // credited with the id of an earlier one.
        rig.window.LastUploadUrl.clear();
        const bool sent =
            i % 2 == 0 ? UploadToVimbra(rig.ctx, path) : UploadToKorvel(rig.ctx, path);
        if (sent) {
            const QRegularExpressionMatch m = id.match(rig.window.LastUploadUrl);
            EXPECT_TRUE(m.hasMatch()) << rig.window.LastUploadUrl.toStdString();
            run.sentIds << m.captured(1);
        }
    }
    // Both files lie in the temporary folder and have to be read before store is destroyed.
    run.events = ReadAll(QString::fromStdString(o.eventsFile));
    run.record = ReadAll(QString::fromStdString(o.recordFile));
    for (const auto& up : emu.accepted())
        run.acceptedIds.push_back(up.id);
    run.faults = emu.faultsInjected();
    return run;
}

TEST(HostEmulatorFaults, TheRecordOfAcceptedUploadsIsWhatTheClientSent) {
    const FaultRun run = UploadWithFaults(7, 80);
    // A lower bound makes sure the run really met faults. The next check ties the counter to the
    // log, one "fault " per injected fault.
    EXPECT_GT(run.faults, 20);
    EXPECT_EQ(run.events.count("fault "), run.faults);
    // All six kinds have to turn up within this one run, which depends on the seed and the number
    // of uploads. Changing either may leave a kind out.
    for (const char* kind : {" status 500", " drop", " slow ", " stall ", " refuse", " omit "})
        EXPECT_TRUE(run.events.contains(kind)) << kind << "\n" << run.events.toStdString();
    EXPECT_FALSE(run.events.contains("version")) << "only the hosts get faults";

    // Enough uploads must get through for the comparison to mean something. The size checks that
    // follow are fatal because the loop indexes all three lists with the same i.
    ASSERT_GT(run.sentIds.size(), 10);
    ASSERT_EQ(run.acceptedIds.size(), static_cast<std::size_t>(run.sentIds.size()));
    const QList<QByteArray> lines = run.record.trimmed().split('\n');
    ASSERT_EQ(lines.size(), run.sentIds.size());
    for (qsizetype i = 0; i < run.sentIds.size(); ++i) {
        EXPECT_EQ(run.acceptedIds[static_cast<std::size_t>(i)], run.sentIds[i].toStdString());
        // The second field is compared with the id the client got, the fourth with 5, the length
        // of the picture in UploadWithFaults.
        const QList<QByteArray> fields = lines[i].split(' ');
        ASSERT_EQ(fields.size(), 4) << lines[i].toStdString();
        EXPECT_EQ(fields[1], run.sentIds[i].toUtf8());
        EXPECT_EQ(fields[3], "5");
    }
}

TEST(HostEmulatorFaults, TheSameSeedBringsTheSameFaults) {
    const FaultRun first = UploadWithFaults(11, 24);
    const FaultRun again = UploadWithFaults(11, 24);
    // The run with another seed guards against a log that is equal merely because the seed has no
    // effect.
    const FaultRun other = UploadWithFaults(12, 24);
    EXPECT_EQ(first.events, again.events);
    EXPECT_NE(first.events, other.events);
}

} // namespace
} // namespace vimbra
