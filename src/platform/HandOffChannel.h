#pragma once
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace vimbra {

// Marks a hand-off message as meant for this program.
inline constexpr quint32 HandOffId = 71421;

// Kinds of hand-off messages.
inline constexpr quint32 HandOffKindText = 74;   // a hand-off text: quoted paths and a keyword
inline constexpr quint32 HandOffKindShow = 1034; // bring the main window to the front

// One message between another process and the running full instance.
struct HandOffRequest {
    quint32 kind = 0;
    quint32 id = 0; // the number that marks the message as meant for this program
    QString text;   // HandOffKindText only
};

// The receiving end, in the running full instance. Messages arrive on the GUI thread.
class HandOffServer {
public:
    // Handles one message; the result is the reply sent back to the sender.
    using Handler = std::function<quint32(const HandOffRequest&)>;

    virtual ~HandOffServer() = default;
    // Starts listening; false (and the reason in `error`) when it cannot.
    virtual bool listen(QString& error) = 0;
    void setHandler(Handler handler) { handler_ = std::move(handler); }

protected:
    quint32 deliver(const HandOffRequest& request) const {
        return handler_ ? handler_(request) : 0;
    }

private:
    Handler handler_;
};

// The sending end (a command-line sender). Blocks its caller; needs no event loop.
class HandOffClient {
public:
    virtual ~HandOffClient() = default;
    // Connects to the running full instance; false when none listens.
    virtual bool connectToServer() = 0;
    // Sends one message and waits for its reply; nullopt (and the reason in `error`) on failure.
    virtual std::optional<quint32> send(const HandOffRequest& request, QString& error) = 0;
};

} // namespace vimbra
