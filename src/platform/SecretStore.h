#pragma once
// The desktop's secret service: small secrets (tokens, passwords) kept under a key, outside any
// file of ours. Asking it may take a while (it may ask the user to unlock it); every call blocks
// its caller for a bounded time only, keeping the event loop running meanwhile.
#include <QByteArray>
#include <QString>

namespace vimbra {

class SecretStore {
public:
    enum class Status {
        Done,
        NotFound, // a read or remove found nothing under the key
        Failed,   // the service answered with an error (refused, locked, ...)
        NoService // no secret service runs, or none answered in time
    };
    struct Result {
        Status status = Status::Done;
        QByteArray data; // what a read found
        QString error;   // why, for the user; never holds a secret
        bool ok() const { return status == Status::Done; }
    };

    virtual ~SecretStore() = default;
    // Whether a secret service answers; asked once, the answer kept for the object's life.
    virtual bool available() = 0;
    virtual Result read(const QString& key) = 0;
    virtual Result write(const QString& key, const QByteArray& secret) = 0;
    virtual Result remove(const QString& key) = 0;
};

} // namespace vimbra
