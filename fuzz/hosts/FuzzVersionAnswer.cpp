// Feeds arbitrary answers to the version answer's reader: nothing may crash, a version is only
// read from an answer of exactly two lines, and a number that is not one is reported as it came.
#include "hosts/AnswerScraping.h"
#include "hosts/Scraping.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vimbra;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const VersionAnswer answer = ParseVersionAnswer(bytes);
    const QStringList lines = TextLines(ResponseText(bytes));
    if ((answer.kind == VersionAnswer::Kind::Malformed) != (lines.size() != 2))
        std::abort();
    if (answer.kind == VersionAnswer::Kind::NotANumber && answer.numberText != lines.at(1))
        std::abort();
    if (answer.kind == VersionAnswer::Kind::Version && lines.at(1).toLongLong() != answer.newest)
        std::abort();
    return 0;
}
