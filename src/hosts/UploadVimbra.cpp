// The Vimbra host: the home page gives the form's target and two hidden values, the POST's
// answer links the picture's view page, and the view page holds the direct address.
#include "hosts/AnswerScraping.h"
#include "hosts/HostWindow.h"
#include "hosts/UploadHosts.h"
#include "hosts/UploadProgress.h"
#include "hosts/UploadSteps.h"
#include "hosts/WebAddress.h"
#include "platform/Dialogs.h"

namespace vimbra {

bool UploadToVimbra(HostUploadContext& ctx, const QString& path) {
    HostWindow& w = ctx.window;
    QString page;
    if (!detail::OpenConversation(ctx, ctx.hosts.vimbraDomain(), ctx.hosts.vimbraHome, page))
        return false;
    const std::optional<VimbraForm> scraped = ScrapeVimbraForm(page);
    if (!scraped)
        return detail::LoadError(ctx);
    const QString& action = scraped->action;
    const QString& uploadId = scraped->uploadId;
    const QString& upk = scraped->upk;

    MultipartForm form("-----------------------------7cf29e12c04");
    form.addField("UPLOAD_IDENTIFIER", uploadId.toUtf8());
    form.addField("upk", upk.toUtf8());
    form.addField("domain_lang", "en");
    form.addField("action", "upload");
    form.addField("MAX_FILE_SIZE", "500000000");
    form.addField("shareopt", "true");
    form.addFile("the_file", detail::FileNameOf(path), path);
    form.addField("description", {});
    form.addField("file_type", "image");
    form.addField("dimension", "1600");

    QString answer;
    if (!detail::PostForm(ctx, form, path, ctx.hosts.vimbraHome + QStringLiteral("/"), action,
                          answer))
        return false;

    // Refusals: no message, the upload cycle decides what the user sees. A link that does not
    // make a web address gives none either.
    const std::optional<QString> address = ScrapeVimbraAnswer(answer, ctx.hosts.vimbraView);
    if (!address)
        return false;
    if (!IsWebAddress(*address))
        return detail::NoAddress(ctx);
    w.setLastUploadUrl(*address);

    if (!w.directLinkChecked())
        return true;

    w.setStatusText(QStringLiteral("Direct Link..."));
    ctx.taskbar.SetTaskbarProgressState(1);
    QString view;
    if (!detail::GetPage(ctx, w.lastUploadUrl(), view))
        return false;
    // A direct address that is not a web address counts as missing.
    const std::optional<QString> direct = ScrapeVimbraDirect(view);
    if (direct && IsWebAddress(*direct))
        w.setLastUploadUrl(*direct);
    else
        ctx.dialogs.showMessage(QStringLiteral("Direct Link failed"));
    return true;
}

} // namespace vimbra
