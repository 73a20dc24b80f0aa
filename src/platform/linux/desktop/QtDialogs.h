#pragma once
#include "platform/Dialogs.h"

#include <QPointer>
#include <QWidget>

namespace vimbra {

// Dialogs on QMessageBox, QInputDialog and QFileDialog, owned by the given window.
class QtDialogs final : public Dialogs {
public:
    void setOwner(QWidget* owner) { owner_ = owner; }
    void showMessage(const QString& text, Kind kind) override;
    bool confirm(const QString& text) override;
    int choose(const QString& text, const QStringList& buttons) override;
    std::optional<QString> inputBox(const QString& caption, const QString& prompt,
                                    const QString& initial) override;
    QStringList openFiles(const FileDialogOptions& options) override;
    std::optional<QString> saveFile(const FileDialogOptions& options) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& startFolder) override;

private:
    QPointer<QWidget> owner_;
};

} // namespace vimbra
