// Feeds arbitrary pages to the scrapers of both hosts (the first byte picks the page and, for
// the Korvel host, whether the direct address is wanted). Nothing may crash, and whatever a
// scraper takes is a piece of the page that stops before a double quote.
#include "hosts/AnswerScraping.h"
#include "hosts/Scraping.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool holds) {
    if (!holds)
        std::abort();
}

// A value taken up to a double quote: no quote in it, and found in the page.
void CheckTaken(const QString& value, const QString& page) {
    Check(!value.contains(u'"'));
    Check(page.contains(value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vimbra;
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1,
                           static_cast<qsizetype>(size - 1));
    const QString page = ResponseText(bytes);
    const QString viewPrefix = QStringLiteral("http://v.example/view.php?pic=");
    switch (data[0] % 5) {
    case 0:
        if (const auto form = ScrapeVimbraForm(page)) {
            Check(!form->action.isEmpty());
            CheckTaken(form->action, page);
            CheckTaken(form->uploadId, page);
            CheckTaken(form->upk, page);
        }
        break;
    case 1:
        if (const auto address = ScrapeVimbraAnswer(page, viewPrefix)) {
            Check(address->startsWith(viewPrefix));
            const QString link = address->mid(viewPrefix.size());
            Check(link.contains(u'&'));
            CheckTaken(link, page);
            Check(!page.contains(QStringLiteral("<strong>Upload Failed.")));
        }
        break;
    case 2:
        if (const auto direct = ScrapeVimbraDirect(page))
            CheckTaken(*direct, page);
        break;
    default: {
        const bool wantDirect = data[0] % 5 == 4;
        const KorvelAnswer answer = ScrapeKorvelAnswer(page, wantDirect);
        Check(answer.accepted == page.contains(QStringLiteral("Upload Successful")));
        Check(answer.accepted || (!answer.page && !answer.direct));
        if (answer.page)
            CheckTaken(*answer.page, page);
        Check(!answer.direct || (wantDirect && answer.page));
        if (answer.direct) {
            Check(answer.direct->startsWith(QStringLiteral("http://")));
            CheckTaken(*answer.direct, page);
        }
        break;
    }
    }
    return 0;
}
