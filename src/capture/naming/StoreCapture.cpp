#include "capture/naming/StoreCapture.h"

#include "capture/naming/CaptureNaming.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace vimbra {

StoredCapture StoreCapture(const QString& preparedPath, const QString& capturesFolder,
                           const std::function<int()>& random) {
    StoredCapture result;
    const QFileInfo folder(capturesFolder);
    if (!folder.isDir()) {
        result.error = QStringLiteral("the folder does not exist");
        return result;
    }
    QString name = QFileInfo(preparedPath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    while (PathTaken(capturesFolder + name)) {
        // The numbers in front must not make the name longer than a folder takes: the end of the
        // name before its extension gives way.
        const QString number =
            QString::number(random ? random() : QRandomGenerator::global()->bounded(99999));
        name = FitFileName(number + name.chopped(extension.size()), extension, kMaxFileNameBytes);
    }
    result.target = capturesFolder + name;

    QFile source(preparedPath);
    if (!source.open(QIODevice::ReadOnly)) {
        result.error = source.errorString();
        return result;
    }
    QFile target(result.target);
    // NewOnly: never replaces what is there, not even a file that appeared just now.
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        result.error = target.errorString();
        return result;
    }
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof buffer);
        if (n < 0 || (n > 0 && target.write(buffer, n) != n)) {
            result.error = n < 0 ? source.errorString() : target.errorString();
            break;
        }
        if (n == 0) {
            if (target.flush() && target.error() == QFileDevice::NoError)
                result.stored = true;
            else
                result.error = target.errorString();
            break;
        }
    }
    target.close();
    if (!result.stored)
        target.remove(); // no half copy left behind
    return result;
}

} // namespace vimbra
