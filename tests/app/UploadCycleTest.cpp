// The main window uploads: the pending list, the queue tick, SetUpload against the host emulator
// on loopback, cancel, drops, the select-files action and the first tick's command line.
#include "LoopbackHosts.h"
#include "MainFormFixture.h"

#include "HostEmulator.h"
#include "app/Startup.h"
#include "app/handoff/HandOffTarget.h"
#include "app/log/UploadLogController.h"
#include "app/upload/MainFormUpload.h"
#include "app/upload/UploadCycle.h"
#include "controls/ProgressBarVista.h"
#include "net/CurlLoaded.h"
#include "net/RawServer.h"
#include "storage/Preferences.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <functional>

using namespace vimbra;
using State = UploadCycle::State;

namespace {

class UploadCycleFixture : public WithLoopbackHosts<MainFormFixture> {
protected:
    void SetUp() override {
        WithLoopbackHosts::SetUp();
        ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("pics"))));
    }

    std::unique_ptr<TVimbraMainForm> start() {
        auto form = makeForm();
        form->setPreferences(&prefs);
        form->show();
        return form;
    }
    static UploadCycle& cycleOf(TVimbraMainForm& form) { return form.upload().cycle(); }
    // One picture picked in the file dialog, uploaded: true once the cycle is idle again.
    bool uploadOne(TVimbraMainForm& form) {
        fp.dialogs->openAnswers = {{picture(QStringLiteral("first.png"))}};
        form.controls().ButtonSelectFiles->click();
        return waitFor([&] { return emu->uploads().size() == 1; }) && waitIdle(cycleOf(form));
    }

    // A small picture, in pics/ unless a folder is given.
    QString picture(const QString& name, QSize size = {6, 4}, const QString& folder = {}) {
        const QString path =
            (folder.isEmpty() ? home.filePath(QStringLiteral("pics")) + QLatin1Char('/') : folder) +
            name;
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path, QFileInfo(name).suffix().toLatin1().constData()))
            << name.toStdString();
        return path;
    }
    QString rawFile(const QString& name, qsizetype bytes) {
        const QString path = home.filePath(QStringLiteral("pics/") + name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
        return path;
    }

    static bool waitIdle(UploadCycle& cycle, int ms = 20000) {
        return QTest::qWaitFor([&] { return cycle.state() == State::Idle; }, ms);
    }
    static bool waitFor(const std::function<bool()>& condition, int ms = 20000) {
        return QTest::qWaitFor(condition, ms);
    }
    // Runs the action once, as soon as the condition holds; checked by a timer, so it also runs
    // inside the nested event loop of a running request.
    void whenTrue(std::function<bool()> condition, std::function<void()> action) {
        auto* poll = new QTimer(&pollOwner);
        poll->setInterval(2);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, condition, action] {
            if (!condition())
                return;
            poll->stop();
            action();
        });
        poll->start();
    }
    static bool requestRunning(TVimbraMainForm& form) {
        return form.upload().cycle().state() == State::Uploading && form.upload().HttpCli1().busy();
    }

    // A drag of these addresses dropped on the widget; the files are taken once the drop is over.
    static void drop(QWidget* target, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    static QList<QUrl> files(const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        return urls;
    }
    static QStringList pending(const TVimbraMainForm& form) {
        QStringList rows;
        const QTreeWidget* list = form.controls().FilesList;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0);
        return rows;
    }
    // Base names of the pictures the emulator received, in order.
    QStringList uploaded() const {
        QStringList names;
        for (const auto& u : emu->uploads())
            names << QString::fromStdString(u.fileName);
        return names;
    }
    std::vector<std::string> endpoints() const {
        std::vector<std::string> seen;
        for (const auto& r : emu->requests())
            seen.push_back(r.endpoint);
        return seen;
    }

    StoredPreferences prefs{*fp.preferences};
    QObject pollOwner;
};

TEST_F(UploadCycleFixture, SelectedFilesAreUploadedInOrderAndTheOptionsRunAfterEach) {
    tick("OptEnableLogging", true);
    tick("OptCopyToClipboard", true);
    tick("OptLaunchInBrowser", true);
    const QString a = picture(QStringLiteral("first.png"));
    const QString b = picture(QStringLiteral("second.jpg"));
    auto form = start();
    const auto& c = form->controls();
    // The network library stays loaded from file to file, and is unloaded once the queue is done.
    QList<bool> loadedAtEnd;
    QObject::connect(&cycleOf(*form), &UploadCycle::uploadEnded,
                     [&] { loadedAtEnd.append(test::CurlLoaded()); });
    fp.dialogs->openAnswers = {{a, b}};
    c.ButtonSelectFiles->click();
    ASSERT_EQ(fp.dialogs->shown.size(), 1u);
    EXPECT_EQ(fp.dialogs->shown[0].text, QStringLiteral("Select files to upload"));
    EXPECT_EQ(
        fp.dialogs->shown[0].extra,
        QStringLiteral("Pictures (jpg,png,bmp,gif) (*.jpg *.png *.bmp *.gif);;All Files (*)"));
    ASSERT_TRUE(waitFor([&] { return emu->uploads().size() == 2; }));
    ASSERT_TRUE(waitIdle(cycleOf(*form)));

    EXPECT_EQ(uploaded(), QStringList({QStringLiteral("first.png"), QStringLiteral("second.jpg")}));
    EXPECT_EQ(loadedAtEnd, QList<bool>({true, true}));
    EXPECT_TRUE(waitFor([&] { return !test::CurlLoaded(); }));
    const QString url = form->state().LastUploadUrl;
    EXPECT_TRUE(url.startsWith(QString::fromStdString(emu->base()) + QStringLiteral("/vimbra/i/")))
        << url.toStdString();
    EXPECT_EQ(c.Label1->text(), QStringLiteral("Picture sent!"));
    EXPECT_EQ(fp.clipboard->textValue, url);
    ASSERT_EQ(fp.shell->openedUrls.size(), 2);
    EXPECT_EQ(fp.shell->openedUrls.last(), url);
    ASSERT_EQ(c.ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(c.ListView1->topLevelItem(1)->text(1), b); // sent unchanged: its own path
    EXPECT_EQ(c.ListView1->topLevelItem(1)->text(3), url);
    EXPECT_TRUE(c.ButtonCopy->isEnabled());
    EXPECT_TRUE(c.ButtonVisit->isEnabled());
    EXPECT_FALSE(c.ButtonCancel->isEnabled());
    EXPECT_FALSE(form->state().UploadInProgress);
    EXPECT_EQ(c.ProgressBarVista1->value(), c.ProgressBarVista1->maximum());
    EXPECT_EQ(fp.taskbar->state, TaskbarProgress::State::None);
    EXPECT_TRUE(QFile::exists(a) && QFile::exists(b)); // the user's own files stay
    EXPECT_TRUE(fp.dialogs->messages().isEmpty());

    // The two buttons act on the last address.
    fp.clipboard->setText(QStringLiteral("other"));
    c.ButtonCopy->click();
    EXPECT_EQ(fp.clipboard->textValue, url);
    c.ButtonVisit->click();
    EXPECT_EQ(fp.shell->openedUrls.size(), 3);

    // Cancelling the dialog queues nothing and arms nothing.
    c.ButtonSelectFiles->click();
    EXPECT_EQ(cycleOf(*form).state(), State::Idle);
}

TEST_F(UploadCycleFixture, ABrowserThatCannotBeStartedIsSaidOnTheStatusLine) {
    tick("OptCopyToClipboard", false);
    tick("OptLaunchInBrowser", true);
    fp.shell->noBrowser = true;
    auto form = start();
    const auto& c = form->controls();
    ASSERT_TRUE(uploadOne(*form));
    EXPECT_EQ(fp.shell->openedUrls.size(), 1);
    EXPECT_EQ(c.Label1->text(),
              QStringLiteral("Picture sent! No web browser could be started (install xdg-utils)"));

    c.Label1->clear();
    c.ButtonVisit->click();
    EXPECT_EQ(c.Label1->text(),
              QStringLiteral("No web browser could be started (install xdg-utils)"));
}

// Where nothing keeps a copied address after the program ends, the status line says so, after an
// upload and for the copy button alike.
TEST_F(UploadCycleFixture, AnAddressThatGoesWithTheProgramIsToldOnTheStatusLine) {
    tick("OptCopyToClipboard", true);
    fp.clipboard->afterExitValue = Clipboard::AfterExit::WhileRunning;
    const QString note =
        QStringLiteral("The copied address stays on the clipboard only while the program runs");
    auto form = start();
    const auto& c = form->controls();
    ASSERT_TRUE(uploadOne(*form));
    EXPECT_EQ(c.Label1->text(), QStringLiteral("Picture sent! ") + note);
    EXPECT_EQ(fp.clipboard->textValue, form->state().LastUploadUrl);

    c.Label1->setText(QString());
    c.ButtonCopy->click();
    EXPECT_EQ(c.Label1->text(), note);
}

TEST_F(UploadCycleFixture, OnlyPicturesWithTheFourExtensionsAreQueuedWithTheirSize) {
    struct Case {
        const char* name;
        bool queued;
    } cases[] = {{"photo.JPG", true}, {"photo.jpeg", false},     {"a.PnG", true},
                 {"b.gif", true},     {"c.bmp", true},           {"notes.txt", false},
                 {"jpg", false},      {"archive.png.zip", false}};
    auto form = makeForm();
    UploadCycle& cycle = cycleOf(*form);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const QString path = rawFile(QLatin1String(k.name), 1536);
        EXPECT_EQ(cycle.AddFileToList(path), k.queued);
        EXPECT_EQ(pending(*form).contains(path), k.queued);
    }
    EXPECT_EQ(form->controls().FilesList->topLevelItem(0)->text(1), QStringLiteral("1.50 KB"));
    EXPECT_TRUE(fp.dialogs->messages().isEmpty());
    form->controls().Clearlist1->trigger();
    EXPECT_TRUE(pending(*form).isEmpty());
}

TEST_F(UploadCycleFixture, PendingPanelOpensAtTheSecondFileAndClosesAfterTheLast) {
    for (const bool logShown : {false, true}) {
        SCOPED_TRACE(logShown ? "log panel shown" : "log panel hidden");
        auto form = start();
        form->setLogPanelShown(logShown);
        UploadCycle& cycle = cycleOf(*form);
        cycle.AddFileToList(picture(QStringLiteral("1.png")));
        EXPECT_FALSE(form->pendingPanelShown());
        cycle.AddFileToList(picture(QStringLiteral("2.png")));
        EXPECT_TRUE(form->pendingPanelShown());
        cycle.AddFileToList(picture(QStringLiteral("3.png")));
        cycle.ArmContinueUploadsTimer();
        ASSERT_TRUE(waitFor([&] { return pending(*form).isEmpty(); }));
        ASSERT_TRUE(waitIdle(cycle));
        EXPECT_EQ(form->pendingPanelShown(), logShown);
    }
    EXPECT_EQ(emu->uploads().size(), 6u);
}

TEST_F(UploadCycleFixture, OneFileWhileIdleDoesNotOpenThePendingPanel) {
    auto form = start();
    cycleOf(*form).QueueFiles({picture(QStringLiteral("only.png"))});
    EXPECT_FALSE(form->pendingPanelShown());
    ASSERT_TRUE(waitFor([&] { return emu->uploads().size() == 1; }));
    ASSERT_TRUE(waitIdle(cycleOf(*form)));
    EXPECT_FALSE(form->pendingPanelShown());
    EXPECT_TRUE(pending(*form).isEmpty());
}

TEST_F(UploadCycleFixture, DroppedTextFileArmsTheTickWhichEndsTheProgramOnlyWhenTicked) {
    for (const bool closeApp : {false, true}) {
        SCOPED_TRACE(closeApp ? "close app ticked" : "close app unticked");
        tick("OptCloseApp", closeApp);
        auto form = start();
        drop(form.get(), files({rawFile(QStringLiteral("notes.txt"), 10)}));
        EXPECT_TRUE(pending(*form).isEmpty());
        EXPECT_EQ(cycleOf(*form).state(), State::Armed);
        ASSERT_TRUE(waitIdle(cycleOf(*form)));
        EXPECT_EQ(form->isVisible(), !closeApp);
    }
    EXPECT_TRUE(emu->requests().empty());
}

TEST_F(UploadCycleFixture, DropsOnTheWindowOrEitherListQueueTheLocalFilesInOrder) {
    auto form = start();
    const auto& c = form->controls();
    const QString x = picture(QStringLiteral("x.png"));
    const QString z = picture(QStringLiteral("z.jpg"));
    const QList<QUrl> urls = {
        QUrl::fromLocalFile(x), QUrl(QStringLiteral("http://127.0.0.1:9/y.png")),
        QUrl::fromLocalFile(rawFile(QStringLiteral("n.txt"), 3)), QUrl::fromLocalFile(z)};
    for (QWidget* target :
         {static_cast<QWidget*>(form.get()), c.FilesList->viewport(), c.ListView1->viewport()}) {
        SCOPED_TRACE(target->objectName().toStdString());
        drop(target, urls);
        EXPECT_EQ(pending(*form), QStringList({x, z}));
        EXPECT_EQ(cycleOf(*form).state(), State::Armed);
        form->ContinueUploadsTimer.stop();
        c.FilesList->clear();
    }
}

TEST_F(UploadCycleFixture, FileDroppedDuringAnUploadWaitsItsTurn) {
    emulate([](hostemu::Options& o) { o.slowMs["vimbra-upload"] = 400; });
    auto form = start();
    UploadCycle& cycle = cycleOf(*form);
    const QString later = picture(QStringLiteral("later.png"));
    bool cancelEnabled = false, panelShown = false;
    QStringList pendingAfterDrop, pendingAfterTick;
    State stateAfterTick = State::Idle;
    whenTrue([&] { return requestRunning(*form); },
             [&] {
                 cancelEnabled = form->controls().ButtonCancel->isEnabled();
                 drop(form->controls().ListView1->viewport(), files({later}));
                 pendingAfterDrop = pending(*form);
                 panelShown = form->pendingPanelShown(); // it waits, so it is shown
                 cycle.ContinueUploadsTimerTimer();      // a tick meanwhile starts nothing
                 pendingAfterTick = pending(*form);
                 stateAfterTick = cycle.state();
             });
    cycle.QueueFiles({picture(QStringLiteral("running.png"))});
    ASSERT_TRUE(waitFor([&] { return emu->uploads().size() == 2; }));
    ASSERT_TRUE(waitIdle(cycle));
    EXPECT_TRUE(cancelEnabled);
    EXPECT_EQ(pendingAfterDrop, QStringList{later});
    EXPECT_TRUE(panelShown);
    EXPECT_EQ(pendingAfterTick, QStringList{later});
    EXPECT_EQ(stateAfterTick, State::Uploading);
    EXPECT_EQ(uploaded(),
              QStringList({QStringLiteral("running.png"), QStringLiteral("later.png")}));
    // One conversation after the other, never two at once.
    EXPECT_EQ(endpoints(),
              (std::vector<std::string>{"vimbra-home", "vimbra-upload", "vimbra-view",
                                        "vimbra-home", "vimbra-upload", "vimbra-view"}));
}

TEST_F(UploadCycleFixture, TickDuringThePreparationStartsNothing) {
    auto form = start();
    UploadCycle& cycle = cycleOf(*form);
    const QString gone = picture(QStringLiteral("gone.png"));
    const QString next = picture(QStringLiteral("next.png"));
    cycle.AddFileToList(gone);
    cycle.AddFileToList(next);
    ASSERT_TRUE(QFile::remove(gone));
    // While the message box about the missing file is open, the tick fires.
    QStringList pendingDuringMessage;
    State stateDuringMessage = State::Idle;
    fp.dialogs->onShow = [&](const fake::ScriptedDialogs::Shown&) {
        cycle.ContinueUploadsTimerTimer();
        pendingDuringMessage = pending(*form);
        stateDuringMessage = cycle.state();
    };
    cycle.ArmContinueUploadsTimer();
    ASSERT_TRUE(waitFor([&] { return emu->uploads().size() == 1; }));
    ASSERT_TRUE(waitIdle(cycle));
    EXPECT_EQ(fp.dialogs->messages(), QStringList{QStringLiteral("File error: ") + gone});
    EXPECT_EQ(pendingDuringMessage, QStringList{next});
    EXPECT_EQ(stateDuringMessage, State::Preparing);
    EXPECT_EQ(uploaded(), QStringList{QStringLiteral("next.png")});
}

TEST_F(UploadCycleFixture, QueuedFileDeletedBeforeItsTurnIsReportedAndTheNextGoes) {
    const QString a = picture(QStringLiteral("a.png"));
    const QString b = picture(QStringLiteral("b.png"));
    const QString c = picture(QStringLiteral("c.png"));
    auto form = start();
    fp.dialogs->openAnswers = {{a, b, c}};
    form->controls().ButtonSelectFiles->click();
    ASSERT_TRUE(QFile::remove(b));
    ASSERT_TRUE(waitFor([&] { return emu->uploads().size() == 2; }));
    ASSERT_TRUE(waitIdle(cycleOf(*form)));
    EXPECT_EQ(fp.dialogs->messages(), QStringList{QStringLiteral("File error: ") + b});
    EXPECT_EQ(uploaded(), QStringList({QStringLiteral("a.png"), QStringLiteral("c.png")}));
}

TEST_F(UploadCycleFixture, FileWhoseSizeCannotBeReadIsSkippedAndTheRestOfTheBatchGoes) {
    const QString a = picture(QStringLiteral("a.png"));
    const QString missing = home.filePath(QStringLiteral("pics/missing.png"));
    const QString c = picture(QStringLiteral("c.png"));
    auto form = start();
    drop(form.get(), files({a, missing, c}));
    EXPECT_EQ(pending(*form), QStringList({a, c}));
    ASSERT_EQ(fp.dialogs->messages().size(), 1);
    EXPECT_TRUE(fp.dialogs->messages()[0].startsWith(QStringLiteral("File error: ") + missing))
        << fp.dialogs->messages()[0].toStdString();
    EXPECT_TRUE(fp.dialogs->messages()[0].contains(QStringLiteral("not queued")));
    ASSERT_TRUE(waitFor([&] { return emu->uploads().size() == 2; }));
    EXPECT_EQ(uploaded(), QStringList({QStringLiteral("a.png"), QStringLiteral("c.png")}));
}

TEST_F(UploadCycleFixture, CancelEndsTheCurrentFileAndCancelAllTheRest) {
    struct Case {
        const char* name;
        bool all;
        QStringList uploaded;
    } cases[] = {{"cancel", false, {QStringLiteral("b.png"), QStringLiteral("c.png")}},
                 {"cancel all", true, {}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        emulate([](hostemu::Options& o) { o.slowMs["vimbra-home"] = 300; });
        const size_t before = emu->uploads().size();
        fp.dialogs->shown.clear();
        auto form = start();
        const auto& c = form->controls();
        UploadCycle& cycle = cycleOf(*form);
        QStringList pendingAfterCancel;
        QString statusAfterCancel;
        whenTrue([&] { return requestRunning(*form); },
                 [&] {
                     if (k.all)
                         c.MenuItem1->trigger();
                     else
                         c.ButtonCancel->click();
                     pendingAfterCancel = pending(*form);
                     statusAfterCancel = c.Label1->text();
                 });
        cycle.QueueFiles({picture(QStringLiteral("a.png")), picture(QStringLiteral("b.png")),
                          picture(QStringLiteral("c.png"))});
        ASSERT_TRUE(
            waitFor([&] { return cycle.state() == State::Idle && pending(*form).isEmpty(); }));
        EXPECT_EQ(statusAfterCancel, QStringLiteral("Aborted..."));
        EXPECT_EQ(pendingAfterCancel.size(), k.all ? 0 : 2); // cancel all empties it at once
        QStringList names;
        for (size_t i = before; i < emu->uploads().size(); ++i)
            names << QString::fromStdString(emu->uploads()[i].fileName);
        EXPECT_EQ(names, k.uploaded);
        EXPECT_EQ(fp.dialogs->messages().value(0), QStringLiteral("Load Error"));
        EXPECT_FALSE(c.ButtonCancel->isEnabled());
        EXPECT_FALSE(form->state().UploadInProgress);
    }
}

TEST_F(UploadCycleFixture, PictureFromTheTemporaryFolderIsRemovedAfterItsUpload) {
    struct Case {
        const char* name;
        bool reencoded;
    } cases[] = {{"sent as it is", false}, {"re-encoded under another name", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        tick("SizeOriginal", !k.reencoded);
        tick("Size800", k.reencoded);
        const size_t before = emu->uploads().size();
        auto form = start();
        const QString source = k.reencoded
                                   ? picture(QStringLiteral("wide.bmp"), {900, 20}, fp.paths->temp)
                                   : picture(QStringLiteral("shot.png"), {6, 4}, fp.paths->temp);
        cycleOf(*form).QueueFiles({source});
        ASSERT_TRUE(waitFor([&] { return emu->uploads().size() == before + 1; }));
        ASSERT_TRUE(waitIdle(cycleOf(*form)));
        EXPECT_EQ(form->controls().Label1->text(), QStringLiteral("Picture sent!"));
        EXPECT_TRUE(QDir(fp.paths->temp).entryList(QDir::Files).isEmpty())
            << QDir(fp.paths->temp).entryList(QDir::Files).join(u' ').toStdString();
        EXPECT_EQ(emu->uploads().back().fileName, k.reencoded ? "wide.png" : "shot.png");
    }
}

// Captured or pasted pictures waiting in the list are ours: whatever way their rows leave the
// list (clear, cancel all, the program ending), they leave the temporary folder too; the
// user's own files stay. (Without the journal, as in an extra instance: with it the program's
// end keeps them for the next start.)
TEST_F(UploadCycleFixture, WaitingTemporaryPicturesGoWithTheirRows) {
    struct Case {
        const char* name;
        std::function<void(TVimbraMainForm&)> drop;
    } cases[] = {
        {"clear list", [](TVimbraMainForm& f) { f.controls().Clearlist1->trigger(); }},
        {"cancel all", [](TVimbraMainForm& f) { f.controls().MenuItem1->trigger(); }},
        {"exit", [](TVimbraMainForm& f) { f.Exit1Click(); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto form = start();
        const QString shot = picture(QStringLiteral("shot.png"), {6, 4}, fp.paths->temp);
        const QString own = picture(QStringLiteral("own.png"));
        UploadCycle& cycle = cycleOf(*form);
        ASSERT_TRUE(cycle.AddFileToList(shot));
        ASSERT_TRUE(cycle.AddFileToList(own));
        k.drop(*form);
        EXPECT_TRUE(pending(*form).isEmpty());
        EXPECT_FALSE(QFile::exists(shot));
        EXPECT_TRUE(QFile::exists(own));
    }
}

// The Korvel host played by a bare listener, so the answer's address can be anything.
TEST_F(UploadCycleFixture, AnswerWithoutAWebAddressIsNoSuccess) {
    struct Case {
        const char* address;
        bool sent;
    } cases[] = {{"HTTP://127.0.0.1/k/p/1", true},
                 {"127.0.0.1/k/p/1", false},
                 {"p/1", false}}; // too short for the scheme rule to clear, still no address
    tick("OptEnableLogging", true);
    tick("OptCopyToClipboard", true);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.address);
        const std::string address = k.address;
        test::RawServer korvel([&](const test::RawRequest& r) {
            if (r.target() == "/k")
                return test::RawServer::Answer("HTTP/1.0 200 OK", "", "<html>home</html>");
            return test::RawServer::Answer(
                "HTTP/1.0 200 OK", "", "Upload Successful <a href=\"" + address + "\">page</a>");
        });
        hosts.korvelHome = QString::fromStdString(korvel.base() + "/k");
        hosts.korvelUpload = QString::fromStdString(korvel.base() + "/k/up");
        fp.clipboard->setText(QStringLiteral("before"));
        auto form = start();
        const auto& c = form->controls();
        c.ComboBox1->setCurrentIndex(1);
        c.directlink->setChecked(false);
        cycleOf(*form).QueueFiles({picture(QStringLiteral("k.png"))});
        ASSERT_TRUE(waitFor([&] { return korvel.requests().size() == 2; }));
        ASSERT_TRUE(waitIdle(cycleOf(*form)));
        EXPECT_EQ(c.Label1->text() == QStringLiteral("Picture sent!"), k.sent);
        EXPECT_EQ(c.ListView1->topLevelItemCount(), k.sent ? 1 : 0);
        EXPECT_EQ(fp.clipboard->textValue,
                  k.sent ? QString::fromStdString(address) : QStringLiteral("before"));
        EXPECT_EQ(c.ButtonCopy->isEnabled(), k.sent);
        if (k.sent) {
            EXPECT_EQ(form->state().LastUploadUrl, QString::fromStdString(address));
        }
        QFile::remove(form->uploadLog().LogFilePath());
    }
}

TEST_F(UploadCycleFixture, CommandLineAtTheFirstTickQueuesTheFilesAndPicksTheHost) {
    const QString a = picture(QStringLiteral("one.png"));
    const QString b = picture(QStringLiteral("two.png"));
    ProgramWindows w = StartProgram(fp.platform, {QLatin1Char('"') + a + QLatin1Char('"'),
                                                  QString(), b, QStringLiteral("korvel")});
    ASSERT_TRUE(waitFor([&] { return emu->uploads().size() == 2; }));
    EXPECT_EQ(w.mainForm->controls().ComboBox1->currentIndex(), 1);
    EXPECT_EQ(emu->uploads()[0].host, "korvel");
    EXPECT_EQ(emu->uploads()[1].host, "korvel");
    EXPECT_TRUE(fp.dialogs->messages().isEmpty());
}

TEST_F(UploadCycleFixture, HandOffShowRequestBringsTheWindowBackAndTheKeywordSetsTheChooser) {
    auto form = makeForm(); // hidden, as when parked in the tray
    HandOffTarget& target = form->upload().handOffTarget();
    target.ShowRequest(false);
    EXPECT_TRUE(form->isVisible());
    form->showMinimized();
    target.ShowRequest(false);
    EXPECT_FALSE(form->isMinimized());
    EXPECT_EQ(fp.windows->bringToFrontCalls, 2);

    const QComboBox* chooser = form->controls().ComboBox1;
    target.SelectUploadHost(1);
    EXPECT_EQ(chooser->currentIndex(), 1);
    target.SelectUploadHost(2); // no such host: the choice stays
    EXPECT_EQ(chooser->currentIndex(), 1);
    target.SelectUploadHost(0);
    EXPECT_EQ(chooser->currentIndex(), 0);
}

} // namespace
