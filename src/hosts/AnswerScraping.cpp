#include "hosts/AnswerScraping.h"

#include "hosts/Scraping.h"

#include <algorithm>

namespace vimbra {

namespace {
const QString kDQ = QStringLiteral("\"");

const QString kForm = QStringLiteral("<form action=\"");
const QString kUploadId = QStringLiteral("<input type=\"hidden\" name=\"upload_identifier\"");
const QString kUpk = QStringLiteral("<input type=\"hidden\" name=\"upk\"");
const QString kFailed = QStringLiteral("<strong>Upload Failed.");
const QString kView = QStringLiteral("to view your image");
const QString kLink = QStringLiteral("<strong><a href=\"");
const QString kDirect = QStringLiteral("id=\"direct-url\" value=\"");

const QString kOk = QStringLiteral("Upload Successful");
const QString kHref = QStringLiteral("href=\"");
const QString kList = QStringLiteral("<div class=\"listbox\">");
const QString kScheme = QStringLiteral("http://");

// Deletes from the start of text through `after` characters past the end of a marker found at
// index p (0-based).
void DeletePast(QString& text, qsizetype p, qsizetype markerLength, qsizetype after) {
    text.remove(0, std::min(text.size(), p + markerLength + after));
}
} // namespace

std::optional<VimbraForm> ScrapeVimbraForm(QString page) {
    // A page without the form, its target or the two hidden inputs cannot be used, rather than
    // scraping values from the wrong place.
    if (!CutThrough(page, kForm))
        return std::nullopt;
    bool found = false;
    VimbraForm form;
    form.action = TakeUpTo(page, kDQ, &found);
    if (!found || form.action.isEmpty())
        return std::nullopt;

    qsizetype p = AsciiLower(page).indexOf(kUploadId);
    if (p < 0)
        return std::nullopt;
    DeletePast(page, p, kUploadId.size(), 17);
    form.uploadId = TakeUpTo(page, kDQ);

    p = page.indexOf(kUpk);
    if (p < 0)
        return std::nullopt;
    DeletePast(page, p, kUpk.size(), 8);
    form.upk = TakeUpTo(page, kDQ);
    return form;
}

std::optional<QString> ScrapeVimbraAnswer(QString answer, const QString& viewPrefix) {
    if (answer.contains(kFailed) || !answer.contains(kView) || !answer.contains(kLink))
        return std::nullopt;
    // The accepted answer must link a view page: identifier, "&", a further parameter, the
    // closing quote. Anything else is a refusal, never an address.
    if (!CutThrough(answer, kLink + viewPrefix))
        return std::nullopt;
    bool found = false;
    const QString link = TakeUpTo(answer, kDQ, &found);
    if (!found || !link.contains(QLatin1Char('&')))
        return std::nullopt;
    return viewPrefix + link;
}

std::optional<QString> ScrapeVimbraDirect(QString view) {
    if (!CutThrough(view, kDirect))
        return std::nullopt;
    bool found = false;
    const QString direct = TakeUpTo(view, kDQ, &found);
    if (!found)
        return std::nullopt;
    return direct;
}

KorvelAnswer ScrapeKorvelAnswer(QString answer, bool wantDirect) {
    KorvelAnswer result;
    const qsizetype p = Pos(kOk, answer);
    if (p == 0)
        return result;
    result.accepted = true;
    answer.remove(0, p);
    bool found = false;
    QString page;
    if (CutThrough(answer, kHref))
        page = TakeUpTo(answer, kDQ, &found);
    if (!found)
        return result;
    result.page = page;
    if (wantDirect) {
        const qsizetype q = Pos(kList, answer);
        if (q > 0) {
            answer.remove(0, q);
            const qsizetype s = answer.indexOf(kScheme);
            found = false;
            QString direct;
            if (s >= 0)
                direct = TakeUpTo(answer.mid(s), kDQ, &found);
            if (found)
                result.direct = direct;
        }
    }
    return result;
}

VersionAnswer ParseVersionAnswer(const QByteArray& received) {
    VersionAnswer result;
    const QStringList lines = TextLines(ResponseText(received));
    if (lines.size() != 2)
        return result;
    bool ok = false;
    result.newest = lines.at(1).toLongLong(&ok, 10);
    if (!ok) {
        result.kind = VersionAnswer::Kind::NotANumber;
        result.numberText = lines.at(1);
        result.newest = 0;
        return result;
    }
    result.kind = VersionAnswer::Kind::Version;
    return result;
}

} // namespace vimbra
