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
    // Stops listening and cuts off connected peers unanswered (the program is ending).
    virtual void close() = 0;
    void setHandler(Handler handler) { handler_ = std::move(handler); }

protected:
    quint32 deliver(const HandOffRequest& request) const {
        return handler_ ? handler_(request) : 0;
    }

private:
    Handler handler_;
};

// What became of one message sent.
struct HandOffReply {
    enum class Status {
        Answered,   // `value` is the receiver's reply
        Unanswered, // the receiver closed the connection first: it did not take the message
        Failed,     // no answer in time, or the connection failed: whether it was taken is unknown
    };
    Status status = Status::Failed;
    quint32 value = 0;
    QString error; // why, when not answered
};

// The sending end (a command-line sender). Blocks its caller; needs no event loop.
class HandOffClient {
public:
    virtual ~HandOffClient() = default;
    // Connects to the running full instance; false when none listens (for this user).
    virtual bool connectToServer() = 0;
    // Sends one message on the connection and waits for its reply.
    virtual HandOffReply send(const HandOffRequest& request) = 0;
    // Ends the connection; connectToServer() makes a new one.
    virtual void disconnect() = 0;
};

} // namespace vimbra
