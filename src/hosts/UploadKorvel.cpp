// The Korvel host: the home page only sets cookies; the POST's answer holds both the page
// address and the direct address.
#include "hosts/AnswerScraping.h"
#include "hosts/HostWindow.h"
#include "hosts/UploadHosts.h"
#include "hosts/UploadProgress.h"
#include "hosts/UploadSteps.h"
#include "hosts/WebAddress.h"
#include "platform/Dialogs.h"

namespace vimbra {

bool UploadToKorvel(HostUploadContext& ctx, const QString& path) {
    HostWindow& w = ctx.window;
    QString home;
    if (!detail::OpenConversation(ctx, ctx.hosts.korvelDomain(), ctx.hosts.korvelHome, home))
        return false;

    const QString referer = ctx.hosts.korvelHome + QStringLiteral("/");
    MultipartForm form("---------------------------147712359214935");
    form.addField("uploadtype", "on");
    form.addFile("fileupload", detail::FileNameOf(path) + "_vimbrauploader", path);
    form.addField("url", {});
    form.addField("email", {});
    form.addField("MAX_FILE_SIZE", "13145728");
    form.addField("refer", referer.toUtf8());
    form.addField("brand", {});
    form.addField("optimage", "resample");
    form.addField("optsize", "resample", " ");
    form.addField("rembar", "0");

    QString answer;
    if (!detail::PostForm(ctx, form, path, referer, ctx.hosts.korvelUpload, answer))
        return false;

    // An accepted answer without a link after it is a refusal, never an address; a link that is
    // not a web address gives none either. A direct address that is not one counts as missing.
    const KorvelAnswer scraped = ScrapeKorvelAnswer(answer, w.directLinkChecked());
    if (!scraped.accepted || !scraped.page)
        return detail::SendError(ctx);
    if (!IsWebAddress(*scraped.page))
        return detail::NoAddress(ctx);
    w.setLastUploadUrl(*scraped.page);

    if (w.directLinkChecked()) {
        if (scraped.direct && IsWebAddress(*scraped.direct))
            w.setLastUploadUrl(*scraped.direct);
        else
            ctx.dialogs.showMessage(QStringLiteral("Direct Link failed"));
    }
    return true;
}

} // namespace vimbra
