// The Vimbra host: the home page gives the form's target and two hidden values, the POST's
// answer links the picture's view page, and the view page holds the direct address.
#include "hosts/HostWindow.h"
#include "hosts/Scraping.h"
#include "hosts/UploadHosts.h"
#include "hosts/UploadProgress.h"
#include "hosts/UploadSteps.h"
#include "hosts/WebAddress.h"
#include "platform/Dialogs.h"

#include <algorithm>

namespace vimbra {

using detail::kDQ;

namespace {
const QString kForm = QStringLiteral("<form action=\"");
const QString kUploadId = QStringLiteral("<input type=\"hidden\" name=\"upload_identifier\"");
const QString kUpk = QStringLiteral("<input type=\"hidden\" name=\"upk\"");
const QString kFailed = QStringLiteral("<strong>Upload Failed.");
const QString kView = QStringLiteral("to view your image");
const QString kLink = QStringLiteral("<strong><a href=\"");
const QString kDirect = QStringLiteral("id=\"direct-url\" value=\"");

// Deletes from the start of text through `after` characters past the end of a marker found at
// index p (0-based).
void DeletePast(QString& text, qsizetype p, qsizetype markerLength, qsizetype after) {
    text.remove(0, std::min(text.size(), p + markerLength + after));
}
} // namespace

bool UploadToVimbra(HostUploadContext& ctx, const QString& path) {
    HostWindow& w = ctx.window;
    QString page;
    if (!detail::OpenConversation(ctx, ctx.hosts.vimbraDomain(), ctx.hosts.vimbraHome, page))
        return false;
    // A page without the form, its target or the two hidden inputs cannot be used: treated as
    // a failed load rather than scraping values from the wrong place.
    if (!CutThrough(page, kForm))
        return detail::LoadError(ctx);
    bool found = false;
    const QString action = TakeUpTo(page, kDQ, &found);
    if (!found || action.isEmpty())
        return detail::LoadError(ctx);

    qsizetype p = AsciiLower(page).indexOf(kUploadId);
    if (p < 0)
        return detail::LoadError(ctx);
    DeletePast(page, p, kUploadId.size(), 17);
    const QString uploadId = TakeUpTo(page, kDQ);

    p = page.indexOf(kUpk);
    if (p < 0)
        return detail::LoadError(ctx);
    DeletePast(page, p, kUpk.size(), 8);
    const QString upk = TakeUpTo(page, kDQ);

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

    // Refusals: no message, the upload cycle decides what the user sees.
    if (answer.contains(kFailed) || !answer.contains(kView) || !answer.contains(kLink))
        return false;
    // The accepted answer must link a view page: identifier, "&", a further parameter, the
    // closing quote. Anything else is a refusal, never an address; a link that does not make a
    // web address gives none either. A direct address that is not one counts as missing.
    if (!CutThrough(answer, kLink + ctx.hosts.vimbraView))
        return false;
    const QString link = TakeUpTo(answer, kDQ, &found);
    if (!found || !link.contains(QLatin1Char('&')))
        return false;
    if (!IsWebAddress(ctx.hosts.vimbraView + link))
        return detail::NoAddress(ctx);
    w.setLastUploadUrl(ctx.hosts.vimbraView + link);

    if (!w.directLinkChecked())
        return true;

    w.setStatusText(QStringLiteral("Direct Link..."));
    ctx.taskbar.SetTaskbarProgressState(1);
    QString view;
    if (!detail::GetPage(ctx, w.lastUploadUrl(), view))
        return false;
    QString direct;
    if (CutThrough(view, kDirect))
        direct = TakeUpTo(view, kDQ, &found);
    if (found && IsWebAddress(direct))
        w.setLastUploadUrl(direct);
    else
        ctx.dialogs.showMessage(QStringLiteral("Direct Link failed"));
    return true;
}

} // namespace vimbra
