// Files handed over for editing: each opens in the editor, and the edited picture is queued as
// a copy of ours under the file's own name.
#include "app/AppState.h"
#include "app/TVimbraMainForm.h"
#include "app/capture/CaptureBitmap.h"
#include "app/capture/MainFormCapture.h"
#include "app/upload/MainFormUpload.h"
#include "app/upload/UploadCycle.h"
#include "editor/CaptureEditor.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <exception>

namespace vimbra {

void MainFormCapture::EditFiles(const QStringList& files) {
    if (editor_ == nullptr)
        return;
    editQueue_ << files;
    // Opened one after the other: files that come while one is edited wait in the queue.
    if (editingFiles_)
        return;
    editingFiles_ = true;
    bool queued = false;
    while (!editQueue_.isEmpty()) {
        const QString edited = editFile(editQueue_.takeFirst());
        if (!edited.isEmpty()) {
            form_.upload().cycle().AddFileToList(edited);
            queued = true;
        }
    }
    editingFiles_ = false;
    if (queued && !state_.UploadInProgress)
        form_.upload().cycle().ArmContinueUploadsTimer();
}

QString MainFormCapture::editFile(const QString& file) {
    // Like a capture while the editor is open: capture commands are dropped meanwhile.
    const Running running(*this);
    QImageReader reader(file);
    reader.setAutoTransform(true); // as a viewer shows it
    const QImage picture = reader.read();
    if (picture.isNull()) {
        showError(QStringLiteral("Cannot edit %1: %2")
                      .arg(QDir::toNativeSeparators(file), reader.errorString()));
        return {};
    }
    const QImage edited = editor_->edit(picture);
    if (edited.isNull())
        return {};
    // The host sees the file's own name; the copy lies in a folder of its own in the temporary
    // folder, and goes once it has been sent.
    const QString temp = platform_.paths->GetTempFolder();
    const QString folder = temp.isEmpty() ? QString() : MakePreparationFolder(temp);
    if (folder.isEmpty()) {
        showError(QStringLiteral("Cannot edit %1: there is no temporary folder to write to")
                      .arg(QDir::toNativeSeparators(file)));
        return {};
    }
    const QString raw = folder + QFileInfo(file).completeBaseName() + QStringLiteral(".bmp");
    QString prepared;
    try {
        SaveCaptureBmp(edited, raw);
        prepared = form_.upload().PrepareCapture(raw);
    } catch (const std::exception& e) {
        QFile::remove(raw);
        showError(QString::fromUtf8(e.what()));
    }
    RemovePreparationFolder(folder);
    return prepared;
}

} // namespace vimbra
