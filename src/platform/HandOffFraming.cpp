#include "platform/HandOffFraming.h"

#include <QStringDecoder>
#include <QtEndian>

namespace vimbra {

namespace {
constexpr qsizetype kKindAndId = 8;

void AppendBigEndian(QByteArray& out, quint32 v) {
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

quint32 ReadBigEndian(const char* p) {
    return qFromBigEndian<quint32>(p);
}
} // namespace

QByteArray EncodeHandOffRequest(const HandOffRequest& request) {
    const QByteArray text = request.text.toUtf8();
    QByteArray out;
    out.reserve(HandOffHeaderBytes + kKindAndId + text.size());
    AppendBigEndian(out, static_cast<quint32>(kKindAndId + text.size()));
    AppendBigEndian(out, request.kind);
    AppendBigEndian(out, request.id);
    out.append(text);
    return out;
}

QByteArray EncodeHandOffReply(quint32 reply) {
    QByteArray out;
    AppendBigEndian(out, reply);
    return out;
}

quint32 DecodeHandOffReply(QByteArrayView fourBytes) {
    Q_ASSERT(fourBytes.size() == HandOffReplyBytes);
    return ReadBigEndian(fourBytes.data());
}

qsizetype HandOffFrameReader::wanted() const {
    if (state_ != State::NeedMore)
        return 0;
    if (bodyBytes_ < 0)
        return HandOffHeaderBytes - buffer_.size();
    return bodyBytes_ - buffer_.size();
}

HandOffFrameReader::State HandOffFrameReader::append(QByteArrayView bytes) {
    if (state_ != State::NeedMore)
        return state_;
    Q_ASSERT(bytes.size() <= wanted());
    buffer_.append(bytes.data(), bytes.size());
    if (bodyBytes_ < 0 && buffer_.size() == HandOffHeaderBytes) {
        const quint32 length = ReadBigEndian(buffer_.constData());
        buffer_.clear();
        if (length < kKindAndId || length > static_cast<quint64>(max_)) {
            problem_ = QStringLiteral("message length %1 out of bounds").arg(length);
            return state_ = State::Bad;
        }
        bodyBytes_ = static_cast<qsizetype>(length);
        buffer_.reserve(bodyBytes_);
    }
    if (bodyBytes_ >= 0 && buffer_.size() == bodyBytes_)
        return finish();
    return state_;
}

HandOffFrameReader::State HandOffFrameReader::finish() {
    HandOffRequest r;
    r.kind = ReadBigEndian(buffer_.constData());
    r.id = ReadBigEndian(buffer_.constData() + 4);
    if (r.kind != HandOffKindText && r.kind != HandOffKindShow) {
        problem_ = QStringLiteral("unknown message kind %1").arg(r.kind);
        return state_ = State::Bad;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    r.text = utf8.decode(QByteArrayView(buffer_).sliced(kKindAndId));
    if (utf8.hasError()) {
        problem_ = QStringLiteral("message text is not UTF-8");
        return state_ = State::Bad;
    }
    // The text ends at its first zero character, as a C string would.
    if (const qsizetype zero = r.text.indexOf(QChar(u'\0')); zero >= 0)
        r.text.truncate(zero);
    done_ = std::move(r);
    buffer_.clear();
    buffer_.squeeze();
    return state_ = State::Complete;
}

HandOffRequest HandOffFrameReader::take() {
    Q_ASSERT(state_ == State::Complete);
    state_ = State::NeedMore;
    bodyBytes_ = -1;
    return std::exchange(done_, {});
}

} // namespace vimbra
