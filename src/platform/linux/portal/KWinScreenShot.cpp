#include "platform/linux/portal/KWinScreenShot.h"

#include "platform/UniqueFd.h"
#include "platform/linux/portal/PortalRequest.h"
#include "platform/linux/portal/PortalScreenshot.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace vimbra {

namespace {

constexpr char kNotGranted[] = "org.kde.KWin.ScreenShot2.Error.NoAuthorized";

// The options every capture asks for: device pixels, no pointer.
QVariantMap BaseOptions() {
    return {{QStringLiteral("include-cursor"), false}, {QStringLiteral("native-resolution"), true}};
}

} // namespace

QImage RawScreenShotImage(const QVariantMap& results, const QByteArray& pixels) {
    if (results.value(QStringLiteral("type")).toString() != QLatin1String("raw"))
        return {};
    const qint64 width = results.value(QStringLiteral("width")).toLongLong();
    const qint64 height = results.value(QStringLiteral("height")).toLongLong();
    const qint64 stride = results.value(QStringLiteral("stride")).toLongLong();
    const int format = results.value(QStringLiteral("format")).toInt();
    if (width < 1 || height < 1 || width > kMaxScreenshotSide || height > kMaxScreenshotSide ||
        width * height > kMaxScreenshotPixels)
        return {};
    // Only the 32-bit formats KWin writes.
    const auto qformat = static_cast<QImage::Format>(format);
    if (qformat != QImage::Format_RGB32 && qformat != QImage::Format_ARGB32 &&
        qformat != QImage::Format_ARGB32_Premultiplied && qformat != QImage::Format_RGBX8888 &&
        qformat != QImage::Format_RGBA8888 && qformat != QImage::Format_RGBA8888_Premultiplied)
        return {};
    if (stride < width * 4 || pixels.size() < stride * height)
        return {};
    QImage image(static_cast<int>(width), static_cast<int>(height), qformat);
    if (image.isNull())
        return {};
    const auto* source = reinterpret_cast<const uchar*>(pixels.constData());
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(source + y * stride, width * 4, image.scanLine(y));
    return image.convertToFormat(QImage::Format_ARGB32);
}

KWinScreenShot::KWinScreenShot(QDBusConnection bus, QString service)
    : bus_(std::move(bus)), service_(std::move(service)) {}

bool KWinScreenShot::worthAsking() {
    if (worth_ < 0) {
        const QDBusConnectionInterface* names = bus_.isConnected() ? bus_.interface() : nullptr;
        worth_ = names != nullptr && names->isServiceRegistered(service_).value() ? 1 : 0;
    }
    return worth_ == 1;
}

QImage WithoutShadow(const QImage& picture, QSize frame) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    int left = argb.width(), top = argb.height(), right = -1, bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(row[x]) != 255)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return picture;
    // The frame's corners may be rounded (not opaque), its edges are not: the opaque pixels
    // start at the frame's top left. Their box is the frame where KWin does not say its size.
    const QRect opaque(QPoint(left, top), QPoint(right, bottom));
    const QRect frameRect = frame.isValid() ? QRect(opaque.topLeft(), frame) : opaque;
    return picture.copy(frameRect.intersected(picture.rect()));
}

KWinShot KWinScreenShot::captureActiveWindow() {
    QVariantMap options = BaseOptions();
    options.insert(QStringLiteral("include-decoration"), true);
    QVariantMap results;
    KWinShot shot = capture(QStringLiteral("CaptureActiveWindow"), options, &results);
    if (shot.outcome != KWinShot::Outcome::Taken)
        return shot;
    const QVariantMap info = windowInfo(results.value(QStringLiteral("windowId")).toString());
    shot.caption = info.value(QStringLiteral("caption")).toString();
    // The frame's size in the picture's pixels: KWin's geometry is in the desktop's points.
    const double scale = results.value(QStringLiteral("scale"), 1.0).toDouble();
    const QSize frame(qRound(info.value(QStringLiteral("width")).toDouble() * scale),
                      qRound(info.value(QStringLiteral("height")).toDouble() * scale));
    shot.image = WithoutShadow(shot.image, frame.isEmpty() ? QSize() : frame);
    return shot;
}

KWinShot KWinScreenShot::captureWorkspace() {
    QVariantMap results;
    return capture(QStringLiteral("CaptureWorkspace"), BaseOptions(), &results);
}

QVariantMap KWinScreenShot::windowInfo(const QString& windowId) const {
    if (windowId.isEmpty())
        return {};
    QDBusMessage ask = QDBusMessage::createMethodCall(service_, QStringLiteral("/KWin"),
                                                      QStringLiteral("org.kde.KWin"),
                                                      QStringLiteral("getWindowInfo"));
    ask << windowId;
    QDBusPendingCallWatcher answer(bus_.asyncCall(ask, kTimeoutMs));
    if (!answer.isFinished()) {
        QEventLoop loop;
        QObject::connect(&answer, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const QDBusMessage reply = answer.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QVariant info = reply.arguments().constFirst();
    return info.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(info.value<QDBusArgument>())
                                            : info.toMap();
}

KWinShot KWinScreenShot::capture(const QString& method, const QVariantMap& options,
                                 QVariantMap* results) {
    KWinShot shot;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        shot.error = QStringLiteral("no pipe for the screenshot: %1").arg(qt_error_string(errno));
        return shot;
    }
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    // Only our end waits for nothing: KWin writes its end as it is.
    ::fcntl(readEnd.get(), F_SETFL, ::fcntl(readEnd.get(), F_GETFL) | O_NONBLOCK);
    QDBusMessage call = QDBusMessage::createMethodCall(service_, QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kInterface), method);
    call << options << QVariant::fromValue(QDBusUnixFileDescriptor(writeEnd.get()));
    QDBusPendingCallWatcher answer(bus_.asyncCall(call, kTimeoutMs));
    // The sent message keeps a copy of the write end in this process for as long as the call
    // lives, so the end of the pixels is never seen as the pipe's end: it is when as many bytes
    // have come as the answer describes.
    call = QDBusMessage();
    writeEnd.reset();

    // The pixels are read as they come, while the answer is awaited: KWin may write before it
    // answers, and a full pipe would stall it.
    QByteArray pixels;
    bool ended = false; // the pipe's end, an error, or more than any picture we take
    // The size the answer describes, read from it once (only asked for once it has come).
    std::optional<qint64> expectedBytes;
    const auto expected = [&answer, &expectedBytes]() -> qint64 {
        if (!expectedBytes) {
            const QVariantMap described = QDBusPendingReply<QVariantMap>(answer).value();
            expectedBytes = described.value(QStringLiteral("stride")).toLongLong() *
                            described.value(QStringLiteral("height")).toLongLong();
        }
        return *expectedBytes;
    };
    const auto complete = [&] {
        return answer.isFinished() && (answer.isError() || ended || pixels.size() >= expected());
    };
    QEventLoop loop;
    QSocketNotifier readable(readEnd.get(), QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
            if (n > 0) {
                pixels.append(buffer, n);
                if (pixels.size() <= 4 * kMaxScreenshotPixels)
                    continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                break;
            }
            ended = true;
            readable.setEnabled(false);
            break;
        }
        if (complete())
            loop.quit();
    });
    QObject::connect(&answer, &QDBusPendingCallWatcher::finished, &loop, [&] {
        if (complete())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(kTimeoutMs);
    if (!complete())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!answer.isFinished()) {
        shot.error = QStringLiteral("KWin did not answer in time");
        return shot;
    }
    const QDBusPendingReply<QVariantMap> reply = answer;
    if (reply.isError()) {
        const QString name = reply.error().name();
        shot.error = reply.error().message();
        if (name == QLatin1String(kNotGranted)) {
            shot.outcome = KWinShot::Outcome::NotGranted;
            worth_ = 0;
        } else if (PortalErrorOutcome(name) == PortalAnswer::Outcome::NoPortal) {
            shot.outcome = KWinShot::Outcome::Missing;
            worth_ = 0;
        }
        return shot;
    }
    *results = reply.value();
    shot.image = RawScreenShotImage(*results, pixels);
    if (shot.image.isNull()) {
        shot.error = QStringLiteral("KWin's picture could not be read");
        return shot;
    }
    shot.outcome = KWinShot::Outcome::Taken;
    return shot;
}

} // namespace vimbra
