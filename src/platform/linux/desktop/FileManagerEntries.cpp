#include "platform/linux/desktop/FileManagerEntries.h"

#include "platform/linux/desktop/DesktopEntryText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vimbra {

namespace {

constexpr qint64 kLargestOwnFile = 64 * 1024;
const QString kMimeTypes = QStringLiteral("image/png;image/jpeg;image/bmp;image/gif;");

QString MarkLine(const QString& host) {
    return QStringLiteral("X-VimbraUploader-Entry=") + host;
}

QString HostTitle(const QString& host) {
    return host == QLatin1String("korvel") ? QStringLiteral("Korvel host")
                                           : QStringLiteral("Vimbra host");
}

constexpr QFileDevice::Permissions kExecutable =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions kReadable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ReadOther;

} // namespace

FileManagerEntries::FileManagerEntries(QString dataFolder, QString sender)
    : dataFolder_(std::move(dataFolder)), sender_(std::move(sender)) {}

std::vector<FileManagerEntries::Entry> FileManagerEntries::Entries(const QString& host) const {
    const QDir data(dataFolder_);
    // "edit": the pictures open in the capture editor first, then go to the host in use.
    const bool edit = host == QLatin1String("edit");
    const QString title =
        edit ? QStringLiteral("Edit and upload") : QStringLiteral("Upload to ") + HostTitle(host);
    const QString exec =
        DesktopEntryValue(ExecArgument(sender_) + (edit ? QStringLiteral(" --edit -- %F")
                                                        : QStringLiteral(" -- %F ") + host));
    const QString fileName =
        edit ? QStringLiteral("vimbra-uploader-edit.desktop")
             : QStringLiteral("vimbra-uploader-upload-") + host + QStringLiteral(".desktop");
    // The entries outlive the program (they are the user's files, which removing the package
    // does not touch): with the sender gone, menus hide them instead of offering a dead entry.
    const QString tryExec = DesktopEntryValue(sender_);

    const QString serviceMenu = QStringLiteral("[Desktop Entry]\n"
                                               "Type=Service\n"
                                               "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                                               "MimeType=%1\n"
                                               "Actions=upload;\n"
                                               "TryExec=%5\n"
                                               "%2\n"
                                               "\n"
                                               "[Desktop Action upload]\n"
                                               "Name=%3\n"
                                               "Icon=vimbra-uploader\n"
                                               "Exec=%4\n")
                                    .arg(kMimeTypes, MarkLine(host), title, exec, tryExec);
    const QString openWith = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=%1\n"
                                            "Icon=vimbra-uploader\n"
                                            "Exec=%2\n"
                                            "TryExec=%5\n"
                                            "MimeType=%3\n"
                                            "NoDisplay=true\n"
                                            "Terminal=false\n"
                                            "%4\n")
                                 .arg(title, exec, kMimeTypes, MarkLine(host), tryExec);
    // Nautilus runs the script in the pictures' folder with their names as arguments.
    const QString script =
        QStringLiteral("#!/bin/sh\n"
                       "# %1\n"
                       "# Written by Vimbra Uploader while \"Enable "
                       "Context-Menu for\" is ticked for this host.\n"
                       "exec %2 %3\n")
            .arg(MarkLine(host), ShellArgument(sender_),
                 edit ? QStringLiteral("--edit -- \"$@\"") : QStringLiteral("-- \"$@\" ") + host);
    return {
        {data.filePath(QStringLiteral("kio/servicemenus/") + fileName), serviceMenu.toUtf8(),
         kExecutable},
        {data.filePath(QStringLiteral("nautilus/scripts/") + title), script.toUtf8(), kExecutable},
        {data.filePath(QStringLiteral("applications/") + fileName), openWith.toUtf8(), kReadable},
    };
}

void FileManagerEntries::Apply(bool vimbra, bool korvel) {
    if (dataFolder_.isEmpty())
        return;
    // "Edit and upload" is there while either host's entries are.
    for (const auto& [host, ticked] :
         {std::pair{QStringLiteral("vimbra"), vimbra}, std::pair{QStringLiteral("korvel"), korvel},
          std::pair{QStringLiteral("edit"), vimbra || korvel}}) {
        for (const Entry& entry : Entries(host)) {
            if (ticked)
                Write(entry, host);
            else
                Remove(entry.path, host);
        }
    }
}

bool FileManagerEntries::IsOurs(const QString& path, const QString& host) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() > kLargestOwnFile)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray mark = MarkLine(host).toUtf8();
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.startsWith("# "))
            line.remove(0, 2);
        if (line == mark)
            return true;
    }
    return false;
}

void FileManagerEntries::Write(const Entry& entry, const QString& host) const {
    const QFileInfo info(entry.path);
    if (info.exists() || info.isSymLink()) {
        if (!IsOurs(entry.path, host)) {
            qWarning("Not replacing %s: it was not written by this program",
                     qPrintable(entry.path));
            return;
        }
        constexpr QFileDevice::Permissions kUserBits =
            QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        QFile current(entry.path);
        if (current.open(QIODevice::ReadOnly) && current.readAll() == entry.content &&
            (current.permissions() & ~kUserBits) == entry.permissions)
            return;
    }
    if (!QDir().mkpath(info.absolutePath())) {
        qWarning("Cannot make the folder %s", qPrintable(info.absolutePath()));
        return;
    }
    QSaveFile file(entry.path);
    if (!file.open(QIODevice::WriteOnly) || file.write(entry.content) != entry.content.size() ||
        !file.setPermissions(entry.permissions) || !file.commit())
        qWarning("Cannot write %s: %s", qPrintable(entry.path), qPrintable(file.errorString()));
}

void FileManagerEntries::Remove(const QString& path, const QString& host) {
    if (!IsOurs(path, host))
        return;
    if (!QFile::remove(path))
        qWarning("Cannot remove %s", qPrintable(path));
}

} // namespace vimbra
