#include "platform/linux/desktop/LinuxPaths.h"

#include "platform/PathText.h"
#include "platform/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vimbra {

QString LinuxPaths::GetAppDataPath() const {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

bool EnsurePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const bool made = ::mkdir(native.constData(), 0700) == 0;
    if (!made && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // A folder others could write into may already hold their files (a planted lock or a link
    // in place of one of our names): it is refused, not repaired.
    if (!made && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    if ((st.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

QString LinuxPaths::GetTempFolder() const {
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QString folder;
    if (!base.isEmpty())
        folder = base + QStringLiteral("/vimbra-uploader");
    else
        folder =
            QDir::tempPath() + QStringLiteral("/vimbra-uploader-") + QString::number(::geteuid());
    if (!EnsurePrivateFolder(folder))
        return {};
    // Whoever asks for the folder may put files there: a later start must not take them for
    // leftovers while this process lives.
    HoldTempFolder(folder);
    return EnsureTrailingBackslash(folder);
}

} // namespace vimbra
