#include "app/Startup.h"

#include "app/AboutWindow.h"
#include "app/AppFolders.h"
#include "app/HintTime.h"
#include "app/TVimbraMainForm.h"
#include "app/capture/MainFormCapture.h"
#include "app/handoff/HandOffPane.h"
#include "app/handoff/HandOffRules.h"
#include "app/upload/LeftFiles.h"
#include "app/upload/MainFormUpload.h"
#include "app/upload/PendingPanelRule.h"
#include "app/upload/UploadCycle.h"
#include "capture/naming/CaptureDateFormat.h"
#include "controls/AboutForm.h"
#include "hosts/destinations/DestinationFolder.h"
#include "hosts/destinations/SecretKeepingStore.h"
#include "platform/CaptureCommands.h"
#include "platform/ContextMenus.h"
#include "platform/Dialogs.h"
#include "platform/EndRequests.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/PreferenceStore.h"
#include "platform/SecretStore.h"
#include "platform/SingleInstance.h"
#include "platform/TempFiles.h"
#include "settings/SettingsWindow.h"
#include "storage/HostAddresses.h"
#include "storage/PendingJournal.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QWidget>

namespace vimbra {

ProgramWindows::ProgramWindows() = default;
ProgramWindows::ProgramWindows(ProgramWindows&&) noexcept = default;
ProgramWindows& ProgramWindows::operator=(ProgramWindows&&) noexcept = default;
ProgramWindows::~ProgramWindows() {
    // The companions go before the main window that their hooks point into.
    if (mainForm)
        mainForm->Ending = nullptr;
    handOff.reset();
    settings.reset();
    about.reset();
    mainForm.reset();
    destinations.reset();
}

QString PendingJournalPath(const QString& appDataFolder) {
    return appDataFolder + QStringLiteral("PendingUploads.json");
}

void EndOnRequest(EndRequests& requests, TVimbraMainForm& mainForm) {
    QObject::connect(&requests, &EndRequests::endRequested, &mainForm,
                     &TVimbraMainForm::Exit1Click);
}

void WatchDestinations(const QString& folder, TVimbraMainForm& mainForm) {
    auto* watcher = new QFileSystemWatcher(&mainForm);
    // The folder is made with the first destination: its parent is watched until it is there.
    const auto watchFolder = [watcher, folder] {
        if (QFileInfo(folder).isDir() && !watcher->directories().contains(folder))
            watcher->addPath(folder);
    };
    if (QFileInfo(QFileInfo(folder).path()).isDir())
        watcher->addPath(QFileInfo(folder).path());
    watchFolder();
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, &mainForm,
                     [&mainForm, watchFolder] {
                         watchFolder();
                         mainForm.ReloadDestinations();
                     });
}

ProgramWindows StartProgram(Platform& platform, const QStringList& args) {
    const HostAddresses hosts = HostAddresses::Load(*platform.preferences);
    // A second instance runs fully, only without the upload log.
    const bool extraInstance = !platform.singleInstance->tryAcquire();
    ProgramWindows w;
    // The full instance keeps the pictures waiting for upload in a journal; what the last run
    // left there is offered at the first tick.
    LeftFiles left;
    if (!extraInstance) {
        w.journal = std::make_unique<PendingJournal>(
            PendingJournalPath(MakeAppFolderPaths(platform.paths->GetAppDataPath()).AppDataFolder));
        if (const FileResult read = w.journal->load(); !read)
            left.readError = read.error;
        left.files = w.journal->entries();
    }
    PendingJournal* journal = w.journal.get();
    // What an earlier run left in the temporary folder (a crash, a kill) goes, unless some
    // other process still works there; copies that the journal names stay for their upload.
    if (!extraInstance)
        RemoveLeftoverTempFiles(platform.paths->GetTempFolder(), left.files);

    // The one place that decides where the user's destinations are kept.
    if (platform.secrets)
        w.destinations = destinations::OpenUserDestinations(std::move(platform.secrets));
    else
        w.destinations = std::make_unique<destinations::DestinationFolder>(
            destinations::DefaultDestinationFolder());
    w.mainForm = std::make_unique<TVimbraMainForm>(platform, hosts, extraInstance, *w.destinations);
    TVimbraMainForm& main = *w.mainForm;
    WatchDestinations(destinations::DefaultDestinationFolder(), main);
    w.about = std::make_unique<AboutWindow>(hosts, *platform.shell);

    // The settings window restores the stored preferences as it is created; from then on its
    // controls answer every question about a preference, and it decides the captures folder.
    w.settings =
        std::make_unique<TSettings>(*platform.preferences, *platform.dialogs,
                                    main.state().AppDataFolder, [&main](const Preferences& p) {
                                        main.capture().names().CaptureDatePattern =
                                            ProcessDateFormats(p);
                                    });
    main.setPreferences(w.settings.get());
    main.state().CapturesFolder = w.settings->CapturesFolder();
    QObject::connect(w.settings.get(), &TSettings::capturesFolderChanged, &main,
                     [&main](const QString& folder) { main.state().CapturesFolder = folder; });
    TSettings* settings = w.settings.get();
    // What the settings change in the destinations reaches the host chooser through the
    // folder's watch, as a destination added by vimbra-upload does.
    settings->setDestinations(*w.destinations, platform.paths->GetTempFolder());
    // The file manager's "Upload to ..." entries follow the context-menu boxes each time the
    // preferences are written.
    if (ContextMenus* menus = platform.contextMenus.get())
        QObject::connect(settings, &TSettings::saved, [settings, menus] {
            menus->Apply(settings->isChecked(QStringLiteral("ContextVimbra")),
                         settings->isChecked(QStringLiteral("ContextKorvel")));
        });
    main.ButtonSettingsClick = [settings] {
        settings->show();
        settings->raise();
        settings->activateWindow();
    };
    UploadCycle& cycle = main.upload().cycle();
    cycle.setJournal(journal);
    const FileExistsTest isFile = [](const QString& path) { return QFileInfo(path).isFile(); };
    // The command line's pictures are in the journal before other programs are listened to: a
    // sender that started this program with its files is told they are taken once it listens.
    QStringList commandLineFiles;
    if (journal != nullptr) {
        for (const QString& file : CommandLineFiles(args, isFile))
            if (IsAcceptedUploadFile(file))
                commandLineFiles << file;
        journal->add(commandLineFiles);
        Dialogs* dialogs = platform.dialogs.get();
        const QString temp = platform.paths->GetTempFolder();
        main.OfferLeftFiles = [left, journal, dialogs, &cycle, temp] {
            OfferLeftFiles(left, *journal, *dialogs, cycle, temp);
        };
    }
    // The command line at the first tick: its files go into the queue, a last keyword picks
    // the host.
    main.HandOffCommandLine = [&main, args, isFile, journal, commandLineFiles] {
        if (journal != nullptr)
            journal->beginHandOver(commandLineFiles);
        const bool any = HandOffCommandLine(args, isFile, main.upload().handOffTarget());
        if (journal != nullptr)
            journal->endHandOver();
        return any;
    };
    AboutWindow* about = w.about.get();
    main.ButtonAboutClick = [about] { about->form().exec(); };

    for (QWidget* window : {static_cast<QWidget*>(&main), static_cast<QWidget*>(settings)})
        SetHintTime(window);
    // Closing the main window ends the program, whatever companion window is still open.
    settings->setAttribute(Qt::WA_QuitOnClose, false);
    // Only the full instance takes messages from other processes; an extra one started by hand
    // stays as it is.
    HandOffPane* handOff = nullptr;
    if (!extraInstance && platform.handOff) {
        w.handOff = std::make_unique<HandOffPane>(*platform.handOff, main.upload().handOffTarget());
        handOff = w.handOff.get();
        handOff->keepInJournal(journal, IsAcceptedUploadFile);
        if (QString error; !handOff->Listen(error))
            qWarning("vimbra-uploader: no hand-off from other programs: %s", qPrintable(error));
        // Files handed over before the first tick are queued after the command line's.
        QObject::connect(&main, &TVimbraMainForm::firstTickDone, handOff, &HandOffPane::Release);
    }
    // "Close app after upload" never ends the program before the first tick has queued the
    // command line, nor while a file handed over is still to be queued.
    main.upload().cycle().setEndAllowed([&main, handOff] {
        return main.firstTickRuns() > 0 && (handOff == nullptr || handOff->idle());
    });
    // As the program starts to end it stops taking files from other programs and lets the
    // single-instance lock go, so that a later sender starts a new program instead of handing
    // files to one that will not upload them.
    SingleInstance* instance = platform.singleInstance.get();
    // The journal is left as it is from then on, for the next full instance to offer.
    main.Ending = [handOff, instance, journal] {
        if (handOff != nullptr)
            handOff->Close();
        if (journal != nullptr)
            journal->stop();
        instance->release();
    };
    // Started by a sender to capture the window in front: the new window shows without taking
    // the focus from it (it comes to the front as after F11 once the capture has run). Programs it
    // starts do not inherit the request.
    if (qEnvironmentVariableIsSet(kStartBehindVariable)) {
        qunsetenv(kStartBehindVariable);
        main.stayBehindAtFirstTick();
    }
    main.show();
    return w;
}

} // namespace vimbra
