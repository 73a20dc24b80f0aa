// The window with the user's own destinations: the host chooser lists them and keeps a choice by
// name, the upload cycle sends to one (a bare loopback server, not the host emulator), the log
// row keeps the destination and its deletion address (or the stored path, for storage of the
// user's) and "Delete from host" requests it, an unknown SFTP host key is asked about, hand-offs
// name a destination, and a dropped description is offered for adding.
#include "MainFormFixture.h"

#include "app/Startup.h"
#include "app/handoff/HandOffRules.h"
#include "app/log/LogListView.h"
#include "app/log/UploadLogController.h"
#include "app/upload/HostKeyQuestion.h"
#include "app/upload/MainFormUpload.h"
#include "app/upload/UploadCycle.h"
#include "controls/ProgressBarVista.h"
#include "hosts/destinations/StorageUrl.h"
#include "hosts/destinations/SxcuImport.h"
#include "net/RawServer.h"
#include "storage/Preferences.h"
#include "storage/UploadLogFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <atomic>

#include <pwd.h>
#include <unistd.h>

using namespace vimbra;

namespace {

// Base of the tests below. A test fills the store with keep(), sets options, then opens the window
// with start() and drives it through its own controls. Paths, dialogs, clipboard and preferences
// come from `fp`, so a dialog's answer has to be scripted before the click that opens it.
class DestinationWindow : public MainFormFixture {
protected:
    void SetUp() override {
        // The base goes first, since the steps after it use what it prepares. A failed ASSERT here
        // ends SetUp, and the test body is then not run.
        MainFormFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(fp.paths->temp));
        setOption("OptCheckNewVersion", false);
    }

    // Preferences are kept as text under the control's name with a suffix: "OptEnableLogging"
    // switched on is stored as OptEnableLogging_Checked = "true". The tests call it before
    // start(), so that the form finds the value when it is given its preferences.
    void setOption(const char* control, bool on) {
        fp.preferences->setValue(QLatin1String(control) + QStringLiteral("_Checked"),
                                 on ? QStringLiteral("true") : QStringLiteral("false"));
    }
    // The form is given the address of `prefs`, a member of the fixture, and so must be destroyed
    // before the fixture is; the tests hold it in a local. Ending one form and calling start()
    // again over the same preferences stands for a restart of the program.
    std::unique_ptr<TVimbraMainForm> start() {
        auto form = makeForm();
        form->setPreferences(&prefs);
        form->show();
        return form;
    }
    // A destination of the newer format sending to `url`, kept in the store; its kept name.
    QString keep(const QString& name, const QString& url = QStringLiteral("http://127.0.0.1:9/u"),
                 const QString& more = {}) {
        // All three values are put in by one arg() call, so a percent sign inside a value is not
        // taken for a marker. They go in unescaped: a name or address must hold no quote, and
        // `more` is either empty or starts with a comma, because it follows directly after the
        // last field.
        const QString json =
            QStringLiteral(R"({"Version":"14.0.0","Name":"%1","DestinationType":"ImageUploader",)"
                           R"("RequestMethod":"POST","RequestURL":"%2","Body":"MultipartFormData",)"
                           R"("FileFormName":"file","URL":"{json:url}",)"
                           R"("DeletionURL":"{json:delete}"%3})")
                .arg(name, url, more);
        auto read = destinations::ParseSxcu(json.toUtf8());
        EXPECT_TRUE(read.destination) << read.reason.toStdString();
        QString why;
        // The store may keep a destination under another name than the one asked for (a second
        // "Mine" becomes "Mine (2)"), so callers that need the name take the returned one. EXPECT
        // is used because ASSERT cannot return from a function with a result.
        const auto kept = destinations.add(*read.destination, &why);
        EXPECT_TRUE(kept) << why.toStdString();
        return kept.value_or(QString());
    }
    static QStringList items(const QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // The format follows from the suffix of `name`, so it needs one that Qt can write, such as
    // .png. A second call with the same name overwrites the file.
    QString picture(const QString& name) {
        const QString path = home.filePath(name);
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // Waiting runs the event loop, which the upload needs to make progress. False means that 20
    // seconds went by without the cycle becoming idle.
    static bool waitIdle(TVimbraMainForm& form) {
        return QTest::qWaitFor(
            [&] { return form.upload().cycle().state() == UploadCycle::State::Idle; }, 20000);
    }
    // Uploads one picture picked in the file dialog; true once the cycle is idle again.
    bool uploadOne(TVimbraMainForm& form, const QString& path) {
        // The answer is laid out before the click, which opens the file dialog. Two waits follow:
        // the cycle may still be idle when click() returns, and waiting for idle alone would then
        // succeed before anything was sent. A true result says nothing about success, as a refused
        // upload ends idle too.
        fp.dialogs->openAnswers = {{path}};
        form.controls().ButtonSelectFiles->click();
        return QTest::qWaitFor(
                   [&] { return form.upload().cycle().state() != UploadCycle::State::Idle; },
                   5000) &&
               waitIdle(form);
    }

    // Built after the base class, whose `fp` it refers to, and destroyed before it.
    StoredPreferences prefs{*fp.preferences};
};

// The loopback destination: an upload answers the picture's address and a deletion address, the
// deletion address answers that it deleted; everything else is refused.
class LoopbackDestination {
public:
    LoopbackDestination()
        : server([this](const test::RawRequest& r) {
              const std::string target = r.target();
              // rfind with position 0 can match at the very start only, which makes it a test for
              // a prefix.
              if (r.requestLine().rfind("POST /upload", 0) == 0) {
                  // The reason sits in a JSON field, so a destination whose ErrorMessage is
                  // {json:error} can pick out "disk full".
                  if (status.load() != 200)
                      return test::RawServer::Answer("HTTP/1.1 500 Internal Server Error",
                                                     "Content-Type: application/json\r\n",
                                                     R"({"error":"disk full"})");
                  return test::RawServer::Answer(
                      "HTTP/1.1 200 OK", "Content-Type: application/json\r\n",
                      R"({"url":"http://127.0.0.1:)" + std::to_string(server.port()) +
                          R"(/i/pic.png","delete":"http://127.0.0.1:)" +
                          std::to_string(server.port()) + R"(/del/abc?token=s3cret"})");
              }
              // The whole target is compared, query included: a deletion request that lost its
              // token would get the 404 below. The answer has two lines on purpose, for the check
              // that the message shows them as one.
              if (target == "/del/abc?token=s3cret")
                  return test::RawServer::Answer("HTTP/1.1 200 OK", "Content-Type: text/plain\r\n",
                                                 "Deleted.\nThe picture is gone.");
              return test::RawServer::Answer("HTTP/1.1 404 Not Found", "", "no");
          }) {}
    // The path brings its own leading slash: "/upload" is added to the base as it stands.
    QString url(const char* path) const {
        return QString::fromStdString(server.base()) + QLatin1String(path);
    }
    // Whole request lines in the order of arrival, such as "POST /upload HTTP/1.1", so a test can
    // check the method, the target and the number of requests at once.
    std::vector<std::string> targets() const {
        std::vector<std::string> out;
        for (const auto& r : server.requests())
            out.push_back(r.requestLine());
        return out;
    }
    // Declared before `server`, so it exists before the handler can read it and outlives the
    // server. It is atomic because a test may change it while the handler reads it on another
    // thread.
    std::atomic<int> status{200};
    test::RawServer server;
};

// OpenSSH's sshd on the loopback, with a configuration, host key and the client's key of its own
// in `folder`; ended with the object.
class LoopbackSshd {
public:
    explicit LoopbackSshd(const QString& folder) : folder_(folder) {}
    // Asked to end first and killed only after five seconds without an end. The last wait collects
    // the killed process, so that the QProcess member is not destroyed with its program still
    // running.
    ~LoopbackSshd() {
        if (sshd_.state() != QProcess::NotRunning) {
            sshd_.terminate();
            if (!sshd_.waitForFinished(5000))
                sshd_.kill();
            sshd_.waitForFinished(5000);
        }
    }
    // Looks for just what start() runs: sshd at its fixed path, ssh-keygen through the PATH. A
    // test asks this first and is skipped when it is false.
    static bool available() {
        return QFileInfo(QStringLiteral("/usr/sbin/sshd")).isExecutable() &&
               !QStandardPaths::findExecutable(QStringLiteral("ssh-keygen")).isEmpty();
    }
    // Empty when it listens, else why not.
    QString start() {
        // The order matters: the keys come first, because the fingerprint, the authorized keys and
        // the configuration are made from them, and sshd is started last. The folder must be
        // fresh, since neither ssh-keygen nor QFile::copy simply replaces an existing file.
        if (!QDir().mkpath(folder_))
            return QStringLiteral("no folder");
        const QString hostKey = folder_ + QStringLiteral("/host_ed25519");
        clientKey = folder_ + QStringLiteral("/id_ed25519");
        if (!keygen(hostKey) || !keygen(clientKey))
            return QStringLiteral("ssh-keygen failed");
        QProcess print;
        print.start(QStringLiteral("ssh-keygen"),
                    {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"),
                     QStringLiteral("-f"), hostKey + QStringLiteral(".pub")});
        print.waitForFinished(10000);
        // ssh-keygen -l prints the key's length, the fingerprint and a comment with spaces between
        // them, as in "256 SHA256:... name (ED25519)", so the second word is wanted. value(1)
        // gives an empty string when there is no such word.
        fingerprint =
            QString::fromUtf8(print.readAllStandardOutput()).split(QLatin1Char(' ')).value(1);
        if (!QFile::copy(clientKey + QStringLiteral(".pub"),
                         folder_ + QStringLiteral("/authorized_keys")))
            return QStringLiteral("no authorized keys");
        if (::geteuid() == 0)
            QDir().mkpath(QStringLiteral("/run/sshd")); // its privilege separation folder
        {
            // A port free a moment ago.
            const test::RawServer probe([](const test::RawRequest&) { return std::string(); });
            // The number is read while the probe still holds the port. The braces end the probe
            // before sshd starts, which could not bind the port otherwise.
            port = probe.port();
        }
        const QString config = folder_ + QStringLiteral("/sshd_config");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("no configuration");
        // Only the client's key can log in. StrictModes is off because sshd would otherwise turn
        // down authorized_keys for the permissions of the folders above it, and internal-sftp
        // needs no separate program. LogLevel INFO matters to this class: the "Server listening"
        // line awaited below is written at that level. arg(port) fills %1, and the next call fills
        // %2 and %3.
        file.write(QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\n"
                                  "PidFile %3/sshd.pid\nAuthorizedKeysFile %3/authorized_keys\n"
                                  "StrictModes no\nUsePAM no\nPermitRootLogin yes\n"
                                  "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                                  "LogLevel INFO\nSubsystem sftp internal-sftp\n")
                       .arg(port)
                       .arg(hostKey, folder_)
                       .toUtf8());
        // Closing writes out what is buffered, so sshd reads the complete configuration.
        file.close();
        // With -D sshd stays in the foreground and remains the process that the destructor ends;
        // with -e it logs to standard error, which is read below.
        sshd_.start(QStringLiteral("/usr/sbin/sshd"),
                    {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config});
        QByteArray said;
        const bool listening = QTest::qWaitFor(
            [&] {
                // The output is collected, because the line may arrive in pieces. The wait also
                // ends when sshd has stopped, so a bad configuration is reported at once and not
                // after ten seconds; that is why the text is checked again afterwards.
                said += sshd_.readAllStandardError();
                return said.contains("Server listening") || sshd_.state() == QProcess::NotRunning;
            },
            10000);
        if (!listening || !said.contains("Server listening"))
            return QStringLiteral("sshd did not start: ") + QString::fromUtf8(said);
        return {};
    }

    // These three are filled in by start() and mean nothing before it has returned an empty
    // string.
    int port = 0;
    QString clientKey;
    QString fingerprint;

private:
    static bool keygen(const QString& path) {
        QProcess p;
        // The empty argument after -N is the passphrase; without it ssh-keygen would ask for one
        // and wait. A program that cannot be started makes waitForFinished() false, so that counts
        // as a failure too.
        p.start(QStringLiteral("ssh-keygen"),
                {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                 QStringLiteral("-N"), QString(), QStringLiteral("-f"), path});
        return p.waitForFinished(10000) && p.exitCode() == 0;
    }

    QString folder_;
    QProcess sshd_;
};

// Sets an environment variable for the life of the object.
class EnvSet {
public:
    // The old value is read by the initializers, before the body replaces it. `had_` tells an
    // unset variable from an empty one, so the destructor can restore either. Only the pointer to
    // the name is kept, so it must outlive the object, as a literal does.
    EnvSet(const char* name, const QString& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value.toUtf8());
    }
    ~EnvSet() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    // A copy would put the old value back a second time, possibly while the first object is still
    // meant to be in force.
    EnvSet(const EnvSet&) = delete;
    EnvSet& operator=(const EnvSet&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

} // namespace

// Two forms run one after the other over the same preferences: the first stores the choice, the
// second has to find it again.
TEST_F(DestinationWindow, TheChooserListsDestinationsAfterTheHostsAndKeepsAChoiceByName) {
    keep(QStringLiteral("Zeta"));
    keep(QStringLiteral("alpha"));
    {
        auto form = start();
        QComboBox* box = form->controls().ComboBox1;
        EXPECT_EQ(box->geometry(), QRect(258, 4, 112, 21));
        // The names are sorted without regard to case: comparing character codes would put "Zeta"
        // before "alpha".
        EXPECT_EQ(items(box), QStringList({hosts.vimbraDomain(), hosts.korvelDomain(),
                                           QStringLiteral("alpha"), QStringLiteral("Zeta")}));
        // Entries 0 and 1 are the built-in hosts, 2 is "alpha" and 3 is "Zeta". Once "Beta" is
        // added, "Zeta" moves to 4, so a choice remembered by its index would now mean "Beta".
        box->setCurrentIndex(3);
        // A destination added meanwhile: listed in its place, the choice stays.
        keep(QStringLiteral("Beta"));
        form->ReloadDestinations();
        EXPECT_EQ(items(box).mid(2), QStringList({QStringLiteral("alpha"), QStringLiteral("Beta"),
                                                  QStringLiteral("Zeta")}));
        EXPECT_EQ(box->currentText(), QStringLiteral("Zeta"));
    }
    // Stored by name; the index says the Vimbra host for versions that know no destinations.
    EXPECT_EQ(fp.preferences->value(QStringLiteral("ComboBox1_Destination")),
              QStringLiteral("Zeta"));
    // Not 4, the entry's place in the list: a reader that knows just the two hosts could do
    // nothing with that number.
    EXPECT_EQ(fp.preferences->value(QStringLiteral("ComboBox1_ItemIndex")), QStringLiteral("0"));
    {
        auto form = start();
        EXPECT_EQ(form->controls().ComboBox1->currentText(), QStringLiteral("Zeta"));
        // Choosing a built-in host has to clear the stored name as well, or the next start would
        // go back to "Zeta".
        form->controls().ComboBox1->setCurrentIndex(1);
    }
    EXPECT_EQ(fp.preferences->value(QStringLiteral("ComboBox1_Destination")), QString());
    EXPECT_EQ(fp.preferences->value(QStringLiteral("ComboBox1_ItemIndex")), QStringLiteral("1"));
}

TEST_F(DestinationWindow, AGoneDestinationFallsBackToTheVimbraHostSaidOnce) {
    keep(QStringLiteral("Kept"));
    // Stored by hand, as a run would leave it whose destination was removed afterwards.
    fp.preferences->setValue(QStringLiteral("ComboBox1_Destination"), QStringLiteral("Gone"));
    fp.preferences->setValue(QStringLiteral("ComboBox1_ItemIndex"), QStringLiteral("0"));
    auto form = start();
    const auto& c = form->controls();
    EXPECT_EQ(c.ComboBox1->currentIndex(), 0);
    const QString said = QStringLiteral("The upload destination \"Gone\" no longer exists; "
                                        "pictures go to %1.")
                             .arg(hosts.vimbraDomain());
    EXPECT_EQ(c.Label1->text(), said);
    // Emptied so that a repeated message would show: the second reload must not report the same
    // missing destination again.
    c.Label1->clear();
    form->ReloadDestinations();
    EXPECT_TRUE(c.Label1->text().isEmpty());

    // One chosen now and removed from the store behind the window's back.
    c.ComboBox1->setCurrentIndex(2);
    // The store's folder is deleted directly, so the window learns of it only through the reload
    // that follows. Just the two hosts are left in the list then.
    ASSERT_TRUE(QDir(home.filePath(QStringLiteral("dest"))).removeRecursively());
    form->ReloadDestinations();
    EXPECT_EQ(c.ComboBox1->currentIndex(), 0);
    EXPECT_EQ(items(c.ComboBox1).size(), 2);
    EXPECT_TRUE(c.Label1->text().contains(QStringLiteral("\"Kept\" no longer exists")));
}

TEST_F(DestinationWindow, AnUploadToADestinationIsLoggedWithItAndDeletedFromTheHost) {
    LoopbackDestination server;
    const QString name = keep(QStringLiteral("Loopback"), server.url("/upload"));
    setOption("OptEnableLogging", true);
    setOption("OptCopyToClipboard", true);
    auto form = start();
    const auto& c = form->controls();
    c.ComboBox1->setCurrentIndex(2);
    // A precondition of the request count below: the option is on and still must not cause a
    // second request.
    ASSERT_TRUE(c.directlink->isChecked());
    ASSERT_TRUE(uploadOne(*form, picture(QStringLiteral("shot.png"))));

    const QString address = server.url("/i/pic.png");
    // One request: "Direct Link" means nothing to a destination.
    EXPECT_EQ(server.targets(), std::vector<std::string>({"POST /upload HTTP/1.1"}));
    // The picture is sent under its own file name, not under a made-up one.
    EXPECT_TRUE(server.server.requests()[0].body.find("filename=\"shot.png\"") !=
                std::string::npos);
    EXPECT_TRUE(fp.dialogs->messages().isEmpty())
        << fp.dialogs->messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->state().LastUploadUrl, address);
    EXPECT_EQ(fp.clipboard->textValue, address);
    EXPECT_TRUE(c.Label1->text().startsWith(QStringLiteral("Picture sent!")));
    EXPECT_EQ(c.ProgressBarVista1->value(), c.ProgressBarVista1->maximum());

    ASSERT_EQ(c.ListView1->topLevelItemCount(), 1);
    QTreeWidgetItem* row = c.ListView1->topLevelItem(0);
    EXPECT_EQ(row->text(3), address);
    // The extras of a log row are numbered: 0 is the destination's kept name, 1 its deletion
    // address and 2 the stored path. An upload fills 1 or 2 according to the kind of destination.
    EXPECT_EQ(LogRowExtra(row, 0), name);
    const QString deletion = server.url("/del/abc?token=s3cret");
    EXPECT_EQ(LogRowExtra(row, 1), deletion);
    QFile log(form->uploadLog().LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    EXPECT_TRUE(bytes.contains("<Destination>Loopback</Destination>"));
    // Read again as a version without destinations reads it.
    EXPECT_EQ(ParseListViewXML(bytes, UploadLogCaptions())[0].value(3), address);

    // "Delete from host" is offered for this row only.
    UploadLogController& logPanel = form->uploadLog();
    QAction* deleteItem =
        logPanel.PopupMenu2()->findChild<QAction*>(QStringLiteral("DeleteFromHost1"));
    ASSERT_NE(deleteItem, nullptr);
    // A row added without any extras, like that of a picture on a built-in host; it becomes row 1,
    // below the uploaded one.
    logPanel.AddLog(QStringLiteral("http://example.org/host.png"), QStringLiteral("/h.png"));
    c.ListView1->setCurrentItem(c.ListView1->topLevelItem(1));
    // The menu is never opened here, so its signal is sent by hand; the item is enabled or
    // disabled for the current row in answer to it.
    Q_EMIT logPanel.PopupMenu2()->aboutToShow();
    EXPECT_FALSE(deleteItem->isEnabled());
    c.ListView1->setCurrentItem(row);
    Q_EMIT logPanel.PopupMenu2()->aboutToShow();
    EXPECT_TRUE(deleteItem->isEnabled());

    // Asked first: No sends nothing.
    fp.dialogs->confirmAnswers = {false};
    // The question and the request both run inside trigger(), which is why the results can be
    // checked on the next line without waiting.
    deleteItem->trigger();
    EXPECT_EQ(server.targets().size(), 1u);
    ASSERT_EQ(fp.dialogs->shown.back().what, QStringLiteral("confirm"));
    EXPECT_EQ(fp.dialogs->shown.back().text,
              QStringLiteral("Delete this picture from 127.0.0.1?\n") + address);
    // Yes: the deletion address is requested and the answer shown, cut to one line.
    fp.dialogs->confirmAnswers = {true};
    deleteItem->trigger();
    ASSERT_EQ(server.targets().size(), 2u);
    EXPECT_EQ(server.targets()[1], "GET /del/abc?token=s3cret HTTP/1.1");
    // The server sent "Deleted." and the rest on two lines; the message has a space in place of
    // the line break.
    EXPECT_EQ(fp.dialogs->messages().last(),
              QStringLiteral("127.0.0.1 answered the deletion with HTTP status 200.\n"
                             "Deleted. The picture is gone."));
}

// A bucket on the loopback (the signatures are checked by the storage tests): every key is free,
// stored and removed.
TEST_F(DestinationWindow, AnUploadToStorageLogsTheStoredPathAndDeletesItFromTheHost) {
    test::RawServer server([](const test::RawRequest& r) {
        const std::string line = r.requestLine();
        const auto starts = [&line](const char* method) { return line.rfind(method, 0) == 0; };
        // The HEAD request asks whether the name is taken. The 404 says it is free, so the picture
        // keeps the name shot.png and the PUT follows.
        if (starts("HEAD "))
            return test::RawServer::Answer("HTTP/1.1 404 Not Found", "", "");
        if (starts("PUT "))
            return test::RawServer::Answer("HTTP/1.1 200 OK", "", "");
        if (starts("DELETE "))
            return test::RawServer::Answer("HTTP/1.1 204 No Content", "", "");
        return test::RawServer::Answer("HTTP/1.1 400 Bad Request", "", "");
    });
    const auto lines = [&server] {
        std::vector<std::string> out;
        for (const auto& r : server.requests())
            out.push_back(r.requestLine());
        return out;
    };
    const QString base = QString::fromStdString(server.base());
    // The address names the bucket "pics" and the folder "shots/" in it; the second argument is
    // the public address. So shot.png is stored as shots/shot.png, sent to /pics/shots/shot.png
    // and shown to the user as /pub/shot.png, without the folder.
    const destinations::ImportResult read = destinations::ParseStorageUrl(
        QStringLiteral("s3://pics/shots/?endpoint=%1&region=us-east-1").arg(base),
        base + QStringLiteral("/pub/"),
        {QString(), QStringLiteral("AKIDLOOPBACK"), QStringLiteral("s3cr3t-key")});
    ASSERT_TRUE(read.destination) << read.reason.toStdString();
    QString why;
    const QString name = destinations.add(*read.destination, &why).value_or(QString());
    ASSERT_FALSE(name.isEmpty()) << why.toStdString();
    setOption("OptEnableLogging", true);
    auto form = start();
    const auto& c = form->controls();
    c.ComboBox1->setCurrentIndex(2);
    ASSERT_TRUE(uploadOne(*form, picture(QStringLiteral("shot.png"))));
    EXPECT_TRUE(fp.dialogs->messages().isEmpty())
        << fp.dialogs->messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines(), std::vector<std::string>({"HEAD /pics/shots/shot.png HTTP/1.1",
                                                 "PUT /pics/shots/shot.png HTTP/1.1"}));
    const QString address = base + QStringLiteral("/pub/shot.png");
    EXPECT_EQ(form->state().LastUploadUrl, address);

    ASSERT_EQ(c.ListView1->topLevelItemCount(), 1);
    QTreeWidgetItem* row = c.ListView1->topLevelItem(0);
    EXPECT_EQ(row->text(3), address);
    EXPECT_EQ(LogRowExtra(row, 0), name);
    // Storage answers with no deletion address; the stored path is kept instead, and the deletion
    // request is made from it and the named destination.
    EXPECT_TRUE(LogRowExtra(row, 1).isEmpty());
    EXPECT_EQ(LogRowExtra(row, 2), QStringLiteral("shots/shot.png"));
    QFile log(form->uploadLog().LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    EXPECT_TRUE(bytes.contains("<StoredPath>shots/shot.png</StoredPath>")) << bytes.toStdString();
    // The log holds the destination's name and never its secret key, so deleting has to look the
    // destination up in the store.
    EXPECT_FALSE(bytes.contains("s3cr3t-key"));
    EXPECT_EQ(ParseListViewXML(bytes, UploadLogCaptions())[0].value(3), address);

    UploadLogController& logPanel = form->uploadLog();
    QAction* deleteItem =
        logPanel.PopupMenu2()->findChild<QAction*>(QStringLiteral("DeleteFromHost1"));
    ASSERT_NE(deleteItem, nullptr);
    c.ListView1->setCurrentItem(row);
    Q_EMIT logPanel.PopupMenu2()->aboutToShow();
    EXPECT_TRUE(deleteItem->isEnabled());

    // Asked first: No sends nothing.
    fp.dialogs->confirmAnswers = {false};
    deleteItem->trigger();
    EXPECT_EQ(lines().size(), 2u);
    ASSERT_EQ(fp.dialogs->shown.back().what, QStringLiteral("confirm"));
    // The question names the destination here, whereas a row with a deletion address is asked
    // about by that address's host.
    EXPECT_EQ(fp.dialogs->shown.back().text,
              QStringLiteral("Delete this picture from %1?\n%2").arg(name, address));
    // Yes: the object is deleted and the user told.
    fp.dialogs->confirmAnswers = {true};
    deleteItem->trigger();
    ASSERT_EQ(lines().size(), 3u);
    EXPECT_EQ(lines()[2], "DELETE /pics/shots/shot.png HTTP/1.1");
    EXPECT_EQ(fp.dialogs->messages().last(),
              QStringLiteral("shots/shot.png was deleted from %1.").arg(name));

    // The destination removed since: said, nothing asked or sent.
    ASSERT_TRUE(destinations.remove(name, &why)) << why.toStdString();
    const std::size_t shown = fp.dialogs->shown.size();
    deleteItem->trigger();
    EXPECT_EQ(lines().size(), 3u);
    ASSERT_EQ(fp.dialogs->shown.size(), shown + 1);
    EXPECT_EQ(fp.dialogs->shown.back().what, QStringLiteral("message"));
    EXPECT_EQ(fp.dialogs->shown.back().text,
              QStringLiteral("The picture cannot be deleted: the upload destination \"%1\" no "
                             "longer exists.")
                  .arg(name));
}

// The question about an unknown SFTP host key, driven through a scripted upload: only an
// unknown key is asked about, once; Yes tries again with the key accepted, No keeps the failure.
TEST_F(DestinationWindow, AnUnknownHostKeyIsAskedAboutOnceAndAcceptedTriesAgain) {
    // Any text would do, as nothing connects to a server here; it only has to come back unchanged
    // in the question and in the second try.
    const QString key = QStringLiteral("SHA256:q0gYk8mW2bd0yP1Zr3vN8lB1ZgY4b1a3K9cW2mQ7x5E");
    struct Case {
        const char* label;
        bool keyUnknown; // the first try fails for the host key (else for something else)
        bool answer;     // Yes to the question
        int tries;       // uploads run
        bool sent;
    };
    const Case cases[] = {
        {"accepted", true, true, 2, true},
        {"refused", true, false, 1, false},
        {"another failure", false, true, 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        fp.dialogs->shown.clear();
        fp.dialogs->confirmAnswers = {k.answer};
        std::vector<QString> accepted;
        // Stands in for the real upload and notes the accepted key of each try. An empty key
        // fails, any other succeeds, so "accepted" leaves an empty string and then the key in the
        // list, and "refused" just the empty string.
        const auto upload = [&](const destinations::StorageContext& context) {
            accepted.push_back(context.acceptedHostKey);
            destinations::UploadOutcome outcome;
            if (!context.acceptedHostKey.isEmpty()) {
                outcome.sent = true;
                return outcome;
            }
            outcome.error = QStringLiteral("refused");
            if (k.keyUnknown)
                outcome.unknownHostKey = key;
            return outcome;
        };
        const destinations::UploadOutcome outcome = UploadAskingForHostKey(
            upload, {}, QStringLiteral("files.example.org:2222"), *fp.dialogs);
        EXPECT_EQ(outcome.sent, k.sent);
        std::vector<QString> expected{QString()};
        if (k.tries == 2)
            expected.push_back(key);
        EXPECT_EQ(accepted, expected);
        // Everything shown is compared, kind and text together, so a second question or a stray
        // message would fail the case as well.
        QStringList asked;
        for (const auto& shown : fp.dialogs->shown)
            asked << shown.what + QLatin1Char(':') + shown.text;
        const QString question =
            QStringLiteral("confirm:The server files.example.org:2222 is not known yet. Its key's "
                           "fingerprint is %1.\nAccept this key and send the picture?")
                .arg(key);
        EXPECT_EQ(asked, k.keyUnknown ? QStringList(question) : QStringList());
    }
}

// An SFTP server not known yet: its fingerprint is asked about; No sends nothing, Yes keeps the key
// and sends the picture, which the log's "Delete from host" removes again.
TEST_F(DestinationWindow, AnUnknownSftpServerIsAskedAboutAndItsPictureDeletedFromTheLog) {
    if (!LoopbackSshd::available())
        GTEST_SKIP() << "OpenSSH's server is not installed";
    // The user's known hosts and the program's own file, in the test's folder.
    const EnvSet homeDir("HOME", home.filePath(QStringLiteral("user")));
    const EnvSet config("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")));
    LoopbackSshd sshd(home.filePath(QStringLiteral("sshd")));
    const QString started = sshd.start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QString srv = home.filePath(QStringLiteral("srv"));
    ASSERT_TRUE(QDir().mkpath(srv));
    const destinations::ImportResult read = destinations::ParseStorageUrl(
        QStringLiteral("sftp://%1@127.0.0.1:%2%3/?key=%4")
            .arg(QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name))
            .arg(sshd.port)
            .arg(srv, sshd.clientKey),
        QStringLiteral("https://pics.example/shots/"), {});
    ASSERT_TRUE(read.destination) << read.reason.toStdString();
    QString why;
    const QString name = destinations.add(*read.destination, &why).value_or(QString());
    ASSERT_FALSE(name.isEmpty()) << why.toStdString();
    setOption("OptEnableLogging", true);
    auto form = start();
    const auto& c = form->controls();
    c.ComboBox1->setCurrentIndex(2);
    // The fingerprint comes from ssh-keygen, so the comparison also checks that the program
    // reports the server's key in the same form.
    const QString question =
        HostKeyQuestion(QStringLiteral("127.0.0.1:%1").arg(sshd.port), sshd.fingerprint);
    ASSERT_TRUE(sshd.fingerprint.startsWith(QStringLiteral("SHA256:")));
    // The questions and messages, without the file dialog.
    const auto text = [](const std::vector<std::pair<QString, QString>>& shown) {
        QString out;
        for (const auto& [what, said] : shown)
            out += what + QLatin1Char(':') + said + QLatin1Char('|');
        return out.toStdString();
    };
    // Returns what was shown since the last call and empties the list, so each step below is
    // judged on its own dialogs. File dialogs are left out, since every upload opens one.
    const auto said = [&] {
        std::vector<std::pair<QString, QString>> out;
        for (const auto& shown : fp.dialogs->shown)
            if (shown.what != QStringLiteral("open"))
                out.emplace_back(shown.what, shown.text);
        fp.dialogs->shown.clear();
        return out;
    };

    fp.dialogs->confirmAnswers = {false};
    ASSERT_TRUE(uploadOne(*form, picture(QStringLiteral("shot.png"))));
    const auto refused = said();
    // First the question, then the failure with the fingerprint in it. Nothing may be in the
    // folder or the log after a No.
    ASSERT_EQ(refused.size(), 2u) << text(refused);
    EXPECT_EQ(refused[0], std::make_pair(QStringLiteral("confirm"), question));
    EXPECT_EQ(refused[1].first, QStringLiteral("message"));
    EXPECT_TRUE(refused[1].second.contains(sshd.fingerprint)) << refused[1].second.toStdString();
    EXPECT_EQ(c.ListView1->topLevelItemCount(), 0);
    EXPECT_TRUE(QDir(srv).entryList(QDir::Files).isEmpty());

    fp.dialogs->confirmAnswers = {true};
    ASSERT_TRUE(uploadOne(*form, picture(QStringLiteral("shot.png"))));
    const auto accepted = said();
    ASSERT_EQ(accepted.size(), 1u) << text(accepted);
    EXPECT_EQ(accepted[0], std::make_pair(QStringLiteral("confirm"), question));
    EXPECT_EQ(QDir(srv).entryList(QDir::Files), QStringList(QStringLiteral("shot.png")));
    ASSERT_EQ(c.ListView1->topLevelItemCount(), 1);
    QTreeWidgetItem* row = c.ListView1->topLevelItem(0);
    EXPECT_EQ(row->text(3), QStringLiteral("https://pics.example/shots/shot.png"));
    EXPECT_TRUE(LogRowExtra(row, 2).endsWith(QStringLiteral("shot.png")));
    QFile kept(home.filePath(QStringLiteral("config/VimbraUploader/known_hosts")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().startsWith(
        QStringLiteral("[127.0.0.1]:%1 ssh-ed25519 ").arg(sshd.port).toUtf8()));

    // Known now: the next picture goes without a question.
    ASSERT_TRUE(uploadOne(*form, picture(QStringLiteral("next.png"))));
    const auto known = said();
    EXPECT_TRUE(known.empty()) << text(known);

    // `row` is still that of shot.png although next.png was sent after it, so the check of the
    // folder at the end shows that only the selected picture was deleted.
    c.ListView1->setCurrentItem(row);
    fp.dialogs->confirmAnswers = {true};
    QAction* deleteItem =
        form->uploadLog().PopupMenu2()->findChild<QAction*>(QStringLiteral("DeleteFromHost1"));
    ASSERT_NE(deleteItem, nullptr);
    Q_EMIT form->uploadLog().PopupMenu2()->aboutToShow();
    deleteItem->trigger();
    const auto deleted = said();
    ASSERT_EQ(deleted.size(), 2u) << text(deleted);
    EXPECT_EQ(
        deleted[1],
        std::make_pair(QStringLiteral("message"),
                       QStringLiteral("%1 was deleted from %2.").arg(LogRowExtra(row, 2), name)));
    EXPECT_EQ(QDir(srv).entryList(QDir::Files), QStringList(QStringLiteral("next.png")));
}

TEST_F(DestinationWindow, ARefusedUploadIsShownAndNotLogged) {
    LoopbackDestination server;
    server.status = 500;
    // The extra text starts with a comma because it is added after the last field of the
    // description. With it the message takes "disk full" from the server's answer and adds the
    // status.
    keep(QStringLiteral("Loopback"), server.url("/upload"),
         QStringLiteral(R"(,"ErrorMessage":"{json:error}")"));
    setOption("OptEnableLogging", true);
    auto form = start();
    const auto& c = form->controls();
    c.ComboBox1->setCurrentIndex(2);
    ASSERT_TRUE(uploadOne(*form, picture(QStringLiteral("shot.png"))));
    EXPECT_EQ(
        fp.dialogs->messages(),
        QStringList(QStringLiteral("The host refused the picture: disk full (HTTP status 500)")));
    EXPECT_EQ(c.ListView1->topLevelItemCount(), 0);
    EXPECT_TRUE(form->state().LastUploadUrl.isEmpty());
    EXPECT_FALSE(c.Label1->text().startsWith(QStringLiteral("Picture sent!")));
}

TEST_F(DestinationWindow, AHandOffNamesADestinationOrQueuesNothing) {
    keep(QStringLiteral("My host"));
    auto form = start();
    const auto& c = form->controls();
    const QString pic = picture(QStringLiteral("a.png"));
    const auto exists = [](const QString& p) { return QFileInfo(p).isFile(); };
    // Held back from uploading: only the queue is looked at.
    form->ContinueUploadsTimer.setInterval(60000);

    // A name that is not in the store stops the whole hand-off: the picture exists, yet it must
    // not go to the chosen host instead.
    HandOffMessage(HandOffId, QStringLiteral("\"%1\" destination=Nobody").arg(pic), exists,
                   form->upload().handOffTarget());
    EXPECT_EQ(c.FilesList->topLevelItemCount(), 0);
    EXPECT_EQ(c.ComboBox1->currentIndex(), 0);
    EXPECT_TRUE(c.Label1->text().contains(QStringLiteral("\"Nobody\"")));

    // The space in the name is written as %20. arg() replaces only the lowest-numbered marker,
    // here %1, and leaves %20 alone; a second arg() call on this text would replace it.
    HandOffMessage(HandOffId, QStringLiteral("\"%1\" destination=My%20host").arg(pic), exists,
                   form->upload().handOffTarget());
    EXPECT_EQ(c.FilesList->topLevelItemCount(), 1);
    EXPECT_EQ(c.ComboBox1->currentText(), QStringLiteral("My host"));
    // Empties the queue, so that nothing is left to be uploaded when the form ends.
    form->upload().cycle().Clearlist1Click();
}

TEST_F(DestinationWindow, ADroppedDescriptionIsOfferedNotUploaded) {
    auto form = start();
    const auto& c = form->controls();
    // The file is closed, and with that written out, when the function returns, so it is complete
    // before the path is used.
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(home.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    const QString good = write(QStringLiteral("mine.sxcu"),
                               R"({"Name":"Mine","DestinationType":"ImageUploader",
                                   "RequestMethod":"POST","Body":"MultipartFormData",
                                   "RequestURL":"https://pics.example.org/up?key=k",
                                   "FileFormName":"f"})");
    // Refused because it describes an uploader for text. The capital suffix shows that
    // descriptions are recognised whatever the case of their ending.
    const QString bad =
        write(QStringLiteral("text.SXCU"),
              R"({"Name":"T","DestinationType":"TextUploader","RequestURL":"https://x.org/"})");
    // Sends the form the two events of a real drop, entering first. Then the queued calls are
    // delivered, so an offer put off until after the drop has been made, and answered from the
    // script, before this returns.
    const auto dropFile = [&](const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &dropped);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    };

    fp.dialogs->confirmAnswers = {false};
    dropFile(good);
    ASSERT_FALSE(fp.dialogs->shown.empty());
    // Only the host is shown; the path and the query, which may hold a key, stay out of the
    // question.
    EXPECT_EQ(fp.dialogs->shown.back().text,
              QStringLiteral("Add the upload destination \"Mine\"? It sends pictures to "
                             "pics.example.org."));
    EXPECT_TRUE(destinations.names().isEmpty());

    fp.dialogs->confirmAnswers = {true};
    dropFile(good);
    EXPECT_EQ(destinations.names(), QStringList(QStringLiteral("Mine")));
    EXPECT_EQ(items(c.ComboBox1).mid(2), QStringList(QStringLiteral("Mine")));
    EXPECT_EQ(c.Label1->text(), QStringLiteral("Upload destination \"Mine\" added."));
    // The description itself must not land among the pictures waiting for upload.
    EXPECT_EQ(c.FilesList->topLevelItemCount(), 0);

    dropFile(bad);
    ASSERT_EQ(fp.dialogs->shown.back().what, QStringLiteral("message"));
    EXPECT_TRUE(fp.dialogs->shown.back().text.startsWith(
        QStringLiteral("Not an upload destination: ") + bad + QStringLiteral(" is refused: ")))
        << fp.dialogs->shown.back().text.toStdString();
    EXPECT_EQ(destinations.names(), QStringList(QStringLiteral("Mine")));

    // Handed over (vimbra-send FILE.sxcu, a file manager's "Open"): offered the same way.
    fp.dialogs->confirmAnswers = {true};
    HandOffMessage(
        HandOffId, QLatin1Char('"') + good + QLatin1Char('"'),
        [](const QString& p) { return QFileInfo(p).isFile(); }, form->upload().handOffTarget());
    // "Mine" is already in the store, so the same file handed over again is kept as "Mine (2)" and
    // does not replace the first.
    EXPECT_EQ(destinations.names(),
              QStringList({QStringLiteral("Mine"), QStringLiteral("Mine (2)")}));
    EXPECT_EQ(c.FilesList->topLevelItemCount(), 0);
}

TEST_F(DestinationWindow, CancelEndsTheUploadToADestinationAndTheQueueGoesOn) {
    LoopbackDestination server;
    // Requests to /upload are received but not answered, which leaves the upload under way for as
    // long as the test needs.
    server.server.holdPrefix("/upload");
    keep(QStringLiteral("Loopback"), server.url("/upload"));
    setOption("OptEnableLogging", true);
    auto form = start();
    const auto& c = form->controls();
    c.ComboBox1->setCurrentIndex(2);
    UploadCycle& cycle = form->upload().cycle();
    QString statusAfterCancel;
    // Stays -1 if the timer never got to click, which the check for 1 below would show.
    int pendingAfterCancel = -1;
    // Clicked once the request is held by the server, from inside the nested loop of the wait.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Both conditions are needed: the state alone could be reached before the request has
        // arrived, and the click would then not interrupt a request that the server holds.
        if (cycle.state() != UploadCycle::State::Uploading || server.server.requests().empty())
            return;
        // Stopped before the click, so that the second picture, which also reaches the server, is
        // not cancelled as well.
        poll.stop();
        c.ButtonCancel->click();
        // Taken at once, because the label and the queue change as soon as the next picture
        // starts. One entry is left at this moment: b.png.
        statusAfterCancel = c.Label1->text();
        pendingAfterCancel = c.FilesList->topLevelItemCount();
    });
    poll.start();
    cycle.QueueFiles({picture(QStringLiteral("a.png")), picture(QStringLiteral("b.png"))});
    // The second picture is held too; the test ends once the first has failed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fp.dialogs->messages().isEmpty(); }, 20000));
    EXPECT_EQ(statusAfterCancel, QStringLiteral("Aborted..."));
    EXPECT_EQ(pendingAfterCancel, 1);
    EXPECT_EQ(fp.dialogs->messages().value(0), QStringLiteral("The upload was cancelled"));
    EXPECT_EQ(c.ListView1->topLevelItemCount(), 0);
    EXPECT_FALSE(form->state().UploadInProgress);
    // b.png is still held by the server, so the cycle has to be ended by hand and be idle before
    // the form is destroyed.
    cycle.MenuItem1Click();
    ASSERT_TRUE(waitIdle(*form));
}

// Destinations added or removed outside the window (vimbra-upload --add-destination) are listed
// as the folder changes, also when the folder is only made by the first one.
TEST_F(DestinationWindow, TheListFollowsTheFolder) {
    const QString folder = home.filePath(QStringLiteral("dest"));
    // The folder must not exist yet: a watch on it alone could not see it being made, and this
    // case is the first one checked.
    ASSERT_FALSE(QFileInfo::exists(folder));
    auto form = start();
    WatchDestinations(folder, *form);
    const QComboBox* box = form->controls().ComboBox1;
    // Changes arrive through the event loop with some delay, so the list is polled for up to ten
    // seconds. The two built-in hosts at its head are left out of the comparison.
    const auto listed = [&](const QStringList& names) {
        return QTest::qWaitFor([&] { return items(box).mid(2) == names; }, 10000);
    };
    keep(QStringLiteral("First"));
    EXPECT_TRUE(listed({QStringLiteral("First")}))
        << items(box).join(QLatin1Char('|')).toStdString();
    // The first addition made the folder, this one changes a folder that is already there; both
    // have to be noticed.
    keep(QStringLiteral("Second"));
    EXPECT_TRUE(listed({QStringLiteral("First"), QStringLiteral("Second")}));
    // Removing the folder itself has to empty the list too, down to the built-in hosts.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_TRUE(listed({}));
}
