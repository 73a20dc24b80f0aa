// The journal of pictures waiting for upload as the program keeps it: handed-over files are in it
// before the sender has its answer, and leave it as they are uploaded or the user drops them; the
// program's end keeps them; the next start offers them ("Upload" / "Discard"); a damaged journal is
// told and kept; an extra instance leaves it alone.
#include "LoopbackHosts.h"
#include "MainFormFixture.h"

#include "app/Startup.h"
#include "app/TVimbraMainForm.h"
#include "app/upload/MainFormUpload.h"
#include "app/upload/UploadCycle.h"
#include "net/HttpCli.h"
#include "platform/HandOffChannel.h"
#include "storage/PendingJournal.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace vimbra;
using State = UploadCycle::State;

namespace {

class JournalFixture : public WithLoopbackHosts<MainFormFixture> {
protected:
    void SetUp() override {
        WithLoopbackHosts::SetUp();
        ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("pics"))));
        ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("Vimbra Uploader"))));
    }
    QString journalPath() const {
        return PendingJournalPath(home.filePath(QStringLiteral("Vimbra Uploader/")));
    }
    // The journal as the next start reads it.
    QStringList journal() const {
        PendingJournal read(journalPath());
        EXPECT_TRUE(read.load());
        return read.entries();
    }
    void writeJournal(const QStringList& entries) const {
        PendingJournal j(journalPath());
        ASSERT_TRUE(j.add(entries));
    }
    QString picture(const QString& name, const QString& folder = {}) {
        const QString path =
            (folder.isEmpty() ? home.filePath(QStringLiteral("pics/")) : folder) + name;
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path, QFileInfo(name).suffix().toLatin1().constData()));
        return path;
    }
    static QString quoted(const QStringList& paths) {
        QStringList q;
        for (const QString& p : paths)
            q << QLatin1Char('"') + p + QLatin1Char('"');
        return q.join(QLatin1Char(' '));
    }
    QStringList uploaded() const {
        QStringList names;
        for (const auto& u : emu->uploads())
            names << QString::fromStdString(u.fileName);
        return names;
    }
    static bool waitFirstTick(TVimbraMainForm& form) {
        return form.firstTickRuns() > 0 ||
               QSignalSpy(&form, &TVimbraMainForm::firstTickDone).wait(5000);
    }
    static bool requestRunning(TVimbraMainForm& form) {
        return form.upload().cycle().state() == State::Uploading && form.upload().HttpCli1().busy();
    }
    static bool waitFor(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 20000);
    }
};

// The sender's answer comes after the write; the command line is written before the program
// listens (its sender waits for that); files that are gone or are no pictures are not kept; each
// entry goes once its file has been uploaded.
TEST_F(JournalFixture, HandedOverFilesAreKeptBeforeTheAnswerUntilUploaded) {
    const QString c = picture(QStringLiteral("c.png"));
    const QString a = picture(QStringLiteral("a.png"));
    const QString b = picture(QStringLiteral("b.jpg"));
    const QString text = home.filePath(QStringLiteral("pics/notes.txt"));
    QFile(text).open(QIODevice::WriteOnly);
    const QString missing = home.filePath(QStringLiteral("pics/missing.png"));

    ProgramWindows w = StartProgram(fp.platform, {c});
    EXPECT_EQ(journal(), QStringList({c}));
    QStringList atAnswer;
    ASSERT_EQ(fp.handOff->receive({HandOffKindText, HandOffId, quoted({a, text, missing, b})}), 1u);
    atAnswer = journal();
    EXPECT_EQ(atAnswer, QStringList({c, a, b}));

    ASSERT_TRUE(waitFor([&] { return emu->uploads().size() == 3; }));
    ASSERT_TRUE(waitFor([&] { return w.mainForm->upload().cycle().state() == State::Idle; }));
    EXPECT_EQ(uploaded(), QStringList({QStringLiteral("c.png"), QStringLiteral("a.png"),
                                       QStringLiteral("b.jpg")}));
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_TRUE(QFile::exists(a) && QFile::exists(b) && QFile::exists(c)); // the user's own
}

// Clear list and Cancel all drop the files the user dropped (a waiting capture of ours goes with
// its entry); the program's end keeps every one of them, the one being sent too, with the copies
// of ours they name.
TEST_F(JournalFixture, TheUsersDropsLeaveTheJournalAndTheEndKeepsEverything) {
    struct Case {
        const char* name;
        bool duringUpload;
        std::function<void(TVimbraMainForm&)> act;
        bool kept;
    } cases[] = {
        {"clear list", false, [](TVimbraMainForm& f) { f.controls().Clearlist1->trigger(); },
         false},
        {"cancel all", true, [](TVimbraMainForm& f) { f.controls().MenuItem1->trigger(); }, false},
        {"exit while waiting", false, [](TVimbraMainForm& f) { f.Exit1Click(); }, true},
        {"exit while sending", true, [](TVimbraMainForm& f) { f.Exit1Click(); }, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        QFile::remove(journalPath());
        emulate([](hostemu::Options& o) { o.slowMs["vimbra-home"] = 400; });
        const size_t before = emu->uploads().size();
        ProgramWindows w = StartProgram(fp.platform);
        TVimbraMainForm& form = *w.mainForm;
        UploadCycle& cycle = form.upload().cycle();
        ASSERT_TRUE(waitFirstTick(form));
        const QString first = picture(QStringLiteral("first.png"));
        const QString shot = picture(QStringLiteral("shot.png"), fp.paths->temp);
        const QString own = picture(QStringLiteral("own.png"));
        ASSERT_TRUE(cycle.AddFileToList(first));
        ASSERT_TRUE(cycle.AddFileToList(shot));
        ASSERT_TRUE(cycle.AddFileToList(own));
        bool acted = false;
        if (k.duringUpload) {
            // Under the program's own event loop, which Exit leaves; checked by a timer, so the
            // action also runs inside the running request's nested loop.
            QTimer poll;
            poll.setInterval(2);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (!acted && requestRunning(form)) {
                    acted = true;
                    k.act(form);
                } else if (acted && cycle.state() == State::Idle) {
                    QCoreApplication::exit(0);
                }
            });
            QTimer stuck; // a queue that does not settle fails the test
            stuck.setSingleShot(true);
            QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(7); });
            stuck.start(20000);
            QTimer::singleShot(0, [&] {
                poll.start();
                cycle.ArmContinueUploadsTimer();
            });
            EXPECT_EQ(QCoreApplication::exec(), 0);
            EXPECT_TRUE(acted);
        } else {
            k.act(form);
        }
        ASSERT_TRUE(waitFor([&] { return cycle.state() == State::Idle; }));
        EXPECT_EQ(journal(), k.kept ? QStringList({first, shot, own}) : QStringList());
        EXPECT_EQ(QFile::exists(shot), k.kept);
        EXPECT_TRUE(QFile::exists(first) && QFile::exists(own));
        EXPECT_EQ(emu->uploads().size(), before);
        QFile::remove(shot);
    }
}

// The next start offers what was left, before the command line and what is handed over while
// the question waits. Upload sends them (files gone meanwhile are named in one message); Discard
// drops the entries and our copies, never the user's file; without an answer all stays for the next
// start. The copy of ours that an entry names outlives the clean-up of the temporary folder at
// start.
TEST_F(JournalFixture, WhatTheLastRunLeftIsOfferedAtTheNextStart) {
    struct Case {
        const char* name;
        int answer; // -1: none
    } cases[] = {{"upload", 0}, {"discard", 1}, {"no answer", -1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const size_t before = emu->uploads().size();
        fp.dialogs->shown.clear();
        const QString own = picture(QStringLiteral("own.png"));
        const QString shot = picture(QStringLiteral("Capture 1.png"), fp.paths->temp);
        const QString stray = picture(QStringLiteral("Capture 0.png"), fp.paths->temp);
        const QString gone = home.filePath(QStringLiteral("pics/gone.png"));
        const QString gone2 = fp.paths->temp + QStringLiteral("Capture 2.png");
        const QString later = picture(QStringLiteral("later.png"));
        const QString arg = picture(QStringLiteral("arg.png"));
        const QStringList left = {own, gone, shot, gone2};
        QFile::remove(journalPath());
        writeJournal(left);
        if (k.answer >= 0)
            fp.dialogs->chooseAnswers = {k.answer};
        // Handed over while the question waits.
        fp.dialogs->onShow = [&](const fake::ScriptedDialogs::Shown& s) {
            if (s.what == QLatin1String("choose"))
                fp.handOff->receive({HandOffKindText, HandOffId, quoted({later})});
        };

        ProgramWindows w = StartProgram(fp.platform, {arg});
        EXPECT_TRUE(QFile::exists(shot));
        EXPECT_FALSE(QFile::exists(stray)); // named nowhere: an ordinary leftover
        ASSERT_TRUE(waitFirstTick(*w.mainForm));
        fp.dialogs->onShow = nullptr;
        ASSERT_FALSE(fp.dialogs->shown.empty());
        EXPECT_EQ(fp.dialogs->shown[0].what, QStringLiteral("choose"));
        EXPECT_EQ(fp.dialogs->shown[0].text,
                  QStringLiteral("4 pictures were not uploaded when the program ended."));
        EXPECT_EQ(fp.dialogs->shown[0].extra, QStringLiteral("Upload/Discard"));

        const QStringList sent =
            k.answer == 0 ? QStringList{QStringLiteral("own.png"), QStringLiteral("Capture 1.png"),
                                        QStringLiteral("arg.png"), QStringLiteral("later.png")}
                          : QStringList{QStringLiteral("arg.png"), QStringLiteral("later.png")};
        ASSERT_TRUE(waitFor([&] { return emu->uploads().size() == before + sent.size(); }));
        ASSERT_TRUE(waitFor([&] { return w.mainForm->upload().cycle().state() == State::Idle; }));
        EXPECT_EQ(uploaded().mid(int(before)), sent);
        EXPECT_EQ(journal(), k.answer == -1 ? left : QStringList());
        EXPECT_EQ(QFile::exists(shot), k.answer == -1);
        EXPECT_TRUE(QFile::exists(own));
        const QStringList messages = fp.dialogs->messages();
        EXPECT_EQ(messages.size(), k.answer == 0 ? 1 : 0) << messages.join(u'\n').toStdString();
        if (k.answer == 0 && !messages.isEmpty()) {
            EXPECT_TRUE(messages[0].startsWith(QStringLiteral("File error: 2 pictures")) &&
                        messages[0].contains(gone) && messages[0].contains(gone2))
                << messages[0].toStdString();
        }
        w = {};
        QFile::remove(shot);
    }
}

// A journal that cannot be read is told at the first tick and kept whole beside; the program
// goes on keeping what it is handed in a new one.
TEST_F(JournalFixture, ADamagedJournalIsToldAndKept) {
    {
        QFile damaged(journalPath());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("{\"pending\": [\"/a.png\", ");
    }
    ProgramWindows w = StartProgram(fp.platform);
    ASSERT_TRUE(waitFirstTick(*w.mainForm));
    const QStringList messages = fp.dialogs->messages();
    ASSERT_EQ(messages.size(), 1);
    const QString aside = journalPath() + QStringLiteral(".damaged");
    EXPECT_TRUE(messages[0].contains(aside)) << messages[0].toStdString();
    for (const auto& s : fp.dialogs->shown)
        EXPECT_NE(s.what, QStringLiteral("choose"));
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{\"pending\": [\"/a.png\", "));

    w.mainForm->ContinueUploadsTimer.stop();
    const QString a = picture(QStringLiteral("a.png"));
    ASSERT_EQ(fp.handOff->receive({HandOffKindText, HandOffId, quoted({a})}), 1u);
    EXPECT_EQ(journal(), QStringList({a}));
}

// The journal belongs to the full instance: an extra one neither offers nor writes it.
TEST_F(JournalFixture, AnExtraInstanceLeavesTheJournalAlone) {
    const QString own = picture(QStringLiteral("own.png"));
    writeJournal({own});
    fp.singleInstance->otherInstanceRunning = true;
    ProgramWindows w = StartProgram(fp.platform);
    ASSERT_TRUE(waitFirstTick(*w.mainForm));
    EXPECT_TRUE(fp.dialogs->shown.empty());
    w.mainForm->upload().cycle().QueueFiles({picture(QStringLiteral("b.png"))});
    ASSERT_TRUE(waitFor([&] { return emu->uploads().size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return w.mainForm->upload().cycle().state() == State::Idle; }));
    EXPECT_EQ(journal(), QStringList({own}));
}

} // namespace
