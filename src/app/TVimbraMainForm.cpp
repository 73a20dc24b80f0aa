#include "app/TVimbraMainForm.h"

#include "app/AppFolders.h"
#include "app/HoverStatus.h"
#include "app/MainFormStorage.h"
#include "app/PanelSizes.h"
#include "app/VersionCheckPane.h"
#include "app/capture/MainFormCapture.h"
#include "app/log/UploadLogController.h"
#include "app/tray/TrayPane.h"
#include "app/upload/HostChooser.h"
#include "app/upload/MainFormUpload.h"
#include "app/upload/UploadCycle.h"
#include "controls/Artwork.h"
#include "controls/ClickLabel.h"
#include "controls/DesignFont.h"
#include "controls/FormPlacement.h"
#include "controls/NImgButton.h"
#include "controls/RepaintPacer.h"
#include "controls/WidgetColours.h"
#include "platform/Clipboard.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/PreferenceStore.h"
#include "platform/ShellOpen.h"
#include "platform/TaskbarProgress.h"
#include "platform/WindowSystem.h"
#include "storage/Preferences.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>

namespace vimbra {

TVimbraMainForm::TVimbraMainForm(Platform& platform, HostAddresses hosts, bool extraInstance,
                                 destinations::DestinationStore& destinations, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      platform_(platform), destinations_(destinations), hosts_(std::move(hosts)) {
    state_.ExtraInstanceFlag = extraInstance;
    setObjectName(QStringLiteral("VimbraMainForm"));
    setFont(DesignFont());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    setPalette(pal);

    c_ = BuildMainFormControls(this, hosts_);
    new RepaintPacer(this, 16); // about one frame of a 60 Hz screen
    hover_ = new HoverStatus([this](const QString& t) { c_.StatusBar1->showMessage(t); }, this);
    for (QToolButton* b : c_.flatButtons)
        hover_->watch(b);

    for (QTimer* t : {&Timer1, &CaptureTimer, &ContinueUploadsTimer})
        t->setSingleShot(true);
    Timer1.setInterval(500);
    CaptureTimer.setInterval(250);
    ContinueUploadsTimer.setInterval(10);
    connect(&Timer1, &QTimer::timeout, this, &TVimbraMainForm::Timer1Timer);
    connect(c_.ButtonSettings, &QToolButton::clicked, this, [this] {
        if (ButtonSettingsClick)
            ButtonSettingsClick();
    });
    connect(c_.ButtonOpenFolder, &QToolButton::clicked, this,
            &TVimbraMainForm::ButtonOpenFolderClick);
    connect(c_.ButtonCopyImage, &QToolButton::clicked, this, [this] {
        if (!state_.LastPictureClip.isNull())
            platform_.clipboard->setImage(state_.LastPictureClip);
    });
    connect(c_.Image2, &TClickLabel::clicked, this,
            [this] { platform_.shell->openUrl(hosts_.donationPage()); });
    connect(c_.Label2, &TClickLabel::clicked, this,
            [this] { platform_.shell->openUrl(hosts_.makerHomePage()); });
    connect(c_.ButtonAbout, &QToolButton::clicked, this, [this] {
        if (ButtonAboutClick)
            ButtonAboutClick();
    });

    // Before the tray takes it up in FormCreate.
    setWindowIcon(artwork::ProgramIcon());
    FormCreate();
}

TVimbraMainForm::~TVimbraMainForm() {
    if (!saved_ && shownOnce_)
        saveStoredValues();
}

void TVimbraMainForm::FormCreate() {
    // The window opens with the pending panel and the log panel cut off.
    applyClientSize(PanelSizes::clientSize(false, false));
    EnableButtons();

    if (state_.ExtraInstanceFlag) {
        c_.ListView1->setEnabled(false);
        c_.Label6->setText(QStringLiteral("Logging disabled while extra instance is running"));
        SetTextColour(*c_.Label6, Qt::red);
        c_.Label6->adjustSize();
        c_.MNImgButton1->setEnabled(false);
        c_.Bevel3->setVisible(false);
    }
    // The pending list and the upload cycle; FilesList, the window and ListView1 take drops.
    upload_ = new MainFormUpload(*this, platform_, destinations_);
    capture_ = new MainFormCapture(*this, platform_);
    tray_ = new TrayPane({*this, platform_.tray.get(), platform_.notifications.get(),
                          *platform_.windows, c_.ButtonPasteFromClipboard,
                          [this] { ButtonOpenFolderClick(); }, [this] { Exit1Click(); },
                          [this] { return capture_->CancelCapture(); }},
                         {c_.SelectFiles1, c_.ScreenCapture1, c_.SelectawindowAerolivethumbs1,
                          c_.CaptureactivewindowF111, c_.Pastefromclipboard1},
                         this);
    connect(&upload_->cycle(), &UploadCycle::uploadEnded, tray_, &TrayPane::UploadEnded);

    setWindowTitle(ApplicationTitle(hosts_));
    state_.UploadInProgress = false;

    const AppFolderPaths folders = MakeAppFolderPaths(platform_.paths->GetAppDataPath());
    state_.AppDataFolder = folders.AppDataFolder;
    state_.CapturesFolder = folders.CapturesFolder;
    CreateAppFolders(folders, *platform_.dialogs);

    uploadLog_ = new UploadLogController(c_.ListView1, platform_, state_.AppDataFolder,
                                         state_.ExtraInstanceFlag, this);
    uploadLog_->setDestinations(&destinations_);
    connect(uploadLog_, &UploadLogController::statusText, c_.StatusBar1,
            [this](const QString& text) { c_.StatusBar1->showMessage(text); });
    connect(c_.MNImgButton1, &TNImgButton::clicked, this, &TVimbraMainForm::MNImgButton1Click);
    uploadLog_->LoadLoggingLog();

    state_.PickedWindow = 0;
    state_.CropCapturePath.clear();
    state_.TaskbarProgressAvailable = platform_.taskbar->available();
    versionCheck_ = new VersionCheckPane(this, c_.Button1, c_.Label3, platform_, hosts_);
    Timer1.start();
}

void TVimbraMainForm::EnableButtons() {
    c_.ButtonSelectFiles->setEnabled(true);
    if (capture_ != nullptr)
        capture_->EnableCaptureButtons();
}

void TVimbraMainForm::stayBehindAtFirstTick() {
    stayBehind_ = true;
    setAttribute(Qt::WA_ShowWithoutActivating); // the window manager leaves the focus where it is
}

void TVimbraMainForm::Timer1Timer() {
    Timer1.stop();
    // Until the window was first shown. A window hidden later (parked out of a capture) counts as
    // shown: put off, the tick would bring it back after the capture, also when the user has
    // minimised it since.
    if (!shownOnce_) {
        Timer1.start(); // retried until the window is visible
        return;
    }
    ++firstTickRuns_;
    if (std::exchange(stayBehind_, false))
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    else
        platform_.windows->bringToFront(this);
    if (preferences_ != nullptr && preferences_->isChecked(QStringLiteral("OptCheckNewVersion")))
        CheckVersion();
    // What the last run left goes before the command line and what is handed over now.
    if (OfferLeftFiles)
        OfferLeftFiles();
    if (HandOffCommandLine && HandOffCommandLine())
        ContinueUploadsTimer.start();
    Q_EMIT firstTickDone();
}

void TVimbraMainForm::ReloadDestinations() {
    upload_->chooser().Reload();
}

void TVimbraMainForm::CheckVersion() {
    versionCheck_->CheckVersion();
}

void TVimbraMainForm::ButtonOpenFolderClick() {
    platform_.shell->openPath(state_.CapturesFolder);
}

void TVimbraMainForm::beginEnding() {
    if (ending_)
        return;
    ending_ = true;
    if (Ending)
        Ending();
    // Also when the window is closed: the running upload is aborted and what waits is dropped,
    // temporary pictures with it.
    upload_->EndUploads();
}

void TVimbraMainForm::Exit1Click() {
    beginEnding();
    close();
    // Closing ends the event loop only for a visible window: the loop is left here, also when
    // the window is hidden in the tray and from inside a running request's wait. Outside any
    // event loop (before the program's loop runs) there is nothing to leave, and leaving would
    // make every later loop return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void TVimbraMainForm::applyClientSize(QSize size) {
    setFixedSize(size);
    // What is cut off is hidden too, so it takes no focus and no drops.
    const bool pending = PanelSizes::pendingShown(size);
    for (QWidget* w : {static_cast<QWidget*>(c_.Label5), static_cast<QWidget*>(c_.Bevel2),
                       static_cast<QWidget*>(c_.FilesList)})
        w->setVisible(pending);
    c_.ListView1->setVisible(PanelSizes::logShown(size));
}

void TVimbraMainForm::MNImgButton1Click() {
    applyClientSize(uploadLog_->MNImgButton1Click(size(), c_.FilesList->width(),
                                                  c_.FilesList->topLevelItemCount() == 0));
}

void TVimbraMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The status bar sits at the bottom of whatever is shown.
    c_.StatusBar1->setGeometry(0, height() - 19, width(), 19);
    c_.StatusBar1->raise();
}

bool TVimbraMainForm::pendingPanelShown() const {
    return PanelSizes::pendingShown(size());
}
bool TVimbraMainForm::logPanelShown() const {
    return PanelSizes::logShown(size());
}

void TVimbraMainForm::setPendingPanelShown(bool shown) {
    applyClientSize(PanelSizes::clientSize(shown, logPanelShown()));
}

void TVimbraMainForm::setLogPanelShown(bool shown) {
    applyClientSize(PanelSizes::clientSize(pendingPanelShown(), shown));
}

void TVimbraMainForm::restoreStoredValues() {
    const MainFormValues v = LoadMainFormValues(*platform_.preferences);
    upload_->chooser().Restore(v.ComboBox1_ItemIndex, v.ComboBox1_Destination);
    c_.directlink->setChecked(v.directlink_Checked);
    uploadLog_->SetPopupMenu2Tag(v.PopupMenu2_Tag);
    c_.ModeBox->setCurrentIndex(v.ModeBox_ItemIndex);
    if (RestorePlacement(*this, *platform_.preferences, objectName()) && x() < 0)
        move(0, y()); // a window parked off the left edge comes back at 0
}

void TVimbraMainForm::saveStoredValues() {
    saved_ = true;
    MainFormValues v;
    v.ComboBox1_ItemIndex = c_.ComboBox1->currentIndex();
    v.ComboBox1_Destination = upload_->chooser().chosenDestination();
    v.directlink_Checked = c_.directlink->isChecked();
    v.PopupMenu2_Tag = uploadLog_->PopupMenu2Tag();
    v.ModeBox_ItemIndex = c_.ModeBox->currentIndex();
    SavePlacement(*this, *platform_.preferences, objectName());
    SaveMainFormValues(*platform_.preferences, v);
}

void TVimbraMainForm::showEvent(QShowEvent* event) {
    if (!shownOnce_)
        restoreStoredValues();
    shownOnce_ = true;
    QWidget::showEvent(event);
}

void TVimbraMainForm::closeEvent(QCloseEvent* event) {
    beginEnding();
    saveStoredValues();
    QWidget::closeEvent(event);
    event->accept();
}

void TVimbraMainForm::FormMouseMove(Qt::MouseButtons buttons) {
    if (buttons & Qt::LeftButton)
        platform_.windows->startSystemMove(this);
}

void TVimbraMainForm::mouseMoveEvent(QMouseEvent* event) {
    FormMouseMove(event->buttons());
    QWidget::mouseMoveEvent(event);
}

} // namespace vimbra
