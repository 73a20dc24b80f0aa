#include "platform/fake/FakePlatform.h"

namespace vimbra::fake {

std::optional<QString> MemoryPreferenceStore::value(const QString& key) const {
    const auto it = values.constFind(key);
    if (it == values.constEnd())
        return std::nullopt;
    return *it;
}

void ScriptedDialogs::record(Shown s) {
    shown.push_back(s);
    if (onShow)
        onShow(shown.back());
}

void ScriptedDialogs::showMessage(const QString& text, Kind) {
    record({QStringLiteral("message"), text, {}});
}

bool ScriptedDialogs::confirm(const QString& text) {
    record({QStringLiteral("confirm"), text, {}});
    if (confirmAnswers.empty())
        return false;
    const bool a = confirmAnswers.front();
    confirmAnswers.pop_front();
    return a;
}

int ScriptedDialogs::choose(const QString& text, const QStringList& buttons) {
    record({QStringLiteral("choose"), text, buttons.join(u'/')});
    if (chooseAnswers.empty())
        return -1;
    const int a = chooseAnswers.front();
    chooseAnswers.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::inputBox(const QString& caption, const QString&,
                                                 const QString& initial) {
    record({QStringLiteral("input"), caption, initial});
    if (inputAnswers.empty())
        return std::nullopt;
    auto a = inputAnswers.front();
    inputAnswers.pop_front();
    return a;
}

QStringList ScriptedDialogs::openFiles(const FileDialogOptions& options) {
    record({QStringLiteral("open"), options.title, options.filter});
    if (openAnswers.empty())
        return {};
    auto a = openAnswers.front();
    openAnswers.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::saveFile(const FileDialogOptions& options) {
    record({QStringLiteral("save"), options.title, options.filter});
    if (saveAnswers.empty())
        return std::nullopt;
    auto a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::chooseFolder(const QString& title,
                                                     const QString& startFolder) {
    record({QStringLiteral("folder"), title, startFolder});
    if (folderAnswers.empty())
        return std::nullopt;
    auto a = folderAnswers.front();
    folderAnswers.pop_front();
    return a;
}

QStringList ScriptedDialogs::messages() const {
    QStringList out;
    for (const auto& s : shown)
        if (s.what == QLatin1String("message"))
            out << s.text;
    return out;
}

bool FakeShellOpen::openUrl(const QString& address) {
    openedUrls << address;
    return !noBrowser && isWebAddress(address);
}

FakePlatform::FakePlatform() {
    auto p = std::make_unique<FakePaths>();
    paths = p.get();
    platform.paths = std::move(p);
    auto si = std::make_unique<FakeSingleInstance>();
    singleInstance = si.get();
    platform.singleInstance = std::move(si);
    auto pr = std::make_unique<MemoryPreferenceStore>();
    preferences = pr.get();
    platform.preferences = std::move(pr);
    auto d = std::make_unique<ScriptedDialogs>();
    dialogs = d.get();
    platform.dialogs = std::move(d);
    auto sh = std::make_unique<FakeShellOpen>();
    shell = sh.get();
    platform.shell = std::move(sh);
    auto cb = std::make_unique<FakeClipboard>();
    clipboard = cb.get();
    platform.clipboard = std::move(cb);
    auto tb = std::make_unique<FakeTaskbar>();
    taskbar = tb.get();
    platform.taskbar = std::move(tb);
    auto ws = std::make_unique<FakeWindowSystem>();
    windows = ws.get();
    platform.windows = std::move(ws);
    auto ck = std::make_unique<FakeClock>();
    clock = ck.get();
    platform.clock = std::move(ck);
    auto ho = std::make_unique<FakeHandOffServer>();
    handOff = ho.get();
    platform.handOff = std::move(ho);
    auto sg = std::make_unique<FakeScreenGrabber>();
    screen = sg.get();
    platform.screen = std::move(sg);
    auto hk = std::make_unique<FakeGlobalHotKey>();
    hotKey = hk.get();
    platform.hotKey = std::move(hk);
    auto tr = std::make_unique<FakeTrayIcon>();
    tray = tr.get();
    platform.tray = std::move(tr);
    auto nt = std::make_unique<FakeNotifications>();
    notifications = nt.get();
    platform.notifications = std::move(nt);
}

} // namespace vimbra::fake
