// The capture's hand-over: once a picture has been taken, the window comes back, the picture is
// named and written, prepared, stored and queued for upload as the mode says.
#include "app/capture/MainFormCapture.h"

#include "app/AppState.h"
#include "app/MainFormControls.h"
#include "app/PreviewPane.h"
#include "app/TVimbraMainForm.h"
#include "app/capture/CaptureBitmap.h"
#include "app/tray/TrayPane.h"
#include "app/upload/MainFormUpload.h"
#include "app/upload/UploadCycle.h"
#include "capture/naming/StoreCapture.h"
#include "editor/CaptureEditor.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/TempFiles.h"
#include "platform/WindowSystem.h"

#include <QComboBox>
#include <QDir>
#include <QFile>

#include <exception>
#include <stdexcept>

namespace vimbra {

namespace {

enum Mode { CaptureAndUpload = 0, OnlyCapture = 1, OnlyUpload = 2 };

} // namespace

void MainFormCapture::bringBack(BringBack how) {
    if (how == BringBack::Nothing)
        return;
    if (how == BringBack::Unpark) {
        unpark();
        platform_.windows->bringToFront(&form_);
    } else {
        // Minimised for F11, the window may have gone into the tray.
        TrayPane::RestoreWindow(form_, *platform_.windows);
    }
}

QString MainFormCapture::HandOver(const RawCapture& raw, const QString& label, BringBack how) {
    // The picture has been taken: the window is back before anything can show a message.
    bringBack(how);
    const int mode = c_.ModeBox->currentIndex();
    const QString temp = platform_.paths->GetTempFolder();
    const bool edit = editing();
    QString path;
    try {
        // 1.-2. The raw capture under a new name in the temporary folder. Named before it is
        // edited: the name keeps the capture's date however long the editing takes.
        if (temp.isEmpty())
            throw std::runtime_error("Capture Error: there is no temporary folder to write to");
        const QString file =
            names_.MakeCapturePath(label, edit ? QStringLiteral(".bmp") : raw.extension,
                                   ReadNamingOptions(prefs()), temp, state_.CapturesFolder);
        try {
            if (edit) {
                const QImage picture = raw.picture ? raw.picture() : QImage();
                if (picture.isNull())
                    throw std::runtime_error(
                        "Capture Error: the picture cannot be read for editing");
                // Done hands the edited picture on; Cancel drops the capture, and its name.
                const QImage edited = editor_->edit(picture);
                if (edited.isNull()) {
                    QFile::remove(file);
                    return {};
                }
                SaveCaptureBmp(edited, file);
            } else {
                raw.write(file);
            }
        } catch (...) {
            QFile::remove(file); // the empty file that held the name
            throw;
        }
        // 3. Prepared for upload; the raw capture goes.
        path = form_.upload().PrepareCapture(file);
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
        return {};
    }
    // 4.-5.
    QString stored;
    if (!path.isEmpty() && (mode == CaptureAndUpload || mode == OnlyCapture))
        stored = storeCapture(path, mode);
    if (!path.isEmpty() && mode == OnlyCapture) {
        try {
            LoadPic(path, c_, state_);
        } catch (const std::exception& e) {
            showError(QString::fromUtf8(e.what()));
        }
        // Nothing is sent in this mode: once stored, the temporary copy has done its work.
        if (!stored.isEmpty() && RemoveTempFile(path, temp))
            path = stored;
    }
    // 7.-8.
    if (!path.isEmpty() && mode != OnlyCapture)
        form_.upload().cycle().AddFileToList(path);
    if (!state_.UploadInProgress)
        form_.upload().cycle().ArmContinueUploadsTimer();
    return path;
}

QString MainFormCapture::storeCapture(const QString& prepared, int mode) {
    const StoredCapture r = StoreCapture(prepared, state_.CapturesFolder);
    if (r.stored)
        return r.target;
    QString text = QStringLiteral("The capture was not stored in %1: %2.")
                       .arg(QDir::toNativeSeparators(state_.CapturesFolder), r.error);
    if (mode == OnlyCapture)
        text += QStringLiteral("\nIt is kept at %1").arg(QDir::toNativeSeparators(prepared));
    platform_.dialogs->showMessage(text, Dialogs::Kind::Error);
    return {};
}

bool MainFormCapture::editing() const {
    return editor_ != nullptr && prefs().isChecked(QStringLiteral("OptEditCaptures"));
}

void MainFormCapture::showError(const QString& text) {
    platform_.dialogs->showMessage(text);
}

const Preferences& MainFormCapture::prefs() const {
    const Preferences* live = form_.preferences();
    return live != nullptr ? *live : stored_;
}

} // namespace vimbra
