#pragma once
// What each host's pages and the version endpoint's answer say, read by their fixed markers:
// pure functions of the text, used by the host routines and the version check.
#include <QByteArray>
#include <QString>
#include <optional>

namespace vimbra {

// The Vimbra host's upload page: the form's target and the two hidden values.
struct VimbraForm {
    QString action;
    QString uploadId;
    QString upk;
};
// Nothing when the page lacks the form, its target or either hidden input.
std::optional<VimbraForm> ScrapeVimbraForm(QString page);

// The Vimbra host's answer to the form: the view page's address (`viewPrefix` and the link's
// parameters). Nothing when the answer is a refusal or links no view page as it should.
std::optional<QString> ScrapeVimbraAnswer(QString answer, const QString& viewPrefix);

// The direct address on the Vimbra host's view page; nothing when it is missing.
std::optional<QString> ScrapeVimbraDirect(QString view);

// The Korvel host's answer to the form.
struct KorvelAnswer {
    bool accepted = false;         // it says "Upload Successful"
    std::optional<QString> page;   // the first link after that (the picture's page)
    std::optional<QString> direct; // with `wantDirect`: the first http:// address in its list
};
KorvelAnswer ScrapeKorvelAnswer(QString answer, bool wantDirect);

// The version endpoint's answer: two lines, the second the newest version number.
struct VersionAnswer {
    enum class Kind { Malformed, NotANumber, Version };
    Kind kind = Kind::Malformed;
    QString numberText; // NotANumber: the second line as it came
    long long newest = 0;
};
VersionAnswer ParseVersionAnswer(const QByteArray& received);

} // namespace vimbra
