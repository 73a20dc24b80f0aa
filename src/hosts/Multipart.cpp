#include "hosts/Multipart.h"

namespace vimbra {

namespace {
constexpr char kCrLf[] = "\r\n";
}

MultipartForm::MultipartForm(QByteArray delimiterLine) : delimiter_(std::move(delimiterLine)) {}

void MultipartForm::addField(const QByteArray& name, const QByteArray& value,
                             const QByteArray& headerTail) {
    pending_ += delimiter_ + kCrLf;
    pending_ += "Content-Disposition: form-data; name=\"" + name + "\"" + headerTail + kCrLf;
    pending_ += kCrLf;
    pending_ += value + kCrLf;
}

void MultipartForm::addFile(const QByteArray& name, const QByteArray& fileName,
                            const QString& path) {
    pending_ += delimiter_ + kCrLf;
    pending_ += "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + fileName +
                "\"" + kCrLf;
    pending_ += QByteArray("Content-Type: image/jpeg") + kCrLf;
    pending_ += kCrLf;
    flush();
    QString reason;
    const std::uint64_t before = body_->size();
    if (!body_->addFile(path, &reason))
        throw FileError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, reason));
    fileSize_ += body_->size() - before;
    pending_ += kCrLf;
}

QByteArray MultipartForm::contentType() const {
    return "multipart/form-data; boundary=" + delimiter_.mid(2);
}

void MultipartForm::flush() {
    if (!pending_.isEmpty())
        body_->addBytes(pending_);
    pending_.clear();
}

std::unique_ptr<SegmentedBody> MultipartForm::finish() {
    pending_ += delimiter_ + "--" + kCrLf;
    flush();
    return std::move(body_);
}

} // namespace vimbra
