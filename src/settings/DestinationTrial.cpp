/*
 * Draws a 64 by 48 picture, saves it as a temporary PNG, uploads it by file name and turns the
 * outcome into lines of text. A picture that cannot be written is reported in the same
 * UploadOutcome as a failed upload, so TrialReport can word either without a separate check.
 */
#include "settings/DestinationTrial.h"

#include "hosts/destinations/DestinationClient.h"
#include "net/HttpCli.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryFile>

namespace vimbra::destinations {

namespace {
constexpr int kShownAnswerChars = 4000;
} // namespace

UploadOutcome TryDestination(const Destination& destination, const PreferenceStore& store,
                             const QString& tempFolder) {
    UploadOutcome failed;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(40, 110, 200));
    {
        // The block ends the painter before the picture is saved.
        QPainter painter(&picture);
        painter.fillRect(8, 8, 24, 16, Qt::white);
        painter.fillRect(32, 24, 24, 16, QColor(240, 180, 30));
    }
    // The name the host sees: a test picture, whatever the unique part around it.
    QTemporaryFile file(QDir(tempFolder).filePath(QStringLiteral("destination-test-XXXXXX.png")));
    // The upload gets only the file's name, so bytes still buffered must reach the disk first.
    if (!file.open() || !picture.save(&file, "PNG") || !file.flush()) {
        failed.error = QStringLiteral("The test picture cannot be written into %1").arg(tempFolder);
        return failed;
    }
    HttpCli client(DestinationClientSettings());
    client.setTimeouts(DestinationTimeouts(store));
    // The temporary file is deleted when this function returns, so the upload must be over by
    // then.
    return UploadToDestination(client, destination, file.fileName());
}

QString TrialReport(const UploadOutcome& outcome) {
    QStringList lines;
    if (outcome.sent) {
        lines << QStringLiteral("The test picture was sent.")
              << QStringLiteral("Address: %1").arg(outcome.address);
        if (!outcome.thumbnail.isEmpty())
            lines << QStringLiteral("Thumbnail: %1").arg(outcome.thumbnail);
        if (!outcome.deletion.isEmpty())
            lines << QStringLiteral("Deletion address: %1").arg(outcome.deletion);
    } else {
        lines << QStringLiteral("The test picture was not sent: %1").arg(outcome.error);
    }
    if (!outcome.answer.isEmpty()) {
        const QString answer = QString::fromUtf8(outcome.answer);
        // The cut counts QString characters: an answer of 4000 is shown whole, one of 4001 as its
        // first 4000 and a line of dots.
        lines << QString() << QStringLiteral("The host answered:")
              << (answer.size() > kShownAnswerChars
                      ? answer.left(kShownAnswerChars) + QStringLiteral("\n...")
                      : answer);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace vimbra::destinations
