#include "platform/linux/portal/PortalScreenshot.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <utility>

namespace vimbra {

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

PortalPicture ReadPortalPicture(const PortalAnswer& answer) {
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
    QImageReader reader(path);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    // The desktop wrote the file for us alone: it goes whether it could be read or not.
    QFile::remove(path);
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
    const PortalAnswer answer = request.call(QStringLiteral("org.freedesktop.portal.Screenshot"),
                                             QStringLiteral("Screenshot"), {QString()}, options);
    pending_.clear();
    return ReadPortalPicture(answer);
}

void PortalScreenshot::cancel() {
    if (pending_)
        pending_->cancel();
}

} // namespace vimbra
