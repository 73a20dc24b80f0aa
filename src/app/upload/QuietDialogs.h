#pragma once
#include "platform/Dialogs.h"

namespace vimbra {

// The upload side's dialogs: once the program is ending, the aborted upload's failure is not
// reported and nothing is asked (every question takes its "cancel" answer).
class QuietDialogs final : public Dialogs {
public:
    explicit QuietDialogs(Dialogs& dialogs) : dialogs_(dialogs) {}
    void silence() { quiet_ = true; }

    void showMessage(const QString& text, Kind kind) override {
        if (!quiet_)
            dialogs_.showMessage(text, kind);
    }
    bool confirm(const QString& text) override { return !quiet_ && dialogs_.confirm(text); }
    int choose(const QString& text, const QStringList& buttons) override {
        return quiet_ ? -1 : dialogs_.choose(text, buttons);
    }
    std::optional<QString> inputBox(const QString& caption, const QString& prompt,
                                    const QString& initial) override {
        return quiet_ ? std::nullopt : dialogs_.inputBox(caption, prompt, initial);
    }
    QStringList openFiles(const FileDialogOptions& options) override {
        return quiet_ ? QStringList() : dialogs_.openFiles(options);
    }
    std::optional<QString> saveFile(const FileDialogOptions& options) override {
        return quiet_ ? std::nullopt : dialogs_.saveFile(options);
    }
    std::optional<QString> chooseFolder(const QString& title, const QString& startFolder) override {
        return quiet_ ? std::nullopt : dialogs_.chooseFolder(title, startFolder);
    }

private:
    Dialogs& dialogs_;
    bool quiet_ = false;
};

} // namespace vimbra
