// Arbitrary argument lists (the input split at zero bytes) through the three command-line
// rules. Nothing may crash, and:
// - vimbra-upload: an upload or a preparation names files, a host is one of the two or none;
// - vimbra-send: the program is started with the files and the keyword as given, and the
//   hand-off text built from the files reaches the program's hand-off rule as exactly those
//   files, in order, with the keyword (paths are absolute and without double quotes, as
//   vimbra-send makes them);
// - the program's command line queues only existing files, each an argument with at most one
//   quote taken off either end.
#include "app/handoff/HandOffRules.h"
#include "app/handoff/HandOffTarget.h"
#include "cli/CommandLine.h"
#include "platform/HandOffChannel.h"
#include "send/SendArgs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool holds) {
    if (!holds)
        std::abort();
}

class RecordingTarget final : public vimbra::HandOffTarget {
public:
    QStringList queued;
    int host = -1;
    int armed = 0;
    void AddFileToList(const QString& path) override { queued << path; }
    void ArmContinueUploadsTimer() override { ++armed; }
    void SelectUploadHost(int h) override { host = h; }
    void ShowRequest() override {}
    void RunCaptureCommand(vimbra::CaptureCommand) override {}
};

void UploadRules(const QStringList& args) {
    using vimbra::cli::CommandLine;
    const CommandLine cl = vimbra::cli::ParseCommandLine(args);
    if (cl.mode == CommandLine::Mode::Upload || cl.mode == CommandLine::Mode::Prepare)
        Check(!cl.files.isEmpty());
    if (cl.mode == CommandLine::Mode::Upload)
        Check(cl.host.isEmpty() || cl.host == QLatin1String("vimbra") ||
              cl.host == QLatin1String("korvel"));
    if (cl.mode == CommandLine::Mode::Usage)
        Check(!cl.error.isEmpty());
}

void SendRules(const QStringList& args) {
    using vimbra::send::SendArgs;
    const SendArgs a = vimbra::send::ParseSendArgs(args);
    if (a.mode != SendArgs::Mode::Send)
        return;
    QStringList expected = a.files;
    if (!a.keyword.isEmpty())
        expected << a.keyword;
    Check(a.programArgs == expected);

    // What vimbra-send hands over: absolute paths without quotes.
    QStringList paths;
    for (const QString& f : a.files)
        if (!f.contains(u'"'))
            paths << (f.startsWith(u'/') ? f : QStringLiteral("/") + f);
    const QString text = vimbra::send::BuildHandOffText(paths, a.keyword);
    RecordingTarget target;
    Check(vimbra::HandOffMessage(
              vimbra::HandOffId, text, [&paths](const QString& p) { return paths.contains(p); },
              target) == 1);
    Check(target.queued == paths);
    Check(target.host == vimbra::HostKeywordIndex(a.keyword));
    Check(target.armed == 1);
}

void ProgramRules(const QStringList& args) {
    RecordingTarget target;
    const bool any = vimbra::HandOffCommandLine(
        args, [](const QString& p) { return p.size() % 2 == 0; }, target);
    Check(any == !args.isEmpty());
    Check(target.armed == (any ? 1 : 0));
    for (const QString& q : target.queued) {
        Check(!q.isEmpty() && q.size() % 2 == 0);
        bool fromAnArgument = false;
        for (const QString& a : args)
            fromAnArgument =
                fromAnArgument || a == q || a == u'"' + q || a == q + u'"' || a == u'"' + q + u'"';
        Check(fromAnArgument);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList args;
    if (!bytes.isEmpty())
        for (const QByteArray& piece : bytes.split('\0'))
            args << QString::fromUtf8(piece);
    UploadRules(args);
    SendRules(args);
    ProgramRules(args);
    return 0;
}
