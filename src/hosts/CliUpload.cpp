#include "hosts/CliUpload.h"

#include "hosts/HostWindow.h"
#include "hosts/UploadHosts.h"
#include "hosts/UploadProgress.h"
#include "hosts/WebAddress.h"
#include "net/HttpCli.h"
#include "platform/Dialogs.h"
#include "platform/PreferenceStore.h"
#include "platform/TaskbarProgress.h"
#include "platform/TempFiles.h"

#include <QFileInfo>
#include <QTextStream>

namespace vimbra {

namespace {

// Messages of the host routines go to stderr; there is nobody to answer a question.
class ConsoleDialogs final : public Dialogs {
public:
    explicit ConsoleDialogs(QTextStream& err) : err_(err) {}
    void showMessage(const QString& text, Kind) override { err_ << text << Qt::endl; }
    bool confirm(const QString& text) override {
        err_ << text << Qt::endl;
        return false;
    }
    int choose(const QString& text, const QStringList&) override {
        err_ << text << Qt::endl;
        return -1;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    QStringList openFiles(const FileDialogOptions&) override { return {}; }
    std::optional<QString> saveFile(const FileDialogOptions&) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const QString&, const QString&) override {
        return std::nullopt;
    }

private:
    QTextStream& err_;
};

class NoTaskbar final : public TaskbarProgress {
public:
    bool available() const override { return false; }
    void setState(State) override {}
    void setValue(std::uint64_t, std::uint64_t) override {}
};

// The status line goes to stderr as it changes.
class ConsoleHostWindow final : public PlainHostWindow {
public:
    explicit ConsoleHostWindow(QTextStream& err) : err_(err) {}
    void setStatusText(const QString& text) override {
        PlainHostWindow::setStatusText(text);
        err_ << text << Qt::endl;
    }

private:
    QTextStream& err_;
};

} // namespace

QString UploadUsage() {
    return QStringLiteral(
        "usage: vimbra-upload [--host vimbra|korvel] [--direct|--no-direct] FILE...\n"
        "Uploads each picture and prints its address on a line of its own.\n"
        "  --host vimbra|korvel  the image host for this run (default: the program's choice)\n"
        "  --direct              print the picture's direct address\n"
        "  --no-direct           print the picture's page address\n"
        "  --help                show this text\n"
        "  --version             show the version\n"
        "Exit status: 0 all sent, 1 any failed, 2 bad usage.\n");
}

UploadArguments ParseUploadArguments(const QStringList& args) {
    UploadArguments a;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& s = args.at(i);
        if (optionsEnded || !s.startsWith(QLatin1Char('-')) || s == QLatin1String("-")) {
            a.files << s;
        } else if (s == QLatin1String("--")) {
            optionsEnded = true;
        } else if (s == QLatin1String("--help") || s == QLatin1String("-h")) {
            a.help = true;
        } else if (s == QLatin1String("--version")) {
            a.version = true;
        } else if (s == QLatin1String("--direct")) {
            a.direct = true;
        } else if (s == QLatin1String("--no-direct")) {
            a.direct = false;
        } else if (s == QLatin1String("--host") || s.startsWith(QLatin1String("--host="))) {
            QString name;
            if (s == QLatin1String("--host")) {
                if (i + 1 >= args.size()) {
                    a.error = QStringLiteral("--host needs vimbra or korvel");
                    return a;
                }
                name = args.at(++i);
            } else {
                name = s.mid(7);
            }
            if (name == QLatin1String("vimbra"))
                a.host = 0;
            else if (name == QLatin1String("korvel"))
                a.host = 1;
            else {
                a.error = QStringLiteral("unknown host \"%1\" (vimbra or korvel)").arg(name);
                return a;
            }
        } else {
            a.error = QStringLiteral("unknown option %1").arg(s);
            return a;
        }
    }
    if (!a.help && !a.version && a.files.isEmpty())
        a.error = QStringLiteral("no file given");
    return a;
}

int RunUploadCommand(const UploadArguments& args, UploadRun& run) {
    if (args.help) {
        run.out << UploadUsage();
        return 0;
    }
    if (args.version) {
        run.out << "vimbra-upload 2.15" << Qt::endl;
        return 0;
    }
    if (!args.error.isEmpty()) {
        run.err << "vimbra-upload: " << args.error << "\n" << UploadUsage();
        run.err.flush();
        return 2;
    }

    const int host =
        args.host.value_or(run.store.intValue(QStringLiteral("ComboBox1_ItemIndex")).value_or(0));
    ConsoleHostWindow window(run.err);
    window.directLink = args.direct.value_or(
        run.store.boolValue(QStringLiteral("directlink_Checked")).value_or(true));
    ConsoleDialogs dialogs(run.err);
    NoTaskbar noTaskbar;
    TaskbarProgressOps taskbar(noTaskbar);
    HttpCli client(HttpCliSettings::Uploads());
    BindHttpCli1Events(client, window, taskbar);
    HostUploadContext ctx{
        client, window, dialogs, taskbar, HostAddresses::Load(run.store), run.decimalSeparator};

    const std::shared_ptr<const void> networkLoaded = HttpCli::KeepOpen();
    bool allSent = true;
    for (const QString& path : args.files) {
        if (!QFileInfo(path).isFile()) {
            run.err << "File error: " << path << Qt::endl;
            allSent = false;
            continue;
        }
        const QString absolute = QFileInfo(path).absoluteFilePath();
        const QString prepared = run.prepare(absolute, InTempFolder(absolute, run.tempFolder));
        if (prepared.isEmpty()) {
            run.err << "Resize error: " << path << Qt::endl;
            allSent = false;
            continue;
        }
        bool sent = false;
        window.LastUploadUrl.clear();
        try {
            if (run.sendElsewhere) {
                window.LastUploadUrl = run.sendElsewhere(prepared);
                sent = !window.LastUploadUrl.isEmpty();
            } else if (host == 0)
                sent = UploadToVimbra(ctx, prepared);
            else if (host == 1)
                sent = UploadToKorvel(ctx, prepared);
            else
                run.err << "Unknown host " << host << Qt::endl;
        } catch (const FileError& e) {
            run.err << e.text() << Qt::endl;
        }
        // The host routines give only web addresses; the same rule here keeps anything else
        // off stdout.
        QString address = window.LastUploadUrl;
        if (!IsWebAddress(address))
            address.clear();
        RemoveTempFile(prepared, run.tempFolder);
        if (sent && !address.isEmpty()) {
            run.out << address << Qt::endl;
            run.err << "Picture sent!" << Qt::endl;
        } else {
            if (sent)
                run.err << "No address received for " << path << Qt::endl;
            allSent = false;
        }
    }
    return allSent ? 0 : 1;
}

} // namespace vimbra
