#include "hosts/Multipart.h"

namespace vimbra {

namespace {
constexpr char kCrLf[] = "\r\n";

// The file name as it goes between the quotes of the part header. A name may hold any byte but
// "/" and zero on Linux; `"`, CR and LF would end the quoted value or the header line, so they go
// out as %22, %0D and %0A, as browsers send them, and so does every other control byte. All other
// bytes, "%" included, are sent as they are, so ordinary names reach the host unchanged.
QByteArray QuotedFileName(const QByteArray& name) {
    QByteArray out;
    out.reserve(name.size());
    for (const char ch : name) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '"' || b < 0x20 || b == 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}
} // namespace

MultipartForm::MultipartForm(QByteArray delimiterLine) : delimiter_(std::move(delimiterLine)) {}

void MultipartForm::addField(const QByteArray& name, const QByteArray& value,
                             const QByteArray& headerTail) {
    pending_ += delimiter_ + kCrLf;
    pending_ += "Content-Disposition: form-data; name=\"" + name + "\"" + headerTail + kCrLf;
    pending_ += kCrLf;
    pending_ += value + kCrLf;
}

void MultipartForm::addFile(const QByteArray& name, const QByteArray& fileName, const QString& path,
                            const QByteArray& contentType) {
    pending_ += delimiter_ + kCrLf;
    pending_ += "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
                QuotedFileName(fileName) + "\"" + kCrLf;
    pending_ += "Content-Type: " + contentType + kCrLf;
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
