// vimbra-upload-bench: sends pictures with the program's own upload routine, unprepared, to the
// hosts at --base (the host emulator), for whole-process timing and peak-memory comparisons.
//   vimbra-upload-bench --base http://127.0.0.1:PORT [--host vimbra|korvel] FILE...
#include "hosts/CliUpload.h"
#include "platform/PreferenceStore.h"

#include <QCoreApplication>
#include <QMap>
#include <QTextStream>

#include <cstdio>

namespace {

// Keeps preferences in memory for one run, so nothing is read from or written to a settings file
// here.
class MapStore final : public vimbra::PreferenceStore {
public:
    QMap<QString, QString> values;
    // A missing key gives nullopt, which a caller can tell from a key stored with an empty string.
    std::optional<QString> value(const QString& key) const override {
        const auto it = values.constFind(key);
        return it == values.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    void setValue(const QString& key, const QString& v) override { values.insert(key, v); }
    void sync() override {}
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const qsizetype at = args.indexOf(QStringLiteral("--base"));
    // A --base in last place has no value: for "a.gif --base", at is 1 and at + 1 equals the size
    // 2, so usage is printed.
    if (at < 0 || at + 1 >= args.size()) {
        std::fputs("usage: vimbra-upload-bench --base URL [--host vimbra|korvel] FILE...\n",
                   stderr);
        return 2;
    }
    const QString base = args.at(at + 1);
    // Flag and value both go, because the rest is parsed as upload arguments: "--base URL a.gif"
    // leaves "a.gif".
    args.remove(at, 2);
    MapStore store;
    // The base is joined as given; one ending in a slash would yield "//vimbra".
    store.setValue(QStringLiteral("Hosts/VimbraHome"), base + QStringLiteral("/vimbra"));
    store.setValue(QStringLiteral("Hosts/VimbraView"),
                   base + QStringLiteral("/vimbra/view.php?pic="));
    store.setValue(QStringLiteral("Hosts/KorvelHome"), base + QStringLiteral("/korvel"));
    store.setValue(QStringLiteral("Hosts/KorvelUpload"), base + QStringLiteral("/korvel/upload/"));
    store.setValue(QStringLiteral("directlink_Checked"), QStringLiteral("false"));

    QTextStream out(stdout), err(stderr);
    // The callback returns the path it was given, so no prepared copy replaces the file.
    vimbra::UploadRun run{
        store, QString(), QLatin1Char('.'), [](const QString& path, bool) { return path; },
        out,   err};
    return vimbra::RunUploadCommand(vimbra::ParseUploadArguments(args), run);
}
