// The Korvel host: the home page only sets cookies; the POST's answer holds both the page
// address and the direct address.
#include "hosts/HostWindow.h"
#include "hosts/Scraping.h"
#include "hosts/UploadHosts.h"
#include "hosts/UploadProgress.h"
#include "hosts/UploadSteps.h"
#include "hosts/WebAddress.h"
#include "platform/Dialogs.h"

namespace vimbra {

using detail::kDQ;

namespace {
const QString kOk = QStringLiteral("Upload Successful");
const QString kHref = QStringLiteral("href=\"");
const QString kList = QStringLiteral("<div class=\"listbox\">");
const QString kScheme = QStringLiteral("http://");
} // namespace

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

    const qsizetype p = Pos(kOk, answer);
    if (p == 0)
        return detail::SendError(ctx);
    answer.remove(0, p);
    // An accepted answer without a link after it is a refusal, never an address; a link that is
    // not a web address gives none either. A direct address that is not one counts as missing.
    bool found = false;
    QString page;
    if (CutThrough(answer, kHref))
        page = TakeUpTo(answer, kDQ, &found);
    if (!found)
        return detail::SendError(ctx);
    if (!IsWebAddress(page))
        return detail::NoAddress(ctx);
    w.setLastUploadUrl(page);

    if (w.directLinkChecked()) {
        QString direct;
        found = false;
        const qsizetype q = Pos(kList, answer);
        if (q > 0) {
            answer.remove(0, q);
            const qsizetype s = answer.indexOf(kScheme);
            if (s >= 0)
                direct = TakeUpTo(answer.mid(s), kDQ, &found);
        }
        if (found && IsWebAddress(direct))
            w.setLastUploadUrl(direct);
        else
            ctx.dialogs.showMessage(QStringLiteral("Direct Link failed"));
    }
    return true;
}

} // namespace vimbra
