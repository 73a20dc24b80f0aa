#include "platform/linux/portal/PortalScreenshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace vimbra {

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

bool NotBefore(const statx_timestamp& t, timespec since) {
    return t.tv_sec > since.tv_sec || (t.tv_sec == since.tv_sec && t.tv_nsec >= since.tv_nsec);
}

// Whether `path` is the desktop's own file for this request: reached through no symbolic link
// (no folder on the way is one), a plain file of this user, made at or after `since`.
bool MadeForThisRequest(const QString& path, timespec since) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(absolute).canonicalFilePath() != absolute)
        return false;
    struct statx st {};
    if (statx(AT_FDCWD, QFile::encodeName(absolute).constData(), AT_SYMLINK_NOFOLLOW,
              STATX_TYPE | STATX_UID | STATX_BTIME | STATX_CTIME, &st) != 0)
        return false;
    if (!S_ISREG(st.stx_mode) || st.stx_uid != geteuid())
        return false;
    // Made since: its birth where the file system keeps it, else its last change of state (a
    // file older than the request changed since only by a hand that owns it).
    const statx_timestamp& made = (st.stx_mask & STATX_BTIME) != 0 ? st.stx_btime : st.stx_ctime;
    return NotBefore(made, since);
}

// The allocation limit of the toolkit's image readers (MB) raised for one read, and put back.
class ReaderAllocationLimit {
public:
    explicit ReaderAllocationLimit(int megabytes) : before_(QImageReader::allocationLimit()) {
        if (megabytes > before_)
            QImageReader::setAllocationLimit(megabytes);
    }
    ~ReaderAllocationLimit() { QImageReader::setAllocationLimit(before_); }
    ReaderAllocationLimit(const ReaderAllocationLimit&) = delete;
    ReaderAllocationLimit& operator=(const ReaderAllocationLimit&) = delete;

private:
    int before_;
};

} // namespace

PortalPicture ReadPortalPicture(const PortalAnswer& answer, timespec requestSent) {
    using Outcome = PortalAnswer::Outcome;
    switch (answer.outcome) {
    case Outcome::Success:
        break;
    case Outcome::Cancelled:
        return {Outcome::Cancelled, {}, {}};
    case Outcome::Refused:
        return {Outcome::Refused, {}, S("the desktop refused the screenshot")};
    case Outcome::NoPortal:
        return {Outcome::NoPortal,
                {},
                S("this desktop offers no screenshots to programs (install %1)")
                    .arg(S(kPortalPackages))};
    case Outcome::Failed:
        return {Outcome::Failed, {}, S("the desktop's screenshot failed: ") + answer.error};
    }
    const QString uri = answer.results.value(QStringLiteral("uri")).toString();
    const QUrl url(uri);
    if (!url.isValid() || !url.isLocalFile())
        return {Outcome::Failed,
                {},
                S("the desktop gave its screenshot as \"%1\", which is not a local file").arg(uri)};
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return {Outcome::Failed, {}, S("the desktop's screenshot %1 is not a file").arg(path)};
    // Decided before reading: reading changes nothing the rule looks at.
    const bool ours = MadeForThisRequest(path, requestSent);
    // The desktop wrote it for us alone: it goes whether it could be read or not.
    const auto removeOurs = [&] {
        if (ours)
            QFile::remove(path);
    };
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.width() > kMaxScreenshotSide || size.height() > kMaxScreenshotSide ||
        qint64(size.width()) * size.height() > kMaxScreenshotPixels) {
        removeOurs();
        return {Outcome::Failed,
                {},
                S("the desktop's screenshot %1 is too large (%2x%3 pixels; at most 100 megapixels)")
                    .arg(path)
                    .arg(size.width())
                    .arg(size.height())};
    }
    QImage image;
    {
        // The toolkit refuses pictures over 128 MB of pixels by default, far less than a wide
        // desktop of several monitors gives: the limit is the one above, at 4 bytes a pixel.
        const ReaderAllocationLimit limit(static_cast<int>(
            qMax<qint64>(qint64(size.width()) * size.height(), 1) * 4 / (1024 * 1024) + 64));
        image = reader.read();
    }
    removeOurs();
    if (image.isNull())
        return {
            Outcome::Failed,
            {},
            S("the desktop's screenshot %1 could not be read: %2").arg(path, reader.errorString())};
    return {Outcome::Success, std::move(image), {}};
}

PortalScreenshot::PortalScreenshot(QDBusConnection bus, QString service)
    : bus_(std::move(bus)), service_(std::move(service)) {}

PortalPicture PortalScreenshot::take(bool interactive) {
    PortalRequest request(bus_, service_);
    pending_ = &request;
    QVariantMap options;
    options.insert(QStringLiteral("modal"), true);
    options.insert(QStringLiteral("interactive"), interactive);
    // The coarse clock is the one file times are stamped from: a file made after this reads as
    // made at or after it.
    timespec sent{};
    clock_gettime(CLOCK_REALTIME_COARSE, &sent);
    const PortalAnswer answer = request.call(QStringLiteral("org.freedesktop.portal.Screenshot"),
                                             QStringLiteral("Screenshot"), {QString()}, options);
    pending_.clear();
    return ReadPortalPicture(answer, sent);
}

void PortalScreenshot::cancel() {
    if (pending_)
        pending_->cancel();
}

} // namespace vimbra
