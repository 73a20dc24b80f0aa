// The command line at the first tick and the hand-off text, against a made-up file system.
#include "app/handoff/HandOffRules.h"
#include "RecordingTarget.h"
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
