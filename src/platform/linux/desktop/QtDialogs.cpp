#include "platform/linux/desktop/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace vimbra {

namespace {
// Message boxes carry the program's title, as its main window does.
QString BoxTitle(const QWidget* owner) {
    if (owner != nullptr && !owner->window()->windowTitle().isEmpty())
        return owner->window()->windowTitle();
    return QApplication::applicationDisplayName();
}
} // namespace

void QtDialogs::showMessage(const QString& text, Kind kind) {
    QMessageBox box(owner_);
    box.setWindowTitle(BoxTitle(owner_));
    box.setText(text);
    box.setIcon(kind == Kind::Error     ? QMessageBox::Critical
                : kind == Kind::Warning ? QMessageBox::Warning
                                        : QMessageBox::Information);
    box.exec();
}

bool QtDialogs::confirm(const QString& text) {
    return QMessageBox::question(owner_, BoxTitle(owner_), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

int QtDialogs::choose(const QString& text, const QStringList& buttons) {
    QMessageBox box(owner_);
    box.setWindowTitle(BoxTitle(owner_));
    box.setText(text);
    box.setIcon(QMessageBox::Question);
    QList<QAbstractButton*> made;
    for (const QString& label : buttons)
        made << box.addButton(label, QMessageBox::AcceptRole);
    if (!made.isEmpty())
        box.setDefaultButton(static_cast<QPushButton*>(made.constFirst()));
    // No button answers Escape or the title bar's close: the box needs an answer.
    box.exec();
    return int(made.indexOf(box.clickedButton()));
}

std::optional<QString> QtDialogs::inputBox(const QString& caption, const QString& prompt,
                                           const QString& initial) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(owner_, caption, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QStringList QtDialogs::openFiles(const FileDialogOptions& options) {
    return QFileDialog::getOpenFileNames(owner_, options.title, options.startFolder,
                                         options.filter);
}

std::optional<QString> QtDialogs::saveFile(const FileDialogOptions& options) {
    QFileDialog dialog(owner_, options.title, options.startFolder, options.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!options.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(options.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::chooseFolder(const QString& title, const QString& startFolder) {
    const QString folder = QFileDialog::getExistingDirectory(owner_, title, startFolder);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

} // namespace vimbra
