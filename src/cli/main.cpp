// vimbra-upload: the command-line side of Vimbra Uploader.
#include "cli/CommandLine.h"
#include "cli/DestinationCommands.h"
#include "cli/PrepareCommand.h"
#include "cli/UploadCommand.h"
#include "hosts/destinations/SecretKeepingStore.h"
#include "platform/Paths.h"
#include "platform/PreferenceStore.h"
#include "platform/SecretStore.h"
#include "platform/linux/LinuxPlatform.h"
#include "storage/Preferences.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    using vimbra::cli::CommandLine;
    const CommandLine cl = vimbra::cli::ParseCommandLine(app.arguments().mid(1));
    switch (cl.mode) {
    case CommandLine::Mode::Help:
        out << vimbra::cli::UsageText();
        return 0;
    case CommandLine::Mode::Version:
        out << QStringLiteral("vimbra-upload " VIMBRA_VERSION) << Qt::endl;
        return 0;
    case CommandLine::Mode::Usage:
        err << QStringLiteral("vimbra-upload: ") << cl.error << Qt::endl
            << vimbra::cli::UsageText();
        return 2;
    case CommandLine::Mode::Upload:
    case CommandLine::Mode::Prepare:
    case CommandLine::Mode::AddDestination:
    case CommandLine::Mode::ListDestinations:
        break;
    }
    const std::unique_ptr<vimbra::destinations::DestinationStore> kept =
        vimbra::destinations::OpenUserDestinations(vimbra::MakeLinuxSecretStore());
    vimbra::destinations::DestinationStore& destinations = *kept;
    if (cl.mode == CommandLine::Mode::AddDestination && !cl.publicUrl.isEmpty())
        return vimbra::cli::RunAddStorageDestination(cl.files.front(), cl.publicUrl, destinations,
                                                     out, err);
    if (cl.mode == CommandLine::Mode::AddDestination)
        return vimbra::cli::RunAddDestination(cl.files.front(), destinations, out, err);
    if (cl.mode == CommandLine::Mode::ListDestinations)
        return vimbra::cli::RunListDestinations(destinations, out);
    const std::unique_ptr<const vimbra::PreferenceStore> store = vimbra::MakeLinuxPreferenceStore();
    const std::unique_ptr<const vimbra::Paths> paths = vimbra::MakeLinuxPaths();
    if (cl.mode == CommandLine::Mode::Upload)
        return vimbra::cli::RunUpload(cl, *store, *paths, destinations, out, err);
    const vimbra::StoredPreferences prefs(*store);
    return vimbra::cli::RunPrepare(cl.files, cl.force, prefs, *paths, out, err);
}
