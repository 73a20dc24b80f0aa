/*
 * Hands the program's arguments to the hand-off target: files first, then the host, then the
 * timer.
 */
#include "app/upload/CommandLineFiles.h"

#include "app/handoff/HandOffTarget.h"

namespace vimbra {

bool QueueCommandLineFiles(const QStringList& args,
                           const std::function<bool(const QString&)>& fileExists,
                           HandOffTarget& target) {
    if (args.isEmpty())
        return false;
    for (QString arg : args) {
        if (arg.startsWith(QLatin1Char('"')))
            arg.remove(0, 1);
        // A lone quote is already empty here and is skipped below.
        if (arg.endsWith(QLatin1Char('"')))
            arg.chop(1);
        if (!arg.isEmpty() && fileExists(arg))
            target.AddFileToList(arg);
    }
    // The loop stripped copies, so a last argument still in quotes selects no host.
    if (args.last() == QLatin1String("vimbra"))
        target.SelectUploadHost(0);
    else if (args.last() == QLatin1String("korvel"))
        target.SelectUploadHost(1);
    target.ArmContinueUploadsTimer();
    return true;
}

} // namespace vimbra
