// The hand-off channel's message bytes: what a reader accepts and what it refuses.
#include "platform/HandOffFraming.h"
#include "uplog/QStringPrinter.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace vimbra;

namespace {
QByteArray BigEndian(quint32 v) {
    char b[4];
    qToBigEndian(v, b);
    return QByteArray(b, 4);
}

// Feeds `bytes` the way a socket would: never more than the reader wants, in pieces of `step`.
HandOffFrameReader::State Feed(HandOffFrameReader& r, const QByteArray& bytes, qsizetype step,
                               std::vector<HandOffRequest>* out = nullptr) {
    qsizetype at = 0;
    HandOffFrameReader::State s = HandOffFrameReader::State::NeedMore;
    while (at < bytes.size()) {
        const qsizetype n = std::min({step, r.wanted(), bytes.size() - at});
        s = r.append(QByteArrayView(bytes).sliced(at, n));
        at += n;
        if (s == HandOffFrameReader::State::Bad)
            return s;
        if (s == HandOffFrameReader::State::Complete && out != nullptr)
            out->push_back(r.take());
    }
    return s;
}
} // namespace

TEST(HandOffFraming, MessagesSurviveTheTripInAnyPieces) {
    const HandOffRequest text{HandOffKindText, HandOffId,
                              QStringLiteral("\"/tmp/Bilder äöü/x y.jpg\" korvel")};
    const HandOffRequest show{HandOffKindShow, HandOffId, {}};
    const QByteArray stream = EncodeHandOffRequest(text) + EncodeHandOffRequest(show);
    for (qsizetype step : {1, 3, 4096}) {
        HandOffFrameReader r;
        std::vector<HandOffRequest> got;
        Feed(r, stream, step, &got);
        ASSERT_EQ(got.size(), 2u) << step;
        EXPECT_EQ(got[0].kind, HandOffKindText);
        EXPECT_EQ(got[0].id, HandOffId);
        EXPECT_EQ(got[0].text, text.text);
        EXPECT_EQ(got[1].kind, HandOffKindShow);
        EXPECT_TRUE(got[1].text.isEmpty());
    }
    EXPECT_EQ(DecodeHandOffReply(EncodeHandOffReply(1)), 1u);
}

TEST(HandOffFraming, TextEndsAtItsFirstZeroCharacter) {
    HandOffFrameReader r;
    std::vector<HandOffRequest> got;
    const QByteArray body = BigEndian(HandOffKindText) + BigEndian(HandOffId) +
                            QByteArray("\"/a.jpg\"\0\"/b.jpg\"", 17);
    Feed(r, BigEndian(static_cast<quint32>(body.size())) + body, 64, &got);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, QStringLiteral("\"/a.jpg\""));
}

TEST(HandOffFraming, RefusesWhatCannotBeAMessage) {
    const qsizetype cap = 1024;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const QByteArray idAndText = BigEndian(HandOffId) + "x";
    const Case cases[] = {
        {"length above the cap", BigEndian(cap + 1)},
        {"100 MB announced", BigEndian(100u << 20)},
        {"all bits set", BigEndian(0xFFFFFFFFu)},
        {"shorter than kind and id", BigEndian(7) + QByteArray(7, '\0')},
        {"unknown kind", BigEndian(9) + BigEndian(75) + idAndText},
        {"text that is not UTF-8", BigEndian(10) + BigEndian(HandOffKindText) +
                                       BigEndian(HandOffId) + QByteArray("\xC3\x28", 2)},
        {"ASCII garbage", QByteArray("GET / HTTP/1.1\r\n\r\n")},
    };
    for (const Case& c : cases) {
        HandOffFrameReader r(cap);
        EXPECT_EQ(Feed(r, c.bytes, 4096), HandOffFrameReader::State::Bad) << c.name;
        EXPECT_FALSE(r.problem().isEmpty()) << c.name;
        EXPECT_EQ(r.wanted(), 0) << c.name;
    }
    // Right at the cap is still a message.
    HandOffFrameReader r(cap);
    const QByteArray body =
        BigEndian(HandOffKindText) + BigEndian(HandOffId) + QByteArray(cap - 8, 'a');
    EXPECT_EQ(Feed(r, BigEndian(cap) + body, 4096), HandOffFrameReader::State::Complete);
}
