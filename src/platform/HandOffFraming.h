#pragma once
#include "platform/HandOffChannel.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vimbra {

// The bytes of the hand-off channel. A message is a 32-bit big-endian length followed by that
// many bytes: kind (32-bit big-endian), id (32-bit big-endian), then the text in UTF-8. A reply
// is one 32-bit big-endian number.
inline constexpr qsizetype HandOffHeaderBytes = 4;
inline constexpr qsizetype HandOffReplyBytes = 4;
// Largest message body accepted (a hand-off text of a few thousand paths fits easily).
inline constexpr qsizetype HandOffMaxMessageBytes = 1 << 20;

QByteArray EncodeHandOffRequest(const HandOffRequest& request);
QByteArray EncodeHandOffReply(quint32 reply);
quint32 DecodeHandOffReply(QByteArrayView fourBytes);

// Reads messages from a byte stream without ever holding more than one capped message. The
// caller feeds at most wanted() bytes at a time.
class HandOffFrameReader {
public:
    enum class State { NeedMore, Complete, Bad };

    explicit HandOffFrameReader(qsizetype maxMessageBytes = HandOffMaxMessageBytes)
        : max_(maxMessageBytes) {}

    // Bytes the current message still needs (header first, then the body).
    qsizetype wanted() const;
    // Takes up to wanted() bytes. Bad: an announced length out of bounds, an unknown kind or
    // text that is not UTF-8; the stream cannot be trusted after that.
    State append(QByteArrayView bytes);
    // The complete message; the reader starts over with the next one.
    HandOffRequest take();
    // Why the stream was refused.
    const QString& problem() const { return problem_; }

private:
    State finish();

    qsizetype max_;
    QByteArray buffer_;
    qsizetype bodyBytes_ = -1; // -1 while the header is incomplete
    State state_ = State::NeedMore;
    HandOffRequest done_;
    QString problem_;
};

} // namespace vimbra
