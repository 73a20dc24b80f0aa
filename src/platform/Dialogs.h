#pragma once
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace vimbra {

// Every modal question the program asks the user. Each call runs a nested event loop in the real
// implementation (timers and hand-off messages go on meanwhile); tests script the answers.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    enum class Kind { Information, Warning, Error };
    // A message box with an OK button ("ShowMessage").
    virtual void showMessage(const QString& text, Kind kind = Kind::Information) = 0;
    // A Yes/No question; true for Yes.
    virtual bool confirm(const QString& text) = 0;
    // A question answered with one of the named buttons (the first is the default); the index of
    // the button pressed, or -1 when the box went without an answer (the program ending).
    virtual int choose(const QString& text, const QStringList& buttons) = 0;
    // A one-line input box; nullopt when cancelled.
    virtual std::optional<QString> inputBox(const QString& caption, const QString& prompt,
                                            const QString& initial) = 0;

    struct FileDialogOptions {
        QString title;
        QString filter;        // Qt filter text, entries separated by ";;"
        QString startFolder;   // may be empty
        QString defaultSuffix; // save dialogs only, without the dot
    };
    // Files chosen in an open dialog (several allowed); empty when cancelled.
    virtual QStringList openFiles(const FileDialogOptions& options) = 0;
    // A file chosen in a save dialog (which asks before overwriting); nullopt when cancelled.
    virtual std::optional<QString> saveFile(const FileDialogOptions& options) = 0;
    // A folder chosen in the folder dialog, opened at startFolder; nullopt when cancelled.
    virtual std::optional<QString> chooseFolder(const QString& title,
                                                const QString& startFolder) = 0;
};

} // namespace vimbra
