#pragma once
#include <QString>

#include <stdexcept>

namespace vimbra {

// The picture file cannot be opened or read. Not handled by the host routines: it goes up to
// the caller, which reports it and counts the upload as failed.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

} // namespace vimbra
