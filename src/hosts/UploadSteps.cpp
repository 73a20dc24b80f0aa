#include "hosts/UploadSteps.h"

#include "hosts/HostWindow.h"
#include "hosts/Scraping.h"
#include "hosts/SizeText.h"
#include "hosts/UploadProgress.h"
#include "net/HttpCli.h"
#include "platform/Dialogs.h"

#include <QFileInfo>

namespace vimbra::detail {

bool LoadError(HostUploadContext& ctx) {
    ctx.dialogs.showMessage(QStringLiteral("Load Error"));
    return false;
}

bool SendError(HostUploadContext& ctx) {
    ctx.taskbar.SetTaskbarProgress(100, 100);
    ctx.taskbar.SetTaskbarProgressState(4);
    ctx.dialogs.showMessage(QStringLiteral("Send Error"));
    return false;
}

bool NoAddress(HostUploadContext& ctx) {
    ctx.taskbar.SetTaskbarProgress(100, 100);
    ctx.taskbar.SetTaskbarProgressState(4);
    ctx.dialogs.showMessage(QStringLiteral("No address received"));
    return false;
}

bool GetPage(HostUploadContext& ctx, const QString& url, QString& text) {
    QByteArray received;
    ctx.HttpCli1.setURL(url.toUtf8());
    if (!ctx.HttpCli1.Get(received))
        return LoadError(ctx);
    text = ResponseText(received);
    return true;
}

bool OpenConversation(HostUploadContext& ctx, const QString& domain, const QString& homeUrl,
                      QString& page) {
    ctx.window.setCookieText({});
    if (ctx.HttpCli1.Reference() != (homeUrl + QStringLiteral("/")).toUtf8()) {
        ctx.HttpCli1.setReference({});
        ctx.HttpCli1.setCookie({});
    }
    ctx.window.setStatusText(QStringLiteral("Contacting ") + domain + QStringLiteral("..."));
    return GetPage(ctx, homeUrl, page);
}

QByteArray FileNameOf(const QString& path) {
    return QFileInfo(path).fileName().toUtf8();
}

bool PostForm(HostUploadContext& ctx, MultipartForm& form, const QString& path,
              const QString& referer, const QString& url, QString& answer) {
    ctx.window.setStatusText(QStringLiteral("Sending picture... ") +
                             SizeText(form.fileSize(), ctx.decimalSeparator) +
                             QStringLiteral(" - ") + QFileInfo(path).fileName());
    ctx.HttpCli1.setCookie(ctx.window.cookieText());
    std::unique_ptr<SegmentedBody> body = form.finish();
    ctx.window.setProgressMaximum(static_cast<std::int64_t>(body->size()));
    ctx.window.setProgressPosition(0);
    if (ctx.taskbar.available())
        ctx.taskbar.ClearTaskbarProgress();

    ctx.HttpCli1.setReference(referer.toUtf8());
    ctx.HttpCli1.setURL(url.toUtf8());
    ctx.HttpCli1.setContentTypePost(form.contentType());
    QByteArray received;
    if (!ctx.HttpCli1.Post(*body, received)) {
        if (ctx.HttpCli1.bodyReadFailed())
            throw FileError(QStringLiteral("Cannot read file \"%1\"").arg(path));
        return SendError(ctx);
    }
    answer = ResponseText(received);
    return true;
}

} // namespace vimbra::detail
