#pragma once
// The multipart/form-data body both hosts expect, byte for byte: every part starts with the
// delimiter line, its header lines, an empty line and the value, each line followed by CRLF; the
// file part declares image/jpeg; the body ends with the delimiter line and "--". The file's
// bytes are streamed from disk when the body goes out.
#include "hosts/FileError.h"
#include "net/RequestBody.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace vimbra {

class MultipartForm {
public:
    // delimiterLine: the full delimiter line ("--" followed by the boundary).
    explicit MultipartForm(QByteArray delimiterLine);

    // A text part. headerTail is appended to the Content-Disposition line as it stands.
    void addField(const QByteArray& name, const QByteArray& value,
                  const QByteArray& headerTail = {});
    // A file part; the file is opened now (FileError when it cannot be) and read when sent. A
    // `"` or control byte in fileName is sent as %XX; other bytes go out unchanged. The two
    // hosts get image/jpeg whatever the picture; other servers are told the real type.
    void addFile(const QByteArray& name, const QByteArray& fileName, const QString& path,
                 const QByteArray& contentType = "image/jpeg");

    // "multipart/form-data; boundary=" and the delimiter line without its first two hyphens.
    QByteArray contentType() const;
    std::uint64_t fileSize() const { return fileSize_; }
    // Closes the body and hands it over; the form is spent afterwards.
    std::unique_ptr<SegmentedBody> finish();

private:
    void flush();
    QByteArray delimiter_;
    QByteArray pending_;
    std::unique_ptr<SegmentedBody> body_ = std::make_unique<SegmentedBody>();
    std::uint64_t fileSize_ = 0;
};

} // namespace vimbra
