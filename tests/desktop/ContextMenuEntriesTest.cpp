// The file manager's "Upload to ..." entries: written and removed by the settings window's
// context-menu boxes, never touching files of the same names we did not write, and, when run,
// handing the chosen pictures to the running program.
#include "app/Startup.h"
#include "app/handoff/HandOffPane.h"
#include "handoff/RecordingTarget.h"
#include "platform/fake/FakePlatform.h"
#include "platform/linux/desktop/FileManagerEntries.h"
#include "platform/linux/handoff/LocalHandOffServer.h"
#include "settings/SettingsWindow.h"
#include "uplog/QStringPrinter.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vimbra;

namespace {

const QString kVimbraFiles[] = {
    QStringLiteral("applications/vimbra-uploader-upload-vimbra.desktop"),
    QStringLiteral("kio/servicemenus/vimbra-uploader-upload-vimbra.desktop"),
    QStringLiteral("nautilus/scripts/Upload to Vimbra host"),
};
const QString kKorvelFiles[] = {
    QStringLiteral("applications/vimbra-uploader-upload-korvel.desktop"),
    QStringLiteral("kio/servicemenus/vimbra-uploader-upload-korvel.desktop"),
    QStringLiteral("nautilus/scripts/Upload to Korvel host"),
};
// "Edit and upload", there while either host's entries are.
const QString kEditFiles[] = {
    QStringLiteral("applications/vimbra-uploader-edit.desktop"),
    QStringLiteral("kio/servicemenus/vimbra-uploader-edit.desktop"),
    QStringLiteral("nautilus/scripts/Edit and upload"),
};

// Every file below `root`, relative to it, sorted.
QStringList FilesUnder(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

struct ContextMenuBoxes : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(data.isValid());
        fp.paths->appData = home.path();
        fp.preferences->values.insert(
            QStringLiteral("Hosts/VersionCheck"),
            QStringLiteral("http://127.0.0.1:9/apps/versioncheck.php?app=VimbraUploader"));
        fp.platform.contextMenus = std::make_unique<FileManagerEntries>(
            data.path(), QStringLiteral("/opt/vimbra/bin/vimbra-send"));
    }
    // Ticks the boxes as given and closes the settings window, which saves the preferences.
    void tickAndClose(TSettings& settings, bool vimbra, bool korvel) {
        settings.show();
        settings.button(QStringLiteral("ContextVimbra"))->setChecked(vimbra);
        settings.button(QStringLiteral("ContextKorvel"))->setChecked(korvel);
        settings.close();
    }
    QTemporaryDir home, data;
    fake::FakePlatform fp;
};

} // namespace

TEST_F(ContextMenuBoxes, TickingAndUntickingWritesAndRemovesExactlyOurEntries) {
    ProgramWindows w = StartProgram(fp.platform);
    struct Step {
        bool vimbra, korvel;
    } steps[] = {{false, false}, {true, false}, {true, true}, {false, true},
                 {false, false}, {false, true}, {true, true}, {true, false}};
    for (const Step& s : steps) {
        tickAndClose(*w.settings, s.vimbra, s.korvel);
        QStringList expected;
        if (s.vimbra)
            for (const QString& f : kVimbraFiles)
                expected << f;
        if (s.korvel)
            for (const QString& f : kKorvelFiles)
                expected << f;
        if (s.vimbra || s.korvel)
            for (const QString& f : kEditFiles)
                expected << f;
        expected.sort();
        EXPECT_EQ(FilesUnder(data.path()), expected)
            << "vimbra " << s.vimbra << " korvel " << s.korvel;
    }
    // The service menu and the script must be executable, or the file managers ignore them.
    for (const QString& f : {kVimbraFiles[1], kVimbraFiles[2]})
        EXPECT_TRUE(QFileInfo(QDir(data.path()).filePath(f)).isExecutable()) << f.toStdString();
    // The desktop files name the sender in TryExec, so that menus hide them once it is gone.
    for (const QString& f : {kVimbraFiles[0], kVimbraFiles[1]})
        EXPECT_TRUE(ReadAll(QDir(data.path()).filePath(f))
                        .split('\n')
                        .contains("TryExec=/opt/vimbra/bin/vimbra-send"))
            << f.toStdString();
}

TEST_F(ContextMenuBoxes, TheBoxesAtTheEndOfTheProgramDecide) {
    fp.preferences->values.insert(QStringLiteral("ContextVimbra_Checked"), QStringLiteral("false"));
    fp.preferences->values.insert(QStringLiteral("ContextKorvel_Checked"), QStringLiteral("true"));
    { ProgramWindows w = StartProgram(fp.platform); }
    QStringList expected(std::begin(kKorvelFiles), std::end(kKorvelFiles));
    expected << QStringList(std::begin(kEditFiles), std::end(kEditFiles));
    expected.sort();
    EXPECT_EQ(FilesUnder(data.path()), expected);
}

TEST_F(ContextMenuBoxes, FilesOfOurNamesThatWeDidNotWriteAreLeftAlone) {
    const QDir root(data.path());
    QStringList all;
    for (const QString& f : kVimbraFiles)
        all << f;
    for (const QString& f : kKorvelFiles)
        all << f;
    for (const QString& f : kEditFiles)
        all << f;
    for (const QString& f : all) {
        ASSERT_TRUE(root.mkpath(QFileInfo(root.filePath(f)).path()));
        QFile foreign(root.filePath(f));
        ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
        foreign.write("the user's own " + f.toUtf8() + "\nX-VimbraUploader-Entry=other\n");
    }
    // A link of our name to a file that carries our mark is not ours either.
    const QString target = root.filePath(QStringLiteral("elsewhere.desktop"));
    QFile::remove(root.filePath(kVimbraFiles[0]));
    {
        QFile marked(target);
        ASSERT_TRUE(marked.open(QIODevice::WriteOnly));
        marked.write("X-VimbraUploader-Entry=vimbra\n");
    }
    ASSERT_TRUE(QFile::link(target, root.filePath(kVimbraFiles[0])));

    ProgramWindows w = StartProgram(fp.platform);
    for (bool ticked : {true, false}) {
        tickAndClose(*w.settings, ticked, ticked);
        for (const QString& f : all.mid(1))
            EXPECT_EQ(ReadAll(root.filePath(f)),
                      "the user's own " + f.toUtf8() + "\nX-VimbraUploader-Entry=other\n")
                << f.toStdString() << (ticked ? " ticked" : " unticked");
        EXPECT_TRUE(QFileInfo(root.filePath(kVimbraFiles[0])).isSymLink());
        EXPECT_EQ(ReadAll(target), "X-VimbraUploader-Entry=vimbra\n");
    }
}

namespace {

// The Exec value of `group` in a desktop entry, read as a file manager reads it.
QString ExecOf(const QString& path, const QString& group) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString current;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')))
            current = line.mid(1, line.size() - 2);
        else if (current == group && line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    }
    return {};
}

// Expands an Exec value into a command line as the desktop-entry rules say: the string
// escapes first, then quoting, then the field codes (%F: the files, %%: a percent sign).
QStringList ExpandExec(const QString& value, const QStringList& files) {
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value[++i];
            unescaped += n == QLatin1Char('n')   ? QStringLiteral("\n")
                         : n == QLatin1Char('t') ? QStringLiteral("\t")
                         : n == QLatin1Char('r') ? QStringLiteral("\r")
                         : n == QLatin1Char('s') ? QStringLiteral(" ")
                                                 : QString(n);
        } else {
            unescaped += value[i];
        }
    }
    QStringList args;
    QString arg;
    bool inArg = false, quoted = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < unescaped.size())
                arg += unescaped[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                arg += c;
        } else if (c == QLatin1Char('"')) {
            quoted = inArg = true;
        } else if (c == QLatin1Char(' ')) {
            if (inArg)
                args << arg;
            arg.clear();
            inArg = false;
        } else {
            arg += c;
            inArg = true;
        }
    }
    if (inArg)
        args << arg;
    QStringList expanded;
    for (const QString& a : args) {
        if (a == QLatin1String("%F"))
            expanded << files;
        else
            expanded << QString(a).replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return expanded;
}

struct EntryRun : ::testing::Test {
    void SetUp() override {
        for (const QTemporaryDir* d : {&data, &runtime, &work})
            ASSERT_TRUE(d->isValid());
        // The sender lives in a folder whose name needs every kind of quoting.
        const QString bin =
            QDir(work.path()).filePath(QStringLiteral("my \"tools\" $HOME `x` 100% it's\\bin"));
        ASSERT_TRUE(QDir().mkpath(bin));
        sender = QDir(bin).filePath(QStringLiteral("vimbra-send"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VIMBRA_SEND_PATH), sender));
        pictures = QDir(work.path()).filePath(QStringLiteral("my pictures"));
        ASSERT_TRUE(QDir().mkpath(pictures));
        for (const QString& name : {QStringLiteral("a.png"), QStringLiteral("-b c.jpg")}) {
            QFile f(QDir(pictures).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        server = std::make_unique<LocalHandOffServer>(
            QDir(runtime.path()).filePath(QStringLiteral("VimbraUploader")));
        pane = std::make_unique<HandOffPane>(*server, target);
        QString error;
        ASSERT_TRUE(pane->Listen(error)) << error.toStdString();
        pane->Release(); // as after the program's first tick
    }

    // Runs a command line in the pictures' folder while this thread serves the channel.
    int run(const QStringList& command) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(pictures);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QSignalSpy finished(&p, &QProcess::finished);
        p.start(command.first(), command.mid(1));
        if (!p.waitForStarted() || !finished.wait(30000))
            return -1;
        return p.exitCode();
    }

    QTemporaryDir data, runtime, work;
    QString sender, pictures;
    RecordingTarget target;
    std::unique_ptr<LocalHandOffServer> server;
    std::unique_ptr<HandOffPane> pane;
};

} // namespace

TEST_F(EntryRun, EachEntryHandsBothPicturesAndItsHostToTheProgram) {
    FileManagerEntries entries(data.path(), sender);
    entries.Apply(true, true);
    const QDir root(data.path());
    const QString a = QDir(pictures).filePath(QStringLiteral("a.png"));
    const QString b = QDir(pictures).filePath(QStringLiteral("-b c.jpg"));
    for (const auto& [host, index, files] :
         {std::tuple{QStringLiteral("vimbra"), 0, &kVimbraFiles},
          std::tuple{QStringLiteral("korvel"), 1, &kKorvelFiles}}) {
        // File managers give desktop entries absolute paths, and scripts the names in the
        // pictures' folder.
        const QStringList commands[] = {
            ExpandExec(ExecOf(root.filePath((*files)[0]), QStringLiteral("Desktop Entry")), {a, b}),
            ExpandExec(ExecOf(root.filePath((*files)[1]), QStringLiteral("Desktop Action upload")),
                       {a, b}),
            {root.filePath((*files)[2]), QStringLiteral("a.png"), QStringLiteral("-b c.jpg")},
        };
        for (const QStringList& command : commands) {
            target.events.clear();
            ASSERT_FALSE(command.isEmpty());
            EXPECT_EQ(run(command), 0) << command.join(QLatin1Char('|')).toStdString();
            // Answered at once, carried out from the event loop.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return target.events.contains(QStringLiteral("show after files")); }, 5000));
            EXPECT_EQ(target.events,
                      QStringList({QStringLiteral("add ") + a, QStringLiteral("add ") + b,
                                   QStringLiteral("host %1").arg(index), QStringLiteral("arm"),
                                   QStringLiteral("show after files")}))
                << command.join(QLatin1Char('|')).toStdString();
        }
    }
}

TEST_F(EntryRun, EditAndUploadHandsThePicturesToTheEditor) {
    FileManagerEntries(data.path(), sender).Apply(false, true);
    const QDir root(data.path());
    const QString a = QDir(pictures).filePath(QStringLiteral("a.png"));
    const QString b = QDir(pictures).filePath(QStringLiteral("-b c.jpg"));
    const QStringList commands[] = {
        ExpandExec(ExecOf(root.filePath(kEditFiles[0]), QStringLiteral("Desktop Entry")), {a, b}),
        ExpandExec(ExecOf(root.filePath(kEditFiles[1]), QStringLiteral("Desktop Action upload")),
                   {a, b}),
        {root.filePath(kEditFiles[2]), QStringLiteral("a.png"), QStringLiteral("-b c.jpg")},
    };
    for (const QStringList& command : commands) {
        target.events.clear();
        ASSERT_FALSE(command.isEmpty());
        EXPECT_EQ(run(command), 0) << command.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !target.events.isEmpty(); }, 5000));
        EXPECT_EQ(target.events, QStringList{QStringLiteral("edit ") + a + QLatin1Char('|') + b})
            << command.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(EntryRun, TheOpenWithEntryIsAValidDesktopEntry) {
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    FileManagerEntries(data.path(), sender).Apply(true, false);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(validator, {QDir(data.path()).filePath(kVimbraFiles[0])});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
}
