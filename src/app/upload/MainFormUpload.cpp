#include "app/upload/MainFormUpload.h"

#include "app/AppState.h"
#include "app/MainFormControls.h"
#include "app/PreviewPane.h"
#include "app/TVimbraMainForm.h"
#include "app/capture/MainFormCapture.h"
#include "app/handoff/HandOffRules.h"
#include "app/log/UploadLogController.h"
#include "app/upload/FileDrops.h"
#include "app/upload/HostChooser.h"
#include "app/upload/MainFormHandOff.h"
#include "app/upload/UploadCycle.h"
#include "controls/ProgressBarVista.h"
#include "hosts/SizeText.h"
#include "hosts/destinations/DestinationClient.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "storage/Preferences.h"
#include "storage/ResizePreferences.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <climits>

namespace vimbra {

MainFormUpload::MainFormUpload(TVimbraMainForm& form, Platform& platform,
                               destinations::DestinationStore& destinations)
    : QObject(&form), form_(form), c_(form.controls()), state_(form.state()), platform_(platform),
      dialogs_(*platform.dialogs), http_(HttpCliSettings::Uploads()),
      destinationHttp_(destinations::DestinationClientSettings()), taskbar_(*platform.taskbar),
      resizer_(
          [&form] {
              const Preferences* prefs = form.preferences();
              return prefs != nullptr ? ReadResizeSettings(*prefs) : ResizeSettings{};
          },
          *platform.paths, *this),
      ctx_{http_, *this, dialogs_, taskbar_, form.hosts(), SizeTextSeparator(*platform.clock)},
      offer_(
          dialogs_, destinations, [this] { chooser_->Reload(); },
          [this](const QString& text) { setStatusLine(text); }) {
    BindHttpCli1Events(http_, *this, taskbar_);
    destinationHttp_.setTimeouts(destinations::DestinationTimeouts(*platform.preferences));
    destinationHttp_.OnSendData = [this](std::int64_t length) {
        HttpCli1SendData(*this, taskbar_, length);
    };
    chooser_ = new HostChooser(
        c_.ComboBox1, destinations, [this](const QString& text) { setStatusLine(text); }, this);
    cycle_ = std::make_unique<UploadCycle>(UploadCycle::Parts{
        *this, state_, ctx_, form.ContinueUploadsTimer, dialogs_, *platform.clipboard,
        *platform.shell, *platform.paths,
        [this](const QString& path, bool deleteSource) {
            return resizer_.ProcessResize(path, deleteSource, false);
        },
        [&form] { return form.preferences(); },
        [&form](const QString& address, const QString& logSourceName, const QString& destination,
                const QString& deletion, const QString& storedPath) {
            form.uploadLog().AddLog(address, logSourceName, destination, deletion, storedPath);
        },
        destinations, destinationHttp_});
    handOff_ = std::make_unique<MainFormHandOff>(
        *cycle_, c_.ComboBox1, *chooser_, offer_,
        [this](const QString& text) { setStatusLine(text); }, &form, *platform.windows,
        [&form](CaptureCommand command) { form.capture().RunCaptureCommand(command); },
        [&form] { return form.capture().CaptureRunning(); },
        [&form] { return form.capture().CancelCapture(); });
    handOff_->setEditRunner([&form](const QStringList& files) { form.capture().EditFiles(files); });
    wire();
}

MainFormUpload::~MainFormUpload() = default;

HandOffTarget& MainFormUpload::handOffTarget() {
    return *handOff_;
}

void MainFormUpload::EndUploads() {
    dialogs_.silence();
    cycle_->AbortForExit();
}

void MainFormUpload::wire() {
    UploadCycle* cycle = cycle_.get();
    connect(&form_.ContinueUploadsTimer, &QTimer::timeout, cycle,
            &UploadCycle::ContinueUploadsTimerTimer);
    // ButtonSelectFiles and the tray's item run the same action.
    connect(c_.ButtonSelectFiles, &QToolButton::clicked, c_.SelectFiles1, &QAction::trigger);
    connect(c_.SelectFiles1, &QAction::triggered, cycle, &UploadCycle::ButtonSelectFilesClick);
    connect(c_.ButtonCancel, &QToolButton::clicked, cycle, &UploadCycle::ButtonCancelClick);
    connect(c_.MenuItem1, &QAction::triggered, cycle, &UploadCycle::MenuItem1Click);
    connect(c_.Clearlist1, &QAction::triggered, cycle, &UploadCycle::Clearlist1Click);
    connect(c_.ButtonCopy, &QPushButton::clicked, cycle, &UploadCycle::ButtonCopyClick);
    connect(c_.ButtonVisit, &QPushButton::clicked, cycle, &UploadCycle::ButtonVisitClick);
    connect(c_.FilesList, &QTreeWidget::itemSelectionChanged, cycle, &UploadCycle::FilesListChange);
    connect(c_.FilesList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        c_.PopupMenu1->popup(c_.FilesList->viewport()->mapToGlobal(pos));
    });

    // Files dragged onto the window or either list: in the order given, then the tick.
    // A destination description among them is offered for adding, not uploaded.
    drops_ = new FileDrops(
        [this, cycle](const QStringList& files) {
            QStringList pictures;
            for (const QString& file : files) {
                if (IsDestinationFile(file))
                    offer_.Offer(file);
                else
                    pictures << file;
            }
            cycle->QueueFiles(pictures);
        },
        this);
    drops_->watch(&form_);
    drops_->watch(c_.FilesList);
    drops_->watch(c_.ListView1);
}

// --- the pending list and the panels

int MainFormUpload::pendingCount() const {
    return c_.FilesList->topLevelItemCount();
}

void MainFormUpload::appendPending(const QString& path) {
    c_.FilesList->addTopLevelItem(new QTreeWidgetItem(QStringList{path}));
}

void MainFormUpload::setPendingSize(int row, const QString& sizeText) {
    if (QTreeWidgetItem* item = c_.FilesList->topLevelItem(row))
        item->setText(1, sizeText);
}

void MainFormUpload::removePending(int row) {
    delete c_.FilesList->takeTopLevelItem(row);
}

QString MainFormUpload::pendingPath(int row) const {
    const QTreeWidgetItem* item = c_.FilesList->topLevelItem(row);
    return item != nullptr ? item->text(0) : QString();
}

void MainFormUpload::clearPending() {
    c_.FilesList->clear();
}

bool MainFormUpload::pendingPanelShown() const {
    return form_.pendingPanelShown();
}

bool MainFormUpload::logPanelShown() const {
    return form_.logPanelShown();
}

void MainFormUpload::setPendingPanelShown(bool shown) {
    form_.setPendingPanelShown(shown);
}

// --- controls

void MainFormUpload::setStatusLine(const QString& text) {
    c_.Label1->setText(text);
}

void MainFormUpload::setCancelEnabled(bool enabled) {
    c_.ButtonCancel->setEnabled(enabled);
}

void MainFormUpload::enableLastResultButtons() {
    c_.ButtonCopy->setEnabled(true);
    c_.ButtonVisit->setEnabled(true);
}

int MainFormUpload::uploadHost() const {
    return c_.ComboBox1->currentIndex();
}

QString MainFormUpload::uploadDestination() const {
    return chooser_->chosenDestination();
}

void MainFormUpload::previewPicture(const QString& path) {
    LoadPic(path, c_, state_);
}

void MainFormUpload::endProgram() {
    form_.Exit1Click();
}

// --- what the host routines see

void MainFormUpload::setStatusText(const QString& text) {
    c_.Label1->setText(text);
}

void MainFormUpload::setProgressMaximum(std::int64_t maximum) {
    maximum_ = std::max<std::int64_t>(maximum, 0);
    position_ = std::min(position_, maximum_);
    showProgress();
}

void MainFormUpload::setProgressPosition(std::int64_t position) {
    position_ = std::clamp<std::int64_t>(position, 0, maximum_);
    showProgress();
}

void MainFormUpload::showProgress() {
    // Byte counts beyond the widget's int range are shown in proportion.
    const int barMaximum = static_cast<int>(std::clamp<std::int64_t>(maximum_, 1, INT_MAX));
    const int barValue = maximum_ <= INT_MAX
                             ? static_cast<int>(position_)
                             : static_cast<int>(static_cast<double>(position_) /
                                                static_cast<double>(maximum_) * barMaximum);
    c_.ProgressBarVista1->setProgress(barMaximum, barValue);
}

bool MainFormUpload::directLinkChecked() const {
    return c_.directlink->isChecked();
}

QString MainFormUpload::lastUploadUrl() const {
    return state_.LastUploadUrl;
}

void MainFormUpload::setLastUploadUrl(const QString& address) {
    state_.LastUploadUrl = address;
}

QByteArray MainFormUpload::cookieText() const {
    return state_.CookieText;
}

void MainFormUpload::setCookieText(const QByteArray& cookies) {
    state_.CookieText = cookies;
}

// --- what the preparation sees

void MainFormUpload::setStatus(const QString& text) {
    c_.Label1->setText(text);
}

void MainFormUpload::showMessage(const QString& text) {
    dialogs_.showMessage(text, Dialogs::Kind::Information);
}

void MainFormUpload::processPendingEvents() {
    QCoreApplication::processEvents();
}

} // namespace vimbra
