// The settings' window of the user's destinations, driven with scripted dialogs.
#include "settings/DestinationsWindow.h"
#include "hosts/destinations/DestinationFolder.h"
#include "hosts/destinations/SecretKeepingStore.h"
#include "hosts/destinations/SxcuImport.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeSecretStore.h"
#include "settings/DestinationForm.h"
#include "settings/SettingsWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in QString's own
// namespace, the global one, and not inside vimbra. The quotes make an empty text or a trailing
// space visible in a failure message.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// PrintTo serves only the values that an assertion compares. Text streamed after an assertion,
// such as the form's reason or the result shown, needs this operator as well.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}

namespace vimbra::destinations {
namespace {

QString S(const char* s) {
    return QString::fromUtf8(s);
}

// Both values go into the JSON unescaped, so a quote or backslash in either would break it. The
// two-argument arg() fills %1 and %2 in one pass, so a "%2" inside the name is not replaced in
// turn. The bearer token is the secret that later checks look for.
QString Description(const QString& name, const QString& requestUrl) {
    return QStringLiteral(R"({"Version": "15.0.0", "Name": "%1", "DestinationType": "ImageUploader",
        "RequestURL": "%2", "Headers": {"Authorization": "Bearer tok-1"},
        "Body": "MultipartFormData", "FileFormName": "image",
        "URL": "{json:data.link}", "DeletionURL": "{json:data.delete}"})")
        .arg(name, requestUrl);
}

// Holds a window over a real folder store, a fake keyring and scripted dialogs. Members are
// destroyed in reverse order, so the spy and the window go before the store, the preferences and
// the dialogs that the window was given.
class DestinationsWindowTest : public ::testing::Test {
protected:
    // Has to run before the other helpers, which all go through the window. The flag decides
    // whether the fake keyring acts as an available secret service.
    void Open(bool secretService) {
        auto secrets = std::make_unique<fake::FakeSecretStore>(secretService);
        // The raw pointer is taken before the move below, after which secrets is null. The store
        // then owns the keyring, and the tests look into it through this pointer.
        keyring = secrets.get();
        store = std::make_unique<SecretKeepingStore>(
            std::make_unique<DestinationFolder>(dir.filePath(S("destinations"))),
            std::move(secrets));
        window = std::make_unique<DestinationsWindow>(*store, dialogs, preferences, dir.path());
        // Attached before the window is shown, so a change signalled by showing it would be
        // counted too.
        changed =
            std::make_unique<QSignalSpy>(window.get(), &DestinationsWindow::destinationsChanged);
        window->show();
    }
    template <typename T> T* Child(const char* name) {
        T* found = window->findChild<T*>(S(name));
        // ASSERT_NE can't be used in a function that returns a value, so a missing child is
        // reported by name and null goes back to the caller.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Reads the rows of the list widget and not the store, so the tests check what the user sees.
    QStringList Listed() {
        QStringList out;
        auto* list = Child<QListWidget>("DestinationList");
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    void Paste(const QString& text) {
        // setPlainText replaces what an earlier paste left, so a refused text is never joined to
        // the next one.
        Child<QPlainTextEdit>("PasteEdit")->setPlainText(text);
        QTest::mouseClick(Child<QPushButton>("AddPastedButton"), Qt::LeftButton);
    }
    void Click(const char* button) {
        QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton);
    }
    // The form's field.
    template <typename T> T* Field(const char* name) {
        // The form is asked for afresh on each call, because the window has one only while a
        // destination is being edited.
        EXPECT_NE(window->form(), nullptr);
        return window->form()->findChild<T*>(S(name));
    }

    // Declared first and so removed last, after the store and the window that use files in it.
    QTemporaryDir dir;
    fake::ScriptedDialogs dialogs;
    fake::MemoryPreferenceStore preferences;
    // Not owned; valid as long as the store lives. Its entries are keyed by destination name.
    fake::FakeSecretStore* keyring = nullptr;
    std::unique_ptr<DestinationStore> store;
    std::unique_ptr<DestinationsWindow> window;
    std::unique_ptr<QSignalSpy> changed;
};

// Takes one destination through its whole life. The count of change signals is the thread: 1 after
// the paste, still 1 after a refused paste and a refused edit, 2 after the edit, 3 after the
// confirmed removal.
TEST_F(DestinationsWindowTest, AddFromPastedTextEditAFieldAndRemove) {
    Open(true);
    EXPECT_NE(Child<QLabel>("SecretNote")->text(), PrivateFileNote());
    Paste(Description(S("Mine"), S("https://up.example/api")));
    EXPECT_EQ(Listed(), QStringList{S("Mine")});
    EXPECT_EQ(window->selectedName(), S("Mine"));
    EXPECT_EQ(changed->count(), 1);
    EXPECT_TRUE(Child<QPlainTextEdit>("PasteEdit")->toPlainText().isEmpty());
    // The secrets lie under the destination's name, which is why the rename further down has to
    // clear this entry.
    EXPECT_TRUE(keyring->entries.contains(S("Mine")));

    // Refused text: the importer's reason, nothing kept, the text left to be mended.
    Paste(S(R"({"DestinationType": "ImageUploader", "RequestURL": "https://x.example/",
                "Body": "Binary", "URL": "{prompt:where}"})"));
    // One message in all, so the accepted paste before it showed none.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().contains(S("URL:"))) << dialogs.messages().front();
    EXPECT_EQ(Listed(), QStringList{S("Mine")});
    EXPECT_FALSE(Child<QPlainTextEdit>("PasteEdit")->toPlainText().isEmpty());

    // Edit: the form shows every field as kept, tokens included.
    Click("EditButton");
    // Click has returned while the form is still open, so editing must not block in a dialog loop
    // of its own; otherwise the test could not fill in the fields.
    ASSERT_NE(window->form(), nullptr);
    EXPECT_EQ(Field<QLineEdit>("RequestUrlEdit")->text(), S("https://up.example/api"));
    auto* headers = Field<QTableWidget>("HeadersTable");
    EXPECT_EQ(headers->item(0, 1)->text(), S("Bearer tok-1"));
    EXPECT_EQ(headers->rowCount(), 2) << "a free row to add a header in";

    // Unknown template syntax is refused with the reason, and the form stays.
    Field<QLineEdit>("ThumbnailUrlEdit")->setText(S("{select:a|b}"));
    QTest::mouseClick(Field<QPushButton>("OkButton"), Qt::LeftButton);
    ASSERT_NE(window->form(), nullptr);
    EXPECT_TRUE(window->form()->reason().startsWith(S("ThumbnailURL:")))
        << window->form()->reason();
    // The refused edit has stored nothing, so no second signal was sent.
    EXPECT_EQ(changed->count(), 1);

    Field<QLineEdit>("ThumbnailUrlEdit")->setText(S("{json:data.thumb}"));
    Field<QLineEdit>("NameEdit")->setText(S("Renamed"));
    Field<QComboBox>("MethodBox")->setCurrentText(S("PUT"));
    // Row 1 is the free row: its name cell already has an item to write to, while the value cell
    // is given a new one, which the table then owns.
    headers->item(1, 0)->setText(S("X-Album"));
    headers->setItem(1, 1, new QTableWidgetItem(S("holiday")));
    // Using the free row adds another below it: one kept header, the new one and a free row make
    // 3.
    EXPECT_EQ(headers->rowCount(), 3);
    QTest::mouseClick(Field<QPushButton>("OkButton"), Qt::LeftButton);
    // Keeps handling events until the form is gone, so the form may be dropped after the click has
    // returned.
    QTRY_VERIFY(window->form() == nullptr);
    EXPECT_EQ(Listed(), QStringList{S("Renamed")});
    EXPECT_EQ(changed->count(), 2);
    QString error;
    const auto kept = store->find(S("Renamed"), &error);
    ASSERT_TRUE(kept) << error;
    EXPECT_EQ(kept->thumbnailUrl, S("{json:data.thumb}"));
    EXPECT_EQ(kept->method, QByteArray("PUT"));
    // The table had three rows but only two headers are kept, so the empty free row must not
    // become a nameless header. The order of the rows is kept too.
    EXPECT_EQ(kept->headers,
              (NamedValues{{S("Authorization"), S("Bearer tok-1")}, {S("X-Album"), S("holiday")}}));
    // After the rename no secret may stay behind under the old name.
    EXPECT_FALSE(keyring->entries.contains(S("Mine")));

    // Remove asks first; No keeps it.
    dialogs.confirmAnswers = {false, true};
    Click("RemoveButton");
    EXPECT_EQ(Listed(), QStringList{S("Renamed")});
    Click("RemoveButton");
    EXPECT_TRUE(Listed().isEmpty());
    // Only the confirmed click counts, which takes the number from 2 to 3.
    EXPECT_EQ(changed->count(), 3);
    EXPECT_TRUE(keyring->entries.isEmpty());
    EXPECT_FALSE(Child<QPushButton>("EditButton")->isEnabled());
}

TEST_F(DestinationsWindowTest, ExportWritesADescriptionTheImporterReadsBack) {
    Open(true);
    // The address carries a key in its query, so the round trip covers a secret in the URL as well
    // as the one in the header.
    Paste(Description(S("Mine"), S("https://up.example/api?key=k-2")));
    const QString path = dir.filePath(S("out.sxcu"));
    dialogs.saveAnswers = {path};
    Click("ExportButton");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits. 0600 lets only the owner read and write, which matters
    // because the exported file holds the tokens in plain text.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const ImportResult read = ParseSxcu(file.readAll());
    ASSERT_TRUE(read.destination) << read.reason;
    QString error;
    // Whole, tokens included: it is the user's own copy to take elsewhere.
    EXPECT_EQ(StoredSxcu(*read.destination), StoredSxcu(*store->find(S("Mine"), &error)));
    EXPECT_EQ(read.destination->requestUrl, S("https://up.example/api?key=k-2"));

    // Removed, then added again from the exported file: the same destination.
    dialogs.confirmAnswers = {true};
    // After this the store no longer has the destination, so the comparison at the end uses the
    // copy parsed from the file.
    Click("RemoveButton");
    dialogs.openAnswers = {{path}};
    Click("AddFileButton");
    EXPECT_EQ(Listed(), QStringList{S("Mine")});
    EXPECT_EQ(StoredSxcu(*store->find(S("Mine"), &error)), StoredSxcu(*read.destination));
}

TEST_F(DestinationsWindowTest, WithoutASecretServiceTheNoteSaysWhereTokensAre) {
    Open(false);
    EXPECT_EQ(Child<QLabel>("SecretNote")->text(), PrivateFileNote());
    // isVisible() is true only if the parents are shown too, which Open has seen to.
    EXPECT_TRUE(Child<QLabel>("SecretNote")->isVisible());
}

// The independent server of the destination tests, started on its own.
class UploadServer {
public:
    // Starts the script and waits up to 30 seconds for its first line, which carries the port
    // after the first space: a line "word 8123" gives 8123. If the start fails or the line can't
    // be read as a number, the port stays 0, and the test checks for that.
    UploadServer() {
        process_.setProgram(QStringLiteral(VIMBRA_PYTHON));
        process_.setArguments({QStringLiteral(VIMBRA_DESTINATION_SERVER), QStringLiteral("serve")});
        process_.start();
        if (process_.waitForStarted() && process_.waitForReadyRead(30000))
            port_ = QString::fromUtf8(process_.readLine()).section(QLatin1Char(' '), 1).toInt();
    }
    // The end of its input tells the server to stop. If it is still running after 10 seconds it is
    // killed, and the last wait lets the process end before the QProcess is destroyed.
    ~UploadServer() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished();
    }
    int port() const { return port_; }
    // The requests it has taken, one JSON object each.
    QList<QJsonObject> requests() {
        // Waits at most 100 ms for output still on its way. What arrives is added to seen_, so
        // each call gives all requests since the start and not only the new ones.
        process_.waitForReadyRead(100);
        seen_ += process_.readAllStandardOutput();
        QList<QJsonObject> out;
        // The newline at the end of the output leaves an empty last piece, which is no request.
        for (const QByteArray& line : seen_.split('\n'))
            if (!line.isEmpty())
                out << QJsonDocument::fromJson(line).object();
        return out;
    }

private:
    QProcess process_;
    // All output after the port line, which the constructor has already taken.
    QByteArray seen_;
    int port_ = 0;
};

TEST_F(DestinationsWindowTest, TestSendsAPictureAndShowsTheAddressRead) {
    UploadServer server;
    ASSERT_NE(server.port(), 0);
    Open(true);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    Paste(Description(S("Loopback"), base + S("/upload")));
    Click("TestButton");
    // Read straight after the click, so the upload must be over and its answer shown by the time
    // the click returns.
    const QString shown = Child<QPlainTextEdit>("ResultText")->toPlainText();
    EXPECT_TRUE(shown.contains(S("Address: ") + base + S("/i/test.png"))) << shown;
    EXPECT_TRUE(shown.contains(S("Deletion address: ") + base + S("/d/test"))) << shown;
    EXPECT_TRUE(shown.contains(S("The host answered:"))) << shown;
    const QList<QJsonObject> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    // The names are looked up in lower case, although the description writes "Authorization"; HTTP
    // header names don't depend on case.
    const QJsonObject headers = requests.front().value(S("headers")).toObject();
    EXPECT_EQ(headers.value(S("authorization")).toString(), S("Bearer tok-1"));
    // Only the start is compared, because a multipart type goes on with a boundary.
    EXPECT_TRUE(headers.value(S("content-type")).toString().startsWith(S("multipart/form-data")));
    // The test picture does not stay behind.
    EXPECT_TRUE(QDir(dir.path()).entryList({S("destination-test-*")}, QDir::Files).isEmpty());
}

TEST(SettingsDestinationsButton, OpensTheWindowAndPassesChangesOn) {
    fake::MemoryPreferenceStore preferences;
    fake::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    SecretKeepingStore store(std::make_unique<DestinationFolder>(dir.filePath(S("d"))),
                             std::make_unique<fake::FakeSecretStore>(false));
    TSettings settings(preferences, dialogs, S("/tmp/appdata/"));
    auto* button = settings.findChild<QPushButton*>(S("DestinationsButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled()) << "nothing to manage before the store is given";
    // In free space: it overlaps none of the designed controls and their boxes.
    EXPECT_EQ(button->geometry(), QRect(6, 204, 160, 24));
    // Only direct children are compared, because geometry() is relative to the parent and deeper
    // widgets would be measured from another origin.
    for (QWidget* other : settings.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other == button)
            continue;
        EXPECT_FALSE(other->geometry().intersects(button->geometry()))
            << other->objectName().toStdString();
    }
    EXPECT_TRUE(QRect(QPoint(0, 0), settings.size()).contains(button->geometry()));

    // Gives the button something to manage; the click below needs it enabled.
    settings.setDestinations(store, dir.path());
    QSignalSpy changed(&settings, &TSettings::destinationsChanged);
    QTest::mouseClick(button, Qt::LeftButton);
    DestinationsWindow* window = settings.destinationsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    window->findChild<QPlainTextEdit*>(S("PasteEdit"))
        ->setPlainText(Description(S("Mine"), S("https://up.example/api")));
    QTest::mouseClick(window->findChild<QPushButton*>(S("AddPastedButton")), Qt::LeftButton);
    // The spy listens to the settings and not to the inner window, so this one signal shows that
    // the change was passed on.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store.names(), QStringList{S("Mine")});
}

} // namespace
} // namespace vimbra::destinations
