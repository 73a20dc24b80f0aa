// The command line at the first tick and the hand-off text, against a made-up file system.
#include "app/handoff/HandOffRules.h"
#include "RecordingTarget.h"
#include "platform/HostKeyword.h"
#include "uplog/QStringPrinter.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace vimbra;

namespace {
const QSet<QString> kFiles{QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b.png"),
                           QStringLiteral("/my pictures/c d.jpg"), QStringLiteral("korvel2")};
bool Exists(const QString& path) {
    return kFiles.contains(path);
}
QStringList L(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}
} // namespace

TEST(HandOffCommandLine, QueuesExistingFilesThenAppliesTheLastKeyword) {
    struct Case {
        const char* name;
        QStringList args;
        QStringList events;
    };
    const Case cases[] = {
        {"two quoted paths and korvel", L({"\"/p/a.jpg\"", "\"/p/b.png\"", "korvel"}),
         L({"add /p/a.jpg", "add /p/b.png", "host 1", "arm"})},
        {"one path, no keyword", L({"/p/a.jpg"}), L({"add /p/a.jpg", "arm"})},
        {"capital Korvel changes nothing", L({"/p/a.jpg", "Korvel"}), L({"add /p/a.jpg", "arm"})},
        {"vimbra", L({"/p/b.png", "vimbra"}), L({"add /p/b.png", "host 0", "arm"})},
        {"empty arguments are skipped", L({"", "/p/a.jpg", "\"\"", "\"", "/p/b.png"}),
         L({"add /p/a.jpg", "add /p/b.png", "arm"})},
        {"a path with blanks", L({"/my pictures/c d.jpg"}), L({"add /my pictures/c d.jpg", "arm"})},
        {"missing files are skipped", L({"/p/none.jpg", "/p/a.jpg"}), L({"add /p/a.jpg", "arm"})},
        {"one quote off each end only", L({"\"\"/p/a.jpg\"\""}), L({"arm"})},
        {"keyword only as the last argument", L({"korvel", "/p/a.jpg"}),
         L({"add /p/a.jpg", "arm"})},
        // The keyword is compared as the argument came: a quoted one is no keyword.
        {"quoted keyword", L({"/p/a.jpg", "\"vimbra\""}), L({"add /p/a.jpg", "arm"})},
        {"only a keyword still arms the timer", L({"korvel"}), L({"host 1", "arm"})},
    };
    for (const Case& c : cases) {
        RecordingTarget t;
        EXPECT_TRUE(HandOffCommandLine(c.args, Exists, t)) << c.name;
        EXPECT_EQ(t.events, c.events) << c.name;
    }
}

// A destination's keyword chooses it before the files are queued; an unknown one queues
// nothing. Destination descriptions are offered, never queued.
TEST(HandOffRules, DestinationKeywordsAndDescriptions) {
    const QSet<QString> files{QStringLiteral("/p/a.jpg"), QStringLiteral("/p/new.SXCU")};
    const FileExistsTest exists = [&](const QString& path) { return files.contains(path); };
    struct Case {
        const char* name;
        QString text;
        QStringList events;
    };
    const Case cases[] = {
        {"known destination", QStringLiteral("\"/p/a.jpg\" destination=My%20host"),
         L({"destination My host", "add /p/a.jpg", "arm"})},
        {"unknown destination", QStringLiteral("\"/p/a.jpg\" destination=Other"),
         L({"destination Other", "arm"})},
        {"a description is offered", QStringLiteral("\"/p/new.SXCU\" \"/p/a.jpg\""),
         L({"offer /p/new.SXCU", "add /p/a.jpg", "arm"})},
        {"a keyword with a raw blank is none", QStringLiteral("\"/p/a.jpg\" destination=My host"),
         L({"add /p/a.jpg", "arm"})},
        {"an empty name is none", QStringLiteral("\"/p/a.jpg\" destination="),
         L({"add /p/a.jpg", "arm"})},
    };
    for (const Case& c : cases) {
        RecordingTarget message;
        message.destinations = {QStringLiteral("My host")};
        EXPECT_EQ(HandOffMessage(HandOffId, c.text, exists, message), 1) << c.name;
        EXPECT_EQ(message.events, c.events) << c.name;
    }
    // The same on the command line of a started program.
    RecordingTarget line;
    line.destinations = {QStringLiteral("My host")};
    HandOffCommandLine(L({"/p/a.jpg", "destination=My%20host"}), exists, line);
    EXPECT_EQ(line.events, L({"destination My host", "add /p/a.jpg", "arm"}));
    RecordingTarget unknown;
    HandOffCommandLine(L({"/p/a.jpg", "/p/new.SXCU", "destination=x"}), exists, unknown);
    EXPECT_EQ(unknown.events, L({"destination x", "arm"}));
}

TEST(HostKeyword, NamesComeBackFromTheirKeywords) {
    for (const char* name :
         {"vimbra", "korvel", "My host", "a\"b", "%41", "Ünïcode (2)", "line\nbreak", "Vimbra"}) {
        const QString n = QString::fromUtf8(name);
        const QString keyword = HostKeywordFor(n);
        EXPECT_FALSE(keyword.contains(u' ') || keyword.contains(u'"') || keyword.contains(u'\n'))
            << name;
        const std::optional<HostKeyword> back = ParseHostKeyword(keyword);
        ASSERT_TRUE(back) << name;
        if (n == QLatin1String("vimbra") || n == QLatin1String("korvel"))
            EXPECT_EQ(back->host, n == QLatin1String("vimbra") ? 0 : 1);
        else
            EXPECT_EQ(back->destination, n) << name;
    }
    EXPECT_FALSE(ParseHostKeyword(QStringLiteral("Korvel")));
    EXPECT_FALSE(ParseHostKeyword(QStringLiteral("destination")));
}

TEST(HandOffCommandLine, WithoutArgumentsNothingHappens) {
    RecordingTarget t;
    EXPECT_FALSE(HandOffCommandLine({}, Exists, t));
    EXPECT_TRUE(t.events.isEmpty());
}

TEST(HandOffMessage, WalksTheQuotesOfTheText) {
    struct Case {
        const char* name;
        const char* text;
        QStringList events;
    };
    const Case cases[] = {
        {"two quoted paths and korvel", R"("/p/a.jpg" "/p/b.png" korvel)",
         L({"add /p/a.jpg", "add /p/b.png", "host 1", "arm"})},
        {"two quoted paths and vimbra", R"("/p/a.jpg" "/p/b.png" vimbra)",
         L({"add /p/a.jpg", "add /p/b.png", "host 0", "arm"})},
        {"capital Korvel changes nothing", R"("/p/a.jpg" Korvel)", L({"add /p/a.jpg", "arm"})},
        {"an unquoted path queues nothing", "/p/a.jpg", L({"arm"})},
        {"a path with blanks", R"("/my pictures/c d.jpg")", L({"add /my pictures/c d.jpg", "arm"})},
        {"a missing closing quote", R"("/p/a.jpg" "/p/b.png)", L({"add /p/a.jpg", "arm"})},
        {"a missing closing quote before the keyword", R"("/p/a.jpg korvel)", L({"arm"})},
        {"missing files are skipped", R"("/p/none.jpg" "/p/b.png")", L({"add /p/b.png", "arm"})},
        {"empty text", "", L({"arm"})},
        {"empty quotes", R"("" korvel)", L({"host 1", "arm"})},
        {"keyword alone", "korvel", L({"host 1", "arm"})},
        // Text between a closing and the next opening quote is a candidate too.
        {"text between quoted paths", R"("/p/a.jpg"korvel2"/p/b.png")",
         L({"add /p/a.jpg", "add korvel2", "add /p/b.png", "arm"})},
        // Whatever follows the last quote is compared whole: a second word spoils the keyword.
        {"keyword followed by more", R"("/p/a.jpg" korvel x)", L({"add /p/a.jpg", "arm"})},
    };
    for (const Case& c : cases) {
        RecordingTarget t;
        EXPECT_EQ(HandOffMessage(HandOffId, QString::fromUtf8(c.text), Exists, t), 1) << c.name;
        EXPECT_EQ(t.events, c.events) << c.name;
    }
}

TEST(HandOffMessage, AnotherIdAnswersZeroAndDoesNothing) {
    for (quint32 id : {71420u, 71422u, 0u}) {
        RecordingTarget t;
        EXPECT_EQ(HandOffMessage(id, QStringLiteral("\"/p/a.jpg\" korvel"), Exists, t), 0) << id;
        EXPECT_TRUE(t.events.isEmpty()) << id;
    }
}
