#include "send/SendCommand.h"

#include "platform/CaptureCommands.h"
#include "platform/HandOffChannel.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <optional>

namespace vimbra::send {

namespace {

enum class Outcome {
    Done,         // handed over (or the window shown)
    NotListening, // no program listens
    Unanswered,   // the program closed the connection without taking the message: it is ending
    Failed,       // reported on err
};

// What goes to the program: a hand-off text (files, a keyword, or a capture command) if any,
// then the show request unless it is a capture command.
struct Message {
    std::optional<HandOffRequest> text;
    bool show = true;
    QString what; // what the text hands over, for messages: "files", "command"
};

// One try at the listening program.
Outcome Deliver(HandOffClient& client, const Message& message, QTextStream& err) {
    const std::optional<HandOffRequest>& text = message.text;
    if (!client.connectToServer())
        return Outcome::NotListening;
    if (text) {
        const HandOffReply reply = client.send(*text);
        if (reply.status == HandOffReply::Status::Unanswered) {
            client.disconnect();
            return Outcome::Unanswered;
        }
        if (reply.status == HandOffReply::Status::Failed) {
            err << QStringLiteral("vimbra-send: %1").arg(reply.error) << Qt::endl;
            return Outcome::Failed;
        }
        if (reply.value != 1) {
            err << QStringLiteral("vimbra-send: the running program refused the %1 (answer %2)")
                       .arg(message.what)
                       .arg(reply.value)
                << Qt::endl;
            return Outcome::Failed;
        }
    }
    if (!message.show) {
        client.disconnect();
        return Outcome::Done;
    }
    const HandOffReply shown = client.send(HandOffRequest{HandOffKindShow, HandOffId, {}});
    client.disconnect();
    switch (shown.status) {
    case HandOffReply::Status::Answered:
        return Outcome::Done;
    case HandOffReply::Status::Unanswered:
        // The files are taken; only the window was not brought up, by a program that is ending.
        return text ? Outcome::Done : Outcome::Unanswered;
    case HandOffReply::Status::Failed:
        break;
    }
    err << QStringLiteral("vimbra-send: %1").arg(shown.error) << Qt::endl;
    return Outcome::Failed;
}

// The exit status when the outcome ends the run; none when another round is due.
std::optional<int> ExitStatus(Outcome o, int done) {
    switch (o) {
    case Outcome::Done:
        return done;
    case Outcome::Failed:
        return 1;
    case Outcome::NotListening:
    case Outcome::Unanswered:
        break;
    }
    return std::nullopt;
}

// Looks again and again until `done` or the deadline.
bool WaitUntil(SendSystem& system, const QDeadlineTimer& deadline,
               const std::function<bool()>& done) {
    for (;;) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        system.pause();
    }
}

} // namespace

int RunSend(const SendArgs& args, SendSystem& system, QTextStream& err) {
    QStringList paths;
    bool skipped = false;
    for (const QString& f : args.files) {
        const QFileInfo info(f);
        if (args.undecodable.contains(f)) {
            err << QStringLiteral("vimbra-send: the file name is not valid text in this system's "
                                  "encoding and cannot be handed over: %1 (skipped)")
                       .arg(f)
                << Qt::endl;
            skipped = true;
        } else if (!info.isFile()) {
            err << QStringLiteral("vimbra-send: no such file: %1 (skipped)").arg(f) << Qt::endl;
            skipped = true;
        } else if (info.absoluteFilePath().contains(QLatin1Char('"'))) {
            // The hand-off text quotes every path; a quote inside one cannot be carried.
            err << QStringLiteral("vimbra-send: cannot hand over a path with a double quote: %1 "
                                  "(skipped)")
                       .arg(f)
                << Qt::endl;
            skipped = true;
        } else {
            paths << info.absoluteFilePath();
        }
    }
    const int done = skipped ? 1 : 0;
    Message message;
    message.what = QStringLiteral("files");
    if (args.command) {
        // A capture: the window is not brought forward, it would be captured or be the active one.
        message.text =
            HandOffRequest{HandOffKindText, HandOffCommandId, CaptureCommandWord(*args.command)};
        message.show = false;
        message.what = QStringLiteral("capture command");
    } else if (args.edit) {
        // The editor comes up by itself; without a file left there is nothing to edit.
        if (paths.isEmpty())
            return 1;
        message.text = HandOffRequest{HandOffKindText, HandOffEditId, BuildHandOffText(paths, {})};
        message.show = false;
        message.what = QStringLiteral("files to edit");
    } else if (!paths.isEmpty() || !args.keyword.isEmpty()) {
        // A keyword alone is sent too: it chooses the host.
        message.text =
            HandOffRequest{HandOffKindText, HandOffId, BuildHandOffText(paths, args.keyword)};
    }
    // Files to edit and capture commands go through the channel once a program started for
    // them listens; plain files go on its command line.
    const bool throughChannel = args.command || args.edit;
    QStringList startArgs = throughChannel ? QStringList() : paths;
    if (!throughChannel && !args.keyword.isEmpty())
        startArgs << args.keyword;

    // A program that is ending closes unanswered; the next round waits it out and starts anew.
    for (int round = 0; round < 3; ++round) {
        if (const std::optional<int> status =
                ExitStatus(Deliver(system.client, message, err), done))
            return *status;

        QString error;
        std::shared_ptr<void> startLock = system.holdStartLock(error);
        if (!startLock) {
            err << QStringLiteral("vimbra-send: %1").arg(error) << Qt::endl;
            return 1;
        }
        // Under the lock: another sender may have started the program meanwhile, and one that
        // holds the single-instance lock but does not listen is starting (it will listen) or
        // ending (it has stopped listening and lets the lock go).
        const QDeadlineTimer deadline(system.startupWaitMs);
        bool listening = false;
        if (!WaitUntil(system, deadline, [&] {
                listening = system.client.connectToServer();
                return listening || !system.instanceAlive();
            })) {
            err << QStringLiteral("vimbra-send: the running program does not take files (it has "
                                  "not listened for %1 seconds)")
                       .arg(system.startupWaitMs / 1000)
                << Qt::endl;
            return 1;
        }
        if (listening) {
            if (const std::optional<int> status =
                    ExitStatus(Deliver(system.client, message, err), done))
                return *status;
            continue;
        }

        // None runs: start it with the files; it takes them from its command line before any
        // handed over later. It holds the start lock on until it has tried to listen (also if
        // this sender is killed meanwhile), so that the next sender hands its files to this
        // program instead of starting another.
        const qint64 pid = system.startProgram(startArgs, error);
        if (pid < 0) {
            err << QStringLiteral("vimbra-send: cannot start the program: %1").arg(error)
                << Qt::endl;
            return 1;
        }
        startLock.reset();
        const QDeadlineTimer started(system.startupWaitMs);
        bool ended = false;
        bool deaf = false; // runs, has tried to listen and does not
        // A program that ends lets the start lock go while it still looks alive (its files are
        // closed before it becomes a zombie): a free lock counts only when the program is still
        // there at the next look.
        bool lockFreeSeen = false;
        if (!WaitUntil(system, started, [&] {
                if (system.client.connectToServer())
                    return true;
                ended = !system.processRuns(pid);
                if (ended)
                    return true;
                const bool lockFree = system.startLockFree() && !system.client.connectToServer();
                deaf = lockFree && lockFreeSeen;
                lockFreeSeen = lockFree;
                return deaf;
            })) {
            err << QStringLiteral("vimbra-send: the program was started but has not taken the "
                                  "%1 within %2 seconds")
                       .arg(message.what)
                       .arg(system.startupWaitMs / 1000)
                << Qt::endl;
            return 1;
        }
        if (ended) {
            system.client.disconnect();
            err << QStringLiteral("vimbra-send: the program ended before it took the %1")
                       .arg(message.what)
                << Qt::endl;
            return 1;
        }
        if (deaf) {
            // The files are on its command line and it runs: they are taken. A command can only
            // go through the channel.
            if (!throughChannel) {
                err << QStringLiteral("vimbra-send: the program was started with the files but "
                                      "takes none from other programs")
                    << Qt::endl;
                return done;
            }
            err << QStringLiteral("vimbra-send: the program was started but takes no %1 "
                                  "from other programs")
                       .arg(message.what)
                << Qt::endl;
            return 1;
        }
        // The files came with the command line; a capture command (or files to edit) follows
        // now that it listens.
        if (!throughChannel) {
            system.client.disconnect();
            return done;
        }
        if (const std::optional<int> status =
                ExitStatus(Deliver(system.client, message, err), done))
            return *status;
    }
    err << QStringLiteral("vimbra-send: the running program kept closing the connection")
        << Qt::endl;
    return 1;
}

} // namespace vimbra::send
