#include "storage/PendingJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <utility>

namespace vimbra {

namespace {

const QLatin1String kPendingKey("pending");
const QLatin1String kVersionKey("version");
constexpr int kVersion = 1;

// A free name beside the file for a damaged copy: "<file>.damaged", then numbered.
QString AsideName(const QString& filePath) {
    const QString base = filePath + QStringLiteral(".damaged");
    if (!QFileInfo::exists(base) && !QFileInfo(base).isSymLink())
        return base;
    for (int n = 2; n < 1000; ++n) {
        const QString numbered = base + QLatin1Char('.') + QString::number(n);
        if (!QFileInfo::exists(numbered) && !QFileInfo(numbered).isSymLink())
            return numbered;
    }
    return {};
}

} // namespace

QByteArray PendingJournalText(const QStringList& entries) {
    QJsonObject root;
    root.insert(kVersionKey, kVersion);
    root.insert(kPendingKey, QJsonArray::fromStringList(entries));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool ParsePendingJournal(const QByteArray& text, QStringList& entries, QString& error) {
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parse);
    if (parse.error != QJsonParseError::NoError) {
        error = QStringLiteral("%1 at byte %2").arg(parse.errorString()).arg(parse.offset);
        return false;
    }
    const QJsonValue list = doc.object().value(kPendingKey);
    if (!doc.isObject() || !list.isArray()) {
        error = QStringLiteral("no list of pictures in it");
        return false;
    }
    QStringList read;
    for (const QJsonValue& v : list.toArray()) {
        if (!v.isString() || v.toString().isEmpty()) {
            error = QStringLiteral("an entry is not a file's path");
            return false;
        }
        read << v.toString();
    }
    entries = read;
    return true;
}

PendingJournal::PendingJournal(QString filePath) : filePath_(std::move(filePath)) {}

FileResult PendingJournal::load() {
    entries_.clear();
    RemoveLeftoverSaves(filePath_);
    QFile file(filePath_);
    if (!file.exists())
        return {};
    QString why;
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
    } else if (file.size() > kMaxBytes) {
        why = QStringLiteral("larger than %1 MB").arg(kMaxBytes / (1024 * 1024));
    } else {
        const QByteArray text = file.readAll();
        if (ParsePendingJournal(text, entries_, why))
            return {};
    }
    file.close();
    // Kept whole beside, out of the way of this run's journal.
    const QString aside = AsideName(filePath_);
    if (!aside.isEmpty() && QFile::rename(filePath_, aside))
        return FileResult::failure(
            QStringLiteral("The list of pictures not uploaded when the program last ended, %1, "
                           "cannot be read (%2). It was kept as %3; no picture is offered from it.")
                .arg(filePath_, why, aside));
    stop();
    return FileResult::failure(
        QStringLiteral("The list of pictures not uploaded when the program last ended, %1, "
                       "cannot be read (%2). It is left as it is, and pictures waiting for "
                       "upload are not kept in it while the program runs.")
            .arg(filePath_, why));
}

FileResult PendingJournal::add(const QStringList& paths) {
    bool changed = false;
    for (const QString& path : paths) {
        if (handedOver_.removeOne(path))
            continue; // written ahead, now the queue's
        entries_ << path;
        changed = true;
    }
    return changed ? write() : FileResult{};
}

FileResult PendingJournal::remove(const QStringList& paths) {
    bool changed = false;
    for (const QString& path : paths)
        changed = entries_.removeOne(path) || changed;
    return changed ? write() : FileResult{};
}

void PendingJournal::beginHandOver(const QStringList& paths) {
    ++handOverDepth_;
    handedOver_ << paths;
}

FileResult PendingJournal::endHandOver() {
    if (handOverDepth_ == 0 || --handOverDepth_ > 0)
        return {};
    const QStringList notTaken = std::exchange(handedOver_, {});
    return remove(notTaken);
}

FileResult PendingJournal::write() {
    if (stopped_)
        return {};
    const FileResult result = WriteFileAtomically(filePath_, PendingJournalText(entries_));
    // Told once: a disk that refuses one write usually refuses the next hundred.
    if (!result && result.error != lastWarning_)
        qWarning("vimbra-uploader: the pictures waiting for upload are not kept: %s",
                 qPrintable(result.error));
    lastWarning_ = result ? QString() : result.error;
    return result;
}

} // namespace vimbra
