// vimbra-send's command line and the hand-off text it builds.
#include "send/SendArgs.h"
#include "uplog/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace vimbra::send;

namespace {
// Feeds argument lists to ParseSendArgs and compares the mode with what goes along with it: files
// and keyword, or a single capture command, and the arguments for a program that has to be
// started. Each table runs through one loop, and a row's arguments joined with | label its
// failures. BuildHandOffText is checked separately, with files and keyword given directly.
QStringList L(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}
} // namespace

TEST(SendArgs, FilesThenAnOptionalKeyword) {
    struct Case {
        QStringList args;
        SendArgs::Mode mode;
        QStringList files;
        // Empty when neither a host nor a destination was chosen.
        const char* keyword;
        // The files with the keyword last, whatever the order on the command line; -- and --host
        // themselves are not passed on.
        QStringList programArgs;
    };
    using M = SendArgs::Mode;
    // A bare host word is the keyword only in last place and in lower case: in korvel a.jpg both
    // are files, and so is Korvel. Once --host is given, a trailing vimbra is a file too. Empty
    // arguments are dropped. A name that is no host becomes a destination with its special
    // characters percent-encoded, so My host gives destination=My%20host, a single word without
    // spaces or quotes.
    const Case cases[] = {
        {{}, M::Send, {}, "", {}},
        {L({"a.jpg", "b c.png", "korvel"}), M::Send, L({"a.jpg", "b c.png"}), "korvel",
         L({"a.jpg", "b c.png", "korvel"})},
        {L({"a.jpg", "vimbra"}), M::Send, L({"a.jpg"}), "vimbra", L({"a.jpg", "vimbra"})},
        {L({"a.jpg", "Korvel"}), M::Send, L({"a.jpg", "Korvel"}), "", L({"a.jpg", "Korvel"})},
        {L({"korvel", "a.jpg"}), M::Send, L({"korvel", "a.jpg"}), "", L({"korvel", "a.jpg"})},
        {L({"korvel"}), M::Send, {}, "korvel", L({"korvel"})},
        {L({"", "a.jpg", ""}), M::Send, L({"a.jpg"}), "", L({"a.jpg"})},
        {L({"--", "--help", "-x.jpg"}), M::Send, L({"--help", "-x.jpg"}), "",
         L({"--help", "-x.jpg"})},
        {L({"a.jpg", "--help"}), M::Help, {}, "", {}},
        {L({"--version"}), M::Version, {}, "", {}},
        // --host names a host or a destination; its keyword goes last to a started program.
        {L({"--host", "korvel", "a.jpg"}), M::Send, L({"a.jpg"}), "korvel", L({"a.jpg", "korvel"})},
        {L({"--host=My host", "a.jpg", "vimbra"}), M::Send, L({"a.jpg", "vimbra"}),
         "destination=My%20host", L({"a.jpg", "vimbra", "destination=My%20host"})},
        {L({"a.jpg", "--host", "\"q\"\n"}), M::Send, L({"a.jpg"}), "destination=%22q%22%0A",
         L({"a.jpg", "destination=%22q%22%0A"})},
        {L({"a.jpg", "--host"}), M::Usage, {}, "", {}},
        {L({"--host=", "a.jpg"}), M::Usage, {}, "", {}},
        {L({"--host", "x", "--area"}), M::Usage, {}, "", {}},
    };
    for (const Case& c : cases) {
        const SendArgs a = ParseSendArgs(c.args);
        const std::string name = c.args.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(a.mode, c.mode) << name;
        // The rows for help, version and bad usage leave their other columns empty as fillers, so
        // only the mode is compared.
        if (a.mode != SendArgs::Mode::Send)
            continue;
        EXPECT_EQ(a.files, c.files) << name;
        EXPECT_EQ(a.keyword, QString::fromUtf8(c.keyword)) << name;
        EXPECT_EQ(a.programArgs, c.programArgs) << name;
    }
    // The message has to name the option that was not understood.
    EXPECT_TRUE(ParseSendArgs(L({"--bogus"})).error.contains(QStringLiteral("--bogus")));
}

TEST(SendArgs, HandOffTextQuotesEachPathAndEndsWithTheKeyword) {
    // The quotes keep a path with a space in one piece, while the keyword stays bare and so can be
    // told from a file. Without a keyword no space is left at the end.
    EXPECT_EQ(BuildHandOffText(L({"/my pictures/a.jpg", "/b.png"}), QStringLiteral("korvel")),
              QStringLiteral("\"/my pictures/a.jpg\" \"/b.png\" korvel"));
    EXPECT_EQ(BuildHandOffText(L({"/b.png"}), {}), QStringLiteral("\"/b.png\""));
}

// A capture command goes alone: with files, a keyword or a second command it is bad usage.
TEST(SendArgs, ACaptureCommandGoesAlone) {
    using vimbra::CaptureCommand;
    struct Case {
        QStringList args;
        std::optional<CaptureCommand> command; // none: bad usage
    };
    // Repeating the same command is refused like mixing two, and a file after -- still counts as a
    // file. The words need two dashes and lower case.
    const Case cases[] = {
        {L({"--area"}), CaptureCommand::Area},
        {L({"--window"}), CaptureCommand::Window},
        {L({"--active"}), CaptureCommand::Active},
        {L({"--clipboard"}), CaptureCommand::Clipboard},
        {L({"--active", "--active"}), std::nullopt},
        {L({"--area", "--area"}), std::nullopt},
        {L({"--area", "a.png"}), std::nullopt},
        {L({"a.png", "--area"}), std::nullopt},
        {L({"--clipboard", "korvel"}), std::nullopt},
        {L({"--area", "--", "x.png"}), std::nullopt},
        {L({"--area", "--window"}), std::nullopt},
        {L({"--Area"}), std::nullopt},
        {L({"-area"}), std::nullopt},
    };
    for (const Case& c : cases) {
        const SendArgs a = ParseSendArgs(c.args);
        const std::string name = c.args.join(QLatin1Char('|')).toStdString();
        // Bad usage needs a message for the user as well as the mode.
        if (!c.command) {
            EXPECT_EQ(a.mode, SendArgs::Mode::Usage) << name;
            EXPECT_FALSE(a.error.isEmpty()) << name;
            continue;
        }
        EXPECT_EQ(a.mode, SendArgs::Mode::Send) << name;
        EXPECT_EQ(a.command, c.command) << name;
        // A program started for it gets no arguments: the command follows once it listens.
        EXPECT_TRUE(a.programArgs.isEmpty()) << name;
        EXPECT_TRUE(a.files.isEmpty()) << name;
    }
    // After "--" it is a file name.
    const SendArgs file = ParseSendArgs(L({"--", "--area"}));
    // The same word that is a command in the first row must leave the command empty here.
    EXPECT_FALSE(file.command);
    EXPECT_EQ(file.files, L({"--area"}));
    EXPECT_TRUE(SendUsageText().contains(QStringLiteral("--clipboard")));
}
