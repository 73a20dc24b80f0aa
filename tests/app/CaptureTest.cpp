#include "CaptureFakes.h"
#include "MainFormFixture.h"

#include "app/capture/MainFormCapture.h"
#include "app/handoff/HandOffTarget.h"
#include "app/log/UploadLogController.h"
#include "app/tray/TrayPane.h"
#include "app/upload/MainFormUpload.h"
#include "imaging/FileOutput.h"
#include "imaging/PngCodec.h"
#include "platform/TempFiles.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace vimbra;
using vimbra::fake::FakeAreaSelector;
using vimbra::fake::FakeCaptureEditor;
using vimbra::fake::FakeWindowPicker;

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

QImage Picture(int w, int h, QColor colour = Qt::red) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

constexpr const char* kHint = "Usage hints: select an area of the screen by holding the left "
                              "mouse button. Use ESC or right-click to cancel";

} // namespace

class CaptureTest : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        // Nothing queued here may reach a host: every address meets a closed port on loopback.
        for (QString* a :
             {&hosts.vimbraHome, &hosts.vimbraView, &hosts.korvelHome, &hosts.korvelUpload})
            *a = S("http://127.0.0.1:9/");
        ASSERT_TRUE(QDir(home.path()).mkpath(S("tmp")));
        fp.clock->current = QDateTime(QDate(2026, 12, 15), QTime(16, 20, 5));
        form = open();
    }
    std::unique_ptr<TVimbraMainForm> open() {
        auto f = makeForm();
        f->capture().setAreaSelector(&selector);
        f->capture().setWindowPicker(&picker);
        f->capture().setCaptureEditor(&editor);
        f->capture().names().CaptureDatePattern = S("yyyy-mm-dd - hh.nn.ss");
        f->show();
        return f;
    }
    const MainFormControls& c() const { return form->controls(); }
    MainFormCapture& capture() { return form->capture(); }
    void setMode(int mode) { c().ModeBox->setCurrentIndex(mode); }
    // The armed capture runs as the timer's event would run it.
    void runCapture(int expectedTag) {
        ASSERT_TRUE(form->CaptureTimer.isActive());
        // An area capture follows its parking at once; the others wait 250 ms.
        EXPECT_EQ(form->CaptureTimer.interval(), expectedTag == 1 ? 0 : 250);
        EXPECT_EQ(capture().CaptureTimerTag(), expectedTag);
        capture().CaptureTimerTimer();
        EXPECT_FALSE(form->CaptureTimer.isActive());
    }
    QStringList queued() const {
        QStringList out;
        for (int i = 0; i < c().FilesList->topLevelItemCount(); ++i)
            out << c().FilesList->topLevelItem(i)->text(0);
        return out;
    }
    QStringList stored() const {
        return QDir(form->state().CapturesFolder).entryList(QDir::Files, QDir::Name);
    }
    // Whether the upload cycle was started; stopped again so no upload runs in the test.
    bool uploadsArmed() {
        const bool armed = form->ContinueUploadsTimer.isActive();
        form->ContinueUploadsTimer.stop();
        return armed;
    }

    FakeAreaSelector selector;
    FakeWindowPicker picker;
    FakeCaptureEditor editor;
    std::unique_ptr<TVimbraMainForm> form;
};

TEST_F(CaptureTest, ClipboardCaptureIsStoredPreviewedAndQueuedByTheMode) {
    struct Case {
        int mode;
        bool stored, previewed, queued;
    };
    const Case cases[] = {{0, true, false, true}, {1, true, true, false}, {2, false, false, true}};
    for (const Case& m : cases) {
        SCOPED_TRACE(m.mode);
        form.reset();
        QDir(home.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(home.filePath(S("tmp"))));
        form = open();
        setMode(m.mode);
        fp.clipboard->setImage(Picture(20, 10));
        c().ButtonPasteFromClipboard->click();
        EXPECT_EQ(fp.screen->parks, 0); // the window stays where it is
        runCapture(MainFormCapture::Clipboard);

        EXPECT_EQ(stored(), m.stored ? QStringList{S("2026-12-15 - 16.20.05 ~ Clipboard.png")}
                                     : QStringList{});
        EXPECT_EQ(!form->state().LastPictureClip.isNull(), m.previewed);
        const QStringList q = queued();
        ASSERT_EQ(q.size(), m.queued ? 1 : 0);
        if (m.queued) {
            EXPECT_TRUE(q[0].endsWith(S("/2026-12-15 - 16.20.05 ~ Clipboard.png")));
            EXPECT_TRUE(QFileInfo(q[0]).isFile());
        }
        EXPECT_TRUE(uploadsArmed()); // in every mode
        // The raw BMP is gone once prepared; with nothing to send, so is the prepared copy.
        EXPECT_TRUE(QDir(fp.paths->temp).entryList({S("*.bmp")}, QDir::Files).isEmpty());
        if (m.mode == 1) {
            EXPECT_EQ(QDir(fp.paths->temp)
                          .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                     QDir::System),
                      QStringList{});
        }
        EXPECT_TRUE(fp.dialogs->messages().isEmpty());
    }
}

TEST_F(CaptureTest, CaptureDuringAnUploadIsQueuedWithoutStartingTheCycleAgain) {
    setMode(0);
    form->state().UploadInProgress = true;
    fp.clipboard->setImage(Picture(8, 8));
    c().Pastefromclipboard1->trigger(); // the tray item runs the same capture
    runCapture(MainFormCapture::Clipboard);
    EXPECT_EQ(queued().size(), 1);
    EXPECT_FALSE(uploadsArmed());
    form->state().UploadInProgress = false;
}

TEST_F(CaptureTest, SameSecondCapturesStayApartInTheQueueAndTheCapturesFolder) {
    setMode(0);
    fp.clipboard->setImage(Picture(8, 8, Qt::red));
    c().ButtonPasteFromClipboard->click();
    runCapture(MainFormCapture::Clipboard);
    EXPECT_TRUE(uploadsArmed());
    fp.clipboard->setImage(Picture(8, 8, Qt::blue));
    c().ButtonPasteFromClipboard->click();
    runCapture(MainFormCapture::Clipboard);
    const QStringList q = queued();
    ASSERT_EQ(q.size(), 2);
    EXPECT_NE(q[0], q[1]);
    EXPECT_TRUE(QFileInfo(q[0]).isFile() && QFileInfo(q[1]).isFile());
    EXPECT_EQ(QImage(q[0]).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(QImage(q[1]).pixelColor(0, 0), QColor(Qt::blue));
    const QStringList s = stored();
    ASSERT_EQ(s.size(), 2);
    EXPECT_TRUE(s.contains(S("2026-12-15 - 16.20.05 ~ Clipboard.png")));
    uploadsArmed();
}

TEST_F(CaptureTest, ClipboardFailuresAndTheMonitor) {
    fp.clipboard->setText(S("only text"));
    EXPECT_FALSE(c().ButtonPasteFromClipboard->isEnabled());
    EXPECT_FALSE(c().Pastefromclipboard1->isEnabled());
    fp.clipboard->setImage(Picture(4, 4));
    EXPECT_TRUE(c().ButtonPasteFromClipboard->isEnabled());
    EXPECT_TRUE(c().Pastefromclipboard1->isEnabled());

    c().ButtonPasteFromClipboard->click();
    fp.clipboard->setText(S("the picture went away"));
    runCapture(MainFormCapture::Clipboard);
    EXPECT_EQ(fp.dialogs->messages(), QStringList{S("Clipboard error")});
    EXPECT_TRUE(queued().isEmpty());
    uploadsArmed();

    // A desktop that shows the clipboard only to the program in front: it looks empty, and the
    // message says what to do.
    fp.clipboard->readable = false;
    c().Pastefromclipboard1->setEnabled(true);
    c().Pastefromclipboard1->trigger();
    runCapture(MainFormCapture::Clipboard);
    EXPECT_EQ(fp.dialogs->messages().last(),
              S("Clipboard error: the clipboard can be read only while this program's window is "
                "in front; click the window, then paste"));
    EXPECT_TRUE(queued().isEmpty());
}

TEST_F(CaptureTest, AreaCaptureShowsTheHintOnceParksAndHandsTheChosenAreaOver) {
    setMode(1);
    selector.answer = Picture(30, 20, Qt::green);
    c().ButtonCaptureArea->click();
    EXPECT_EQ(fp.dialogs->messages(), QStringList{S(kHint)});
    EXPECT_EQ(form->uploadLog().PopupMenu2Tag(), 1);
    EXPECT_TRUE(fp.screen->parked);
    runCapture(MainFormCapture::Area);
    ASSERT_EQ(fp.screen->parkedAtGrab, std::vector<bool>{true}); // out of the picture
    EXPECT_FALSE(fp.screen->parked);
    EXPECT_EQ(selector.lastShot.size(), QSize(1280, 1024));
    EXPECT_EQ(stored(), QStringList{S("2026-12-15 - 16.20.05 ~ Capture.png")});
    EXPECT_TRUE(form->state().CropCapturePath.endsWith(S("/2026-12-15 - 16.20.05 ~ Capture.png")));
    EXPECT_TRUE(QFileInfo(form->state().CropCapturePath).isFile());
    EXPECT_EQ(form->state().LastPictureClip.size(), QSize(30, 20));
    EXPECT_TRUE(uploadsArmed());

    // Cancelled: nothing written, no message, the window back; the hint is not shown again.
    selector.answer = {};
    c().ScreenCapture1->trigger();
    runCapture(MainFormCapture::Area);
    EXPECT_EQ(fp.dialogs->messages().size(), 1);
    EXPECT_EQ(stored().size(), 1);
    EXPECT_FALSE(fp.screen->parked);
    EXPECT_TRUE(form->state().CropCapturePath.isEmpty());
    EXPECT_FALSE(uploadsArmed());
}

// The first tick of a fresh start coming while the window is parked for a capture (hidden on
// X11) is not put off until after the capture, where it would bring back the window the user has
// minimised meanwhile (waiting for F11, the program's own window would be the one captured).
TEST_F(CaptureTest, FirstTickDuringAParkedCaptureDoesNotBringTheWindowBackLater) {
    fp.screen->hideParked = true;
    setMode(1);
    selector.answer = Picture(30, 20, Qt::green);
    ASSERT_TRUE(form->Timer1.isActive());
    c().ButtonCaptureArea->click();
    ASSERT_FALSE(form->isVisible());
    form->CaptureTimer.stop(); // the capture waits for the tick
    QSignalSpy tick(&form->Timer1, &QTimer::timeout);
    ASSERT_TRUE(tick.wait(3000));
    form->CaptureTimer.start();
    runCapture(MainFormCapture::Area);
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(stored().size(), 1);

    c().ButtonSelectWindowHotKey->click();
    EXPECT_TRUE(form->isMinimized());
    EXPECT_EQ(form->firstTickRuns(), 1);
    EXPECT_FALSE(form->Timer1.isActive()); // nothing left that brings the window back
    uploadsArmed();
}

TEST_F(CaptureTest, UsageHintIsNotShownAgainAfterARestart) {
    selector.answer = {};
    c().ButtonCaptureArea->click();
    runCapture(MainFormCapture::Area);
    form->close();
    form.reset();
    form = open();
    c().ButtonCaptureArea->click();
    runCapture(MainFormCapture::Area);
    EXPECT_EQ(fp.dialogs->messages(), QStringList{S(kHint)});
}

TEST_F(CaptureTest, CaptureRectangleIsThePrimaryMonitorAtItsPlaceOrTheWholeDesktop) {
    struct Case {
        const char* what;
        QRect virtualDesktop, primary;
        bool primaryOnly;
        QRect rect;
    };
    const QRect single(0, 0, 1280, 1024);
    const QRect primary(0, 0, 1920, 1080);
    const QRect leftOf(-1280, 0, 3200, 1080); // a 1280 x 1024 monitor left of the primary
    const QRect above(0, -1024, 1920, 2104);  // and one above it
    const Case cases[] = {
        {"single, whole desktop", single, single, false, single},
        {"single, primary only", single, single, true, single},
        {"left, whole desktop", leftOf, primary, false, leftOf},
        {"left, primary only", leftOf, primary, true, primary},
        {"above, whole desktop", above, primary, false, above},
        {"above, primary only", above, primary, true, primary},
    };
    for (const Case& k : cases) {
        fp.screen->virtualRect = k.virtualDesktop;
        fp.screen->primaryRect = k.primary;
        fp.preferences->setValue(S("OptUsePrimaryMonitor_Checked"),
                                 k.primaryOnly ? S("true") : S("false"));
        c().ButtonCaptureArea->click();
        runCapture(MainFormCapture::Area);
        ASSERT_FALSE(fp.screen->screenGrabs.empty());
        EXPECT_EQ(fp.screen->screenGrabs.back(), k.rect) << k.what;
        EXPECT_EQ(selector.rects.back(), k.rect) << k.what;
        EXPECT_EQ(selector.primaryOnly.back(), k.primaryOnly) << k.what;
    }
}

TEST_F(CaptureTest, PickedWindowIsCapturedUnderItsTitleAndTheWindowComesBack) {
    setMode(2);
    // Cancelled: no timer, the main window stays.
    c().SelectawindowAerolivethumbs1->trigger();
    EXPECT_EQ(picker.shown, 1);
    EXPECT_FALSE(form->CaptureTimer.isActive());
    EXPECT_EQ(fp.screen->parks, 0);

    fp.screen->windows[77] = {S("notes.txt - Editor"), Picture(40, 30)};
    picker.answer = 77;
    c().SelectawindowAerolivethumbs1->trigger();
    EXPECT_TRUE(fp.screen->parked);
    const int fronts = fp.windows->bringToFrontCalls;
    runCapture(MainFormCapture::PickedWindow);
    EXPECT_EQ(fp.screen->activated, std::vector<NativeWindow>{77});
    EXPECT_EQ(fp.screen->parkedAtGrab, std::vector<bool>{true});
    EXPECT_FALSE(fp.screen->parked);
    EXPECT_EQ(fp.windows->bringToFrontCalls, fronts + 1);
    EXPECT_EQ(form->state().PickedWindow, 0u);
    ASSERT_EQ(queued().size(), 1);
    EXPECT_TRUE(queued()[0].endsWith(S("/2026-12-15 - 16.20.05 ~ notes.txt - Editor.png")));
    EXPECT_TRUE(stored().isEmpty()); // "Only upload" keeps nothing
    EXPECT_TRUE(uploadsArmed());

    // A window without area: the message comes after the window is back; nothing is written.
    fp.screen->windows[78] = {S("empty"), QImage()};
    picker.answer = 78;
    fp.dialogs->onShow = [this](const auto&) { EXPECT_FALSE(fp.screen->parked); };
    c().SelectawindowAerolivethumbs1->trigger();
    runCapture(MainFormCapture::PickedWindow);
    EXPECT_EQ(fp.dialogs->messages(), QStringList{S("Capture Error")});
    EXPECT_EQ(queued().size(), 1);
    EXPECT_FALSE(uploadsArmed());
}

TEST_F(CaptureTest, CaptureThatCannotBeWrittenLeavesNoFileBehind) {
    setMode(0);
    // A temporary folder so deep that the capture's path fits the system's limit on paths and the
    // partial file written beside it does not.
    QString deep = home.filePath(S("deep"));
    while (deep.size() < 3900)
        deep += QLatin1Char('/') + QString(200, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(deep));
    fp.paths->temp = deep + QLatin1Char('/');
    const qsizetype nameBytes = 4090 - fp.paths->temp.size(); // the path: 4090 bytes
    const QString stamp = S("2026-12-15 - 16.20.05 ~ ");
    fp.screen->windows[79] = {QString(nameBytes - stamp.size() - 4, QLatin1Char('w')),
                              Picture(10, 10)};
    picker.answer = 79;
    c().SelectawindowAerolivethumbs1->trigger();
    runCapture(MainFormCapture::PickedWindow);
    const QStringList m = fp.dialogs->messages();
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].contains(S("cannot create the file"))) << m[0].toStdString();
    EXPECT_TRUE(queued().isEmpty());
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(QDir(fp.paths->temp).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{});
    uploadsArmed();
}

// Window titles no file name can hold as they are: each capture is stored under a name of its
// own in the captures folder that a folder takes, and the stored picture reads back.
TEST_F(CaptureTest, HostileWindowTitlesAreStoredUnderNamesThatFit) {
    setMode(1);
    const QString titles[] = {
        QString(300, QLatin1Char('A')),
        QString(120, QChar(0x0416)),
        S("before") + QChar(u'\0') + S("after"),
        S("first line\nsecond line"),
        S("../.."),
        S("\\/:*?\"<>|"),
        QString(),
    };
    NativeWindow id = 100;
    QStringList before;
    for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        ++id;
        const QSize size(12 + static_cast<int>(id % 7), 9);
        fp.screen->windows[id] = {title, Picture(size.width(), size.height())};
        picker.answer = id;
        c().SelectawindowAerolivethumbs1->trigger();
        runCapture(MainFormCapture::PickedWindow);
        EXPECT_TRUE(fp.dialogs->messages().isEmpty())
            << fp.dialogs->messages().join(S(" | ")).toStdString();
        const QStringList now = stored();
        ASSERT_EQ(now.size(), before.size() + 1);
        QString added;
        for (const QString& name : now)
            if (!before.contains(name))
                added = name;
        before = now;
        EXPECT_LE(added.toUtf8().size(), 255) << added.toStdString();
        EXPECT_FALSE(added.contains(QLatin1Char('\n')) || added.contains(QChar(u'\0')));
        const QString path = form->state().CapturesFolder + added;
        EXPECT_TRUE(QFileInfo(path).isFile());
        EXPECT_EQ(QImage(path).size(), size);
        uploadsArmed();
    }
}

// With the date left out of names, the numbers go on from what the chosen captures folder holds,
// in this run and the next.
TEST_F(CaptureTest, NumberedNamesGoOnFromTheStoredCapturesAcrossRuns) {
    fp.preferences->setValue(S("DateNaming_Checked"), S("false"));
    const QString chosen = home.filePath(S("Chosen/"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    for (const char* name : {"Clipboard - 00001.png", "Clipboard - 00002.jpg"}) {
        QFile f(chosen + S(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const auto pasteOnce = [this, &chosen] {
        form->state().CapturesFolder = chosen;
        setMode(1);
        fp.clipboard->setImage(Picture(5, 5));
        c().ButtonPasteFromClipboard->click();
        runCapture(MainFormCapture::Clipboard);
        uploadsArmed();
    };
    pasteOnce();
    form.reset();
    form = open(); // the next run starts counting at 0 again
    pasteOnce();
    EXPECT_EQ(QDir(chosen).entryList(QDir::Files, QDir::Name),
              (QStringList{S("Clipboard - 00001.png"), S("Clipboard - 00002.jpg"),
                           S("Clipboard - 00003.png"), S("Clipboard - 00004.png")}));
    EXPECT_TRUE(fp.dialogs->messages().isEmpty());
}

TEST_F(CaptureTest, HotKeyCapturesTheActiveWindowOnceAndGivesF11Back) {
    setMode(0);
    fp.screen->windows[5] = {S("Terminal"), Picture(50, 40)};
    fp.screen->active = 5;
    c().ButtonSelectWindowHotKey->click();
    EXPECT_FALSE(c().ButtonSelectWindowHotKey->isEnabled());
    EXPECT_TRUE(c().CaptureactivewindowF111->isEnabled());
    EXPECT_TRUE(capture().HotKeyRegistered());
    EXPECT_TRUE(form->isMinimized());
    EXPECT_FALSE(form->CaptureTimer.isActive());

    fp.hotKey->press();
    EXPECT_FALSE(fp.hotKey->held);
    EXPECT_FALSE(capture().HotKeyRegistered());
    EXPECT_TRUE(c().ButtonSelectWindowHotKey->isEnabled());
    const int fronts = fp.windows->bringToFrontCalls;
    runCapture(MainFormCapture::HotKeyWindow);
    EXPECT_EQ(fp.screen->windowGrabs, std::vector<NativeWindow>{5});
    EXPECT_TRUE(fp.screen->activated.empty()); // nothing brought forward before the copy
    EXPECT_EQ(fp.windows->bringToFrontCalls, fronts + 1);
    EXPECT_EQ(queued().size(), 1);
    EXPECT_EQ(stored(), QStringList{S("2026-12-15 - 16.20.05 ~ Terminal.png")});
    EXPECT_TRUE(uploadsArmed());

    fp.hotKey->press(); // F11 is no longer ours
    EXPECT_FALSE(form->CaptureTimer.isActive());
    EXPECT_TRUE(fp.dialogs->messages().isEmpty());
}

TEST_F(CaptureTest, HotKeyFailuresAreReported) {
    // Another program holds F11: told, minimised anyway, no capture; the button can be used
    // again.
    fp.hotKey->refuseGrab = true;
    c().ButtonSelectWindowHotKey->click();
    EXPECT_EQ(fp.dialogs->messages(), QStringList{S("Global Hot-Key Error: couldn't assign F11")});
    EXPECT_FALSE(capture().HotKeyRegistered());
    EXPECT_TRUE(form->isMinimized());
    EXPECT_TRUE(c().ButtonSelectWindowHotKey->isEnabled());
    EXPECT_TRUE(c().CaptureactivewindowF111->isEnabled());
    fp.hotKey->press();
    Q_EMIT fp.hotKey->pressed(); // even if a press came through
    EXPECT_FALSE(form->CaptureTimer.isActive());

    // A second try once the other program let go works.
    fp.dialogs->shown.clear();
    fp.hotKey->refuseGrab = false;
    c().ButtonSelectWindowHotKey->click();
    EXPECT_TRUE(capture().HotKeyRegistered());
    EXPECT_FALSE(c().ButtonSelectWindowHotKey->isEnabled());
    fp.hotKey->press();
    runCapture(MainFormCapture::HotKeyWindow);
    EXPECT_EQ(fp.dialogs->messages(), QStringList{S("Capture Error")}); // no window under F11

    // F11 cannot be given back: still held, the capture runs; the user is told once the window
    // is back, after the capture.
    fp.dialogs->shown.clear();
    fp.hotKey->refuseRelease = true;
    fp.screen->windows[6] = {S("Editor"), Picture(8, 8)};
    fp.screen->active = 6;
    c().CaptureactivewindowF111->trigger();
    fp.hotKey->press();
    EXPECT_TRUE(fp.dialogs->messages().isEmpty());
    EXPECT_TRUE(capture().HotKeyRegistered());
    fp.dialogs->onShow = [this](const auto&) {
        EXPECT_TRUE(form->isVisible() && !form->isMinimized());
    };
    runCapture(MainFormCapture::HotKeyWindow);
    EXPECT_EQ(fp.screen->windowGrabs.back(), 6u);
    EXPECT_EQ(fp.dialogs->messages(), QStringList{S("Global Hot-Key Error: couldn't release F11")});
    EXPECT_EQ(queued().size(), 1);
    uploadsArmed();
}

TEST_F(CaptureTest, UnstorableCaptureTellsWhereAndWhyAndKeepsThePreparedFile) {
    setMode(1);
    ASSERT_TRUE(QDir(form->state().CapturesFolder).removeRecursively());
    fp.clipboard->setImage(Picture(6, 6));
    c().ButtonPasteFromClipboard->click();
    runCapture(MainFormCapture::Clipboard);
    const QStringList m = fp.dialogs->messages();
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].contains(QDir::toNativeSeparators(form->state().CapturesFolder)));
    EXPECT_TRUE(m[0].contains(S("does not exist")));
    const qsizetype at = m[0].indexOf(S("It is kept at "));
    ASSERT_GE(at, 0);
    const QString kept = m[0].mid(at + 14);
    EXPECT_TRUE(QFileInfo(kept).isFile()) << kept.toStdString();
    EXPECT_FALSE(form->state().LastPictureClip.isNull()); // still previewed
    uploadsArmed();
}

TEST_F(CaptureTest, WithoutScreenAccessTheCaptureButtonsAreOffAndSayWhy) {
    fp.screen->isAvailable = false;
    fp.screen->reason = S("the session is not X11");
    fp.windows->pickerAvailable = true;
    fp.clipboard->setImage(Picture(2, 2));
    form.reset();
    form = open();
    for (QToolButton* b :
         {c().ButtonCaptureArea, c().ButtonSelectAeroWindow, c().ButtonSelectWindowHotKey}) {
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_TRUE(b->toolTip().contains(S("the session is not X11")));
    }
    for (QAction* a :
         {c().ScreenCapture1, c().SelectawindowAerolivethumbs1, c().CaptureactivewindowF111})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // Clipboard pictures need no screen.
    QCoreApplication::processEvents();
    EXPECT_TRUE(c().ButtonPasteFromClipboard->isEnabled());
    c().ButtonCaptureArea->click();
    EXPECT_FALSE(form->CaptureTimer.isActive());
}

TEST_F(CaptureTest, MissingSelectorOrPickerDisablesOnlyItsButton) {
    fp.windows->pickerAvailable = true;
    form.reset();
    form = makeForm();
    EXPECT_FALSE(c().ButtonCaptureArea->isEnabled());
    EXPECT_FALSE(c().ButtonSelectAeroWindow->isEnabled());
    EXPECT_FALSE(c().SelectawindowAerolivethumbs1->isEnabled());
    EXPECT_TRUE(c().ButtonSelectWindowHotKey->isEnabled());
    form->capture().setAreaSelector(&selector);
    form->capture().setWindowPicker(&picker);
    EXPECT_TRUE(c().ButtonCaptureArea->isEnabled());
    EXPECT_EQ(c().ButtonCaptureArea->toolTip(), S("Take a screen capture (area)"));
    EXPECT_TRUE(c().ButtonSelectAeroWindow->isEnabled());
    // Without live thumbnails the button is off, the tray item stays usable.
    fp.windows->pickerAvailable = false;
    form->EnableButtons();
    EXPECT_FALSE(c().ButtonSelectAeroWindow->isEnabled());
    EXPECT_TRUE(c().SelectawindowAerolivethumbs1->isEnabled());
}

TEST_F(CaptureTest, ASecondTriggerBeforeTheCaptureWinsAndTheWindowComesBack) {
    fp.clipboard->setImage(Picture(4, 4));
    c().ButtonCaptureArea->click();
    c().ButtonCaptureArea->click();
    EXPECT_EQ(fp.screen->parks, 1);
    c().ButtonPasteFromClipboard->click();
    runCapture(MainFormCapture::Clipboard);
    EXPECT_TRUE(fp.screen->screenGrabs.empty()); // only the last trigger's capture ran
    EXPECT_FALSE(fp.screen->parked);
    EXPECT_EQ(fp.screen->unparks, 1);
    EXPECT_EQ(queued().size(), 1);
    EXPECT_TRUE(uploadsArmed());
}

// With a tray, minimising for F11 hides the window into it: after the capture the window is shown
// again, and no message comes up while it is still hidden.
TEST_F(CaptureTest, HotKeyCaptureBringsTheWindowBackFromTheTray) {
    setMode(1);
    ASSERT_TRUE(form->tray().minimisesToTray());
    fp.dialogs->onShow = [this](const auto&) {
        EXPECT_TRUE(form->isVisible() && !form->isMinimized());
    };
    const auto intoTheTray = [this] {
        c().ButtonSelectWindowHotKey->click();
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->isHidden(); }, 5000));
    };
    fp.screen->windows[9] = {S("Viewer"), Picture(16, 12)};
    fp.screen->active = 9;
    intoTheTray();
    fp.hotKey->press();
    runCapture(MainFormCapture::HotKeyWindow);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isMinimized());
    EXPECT_EQ(stored().size(), 1);
    EXPECT_TRUE(fp.dialogs->messages().isEmpty());

    // Nothing to capture: the box comes once the window is back.
    fp.screen->active = 0;
    intoTheTray();
    fp.hotKey->press();
    runCapture(MainFormCapture::HotKeyWindow);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(fp.dialogs->messages(), QStringList{S("Capture Error")});
    uploadsArmed();
}

// The program's own window picked in the picker is captured as it is shown: it is not hidden for
// the grab (there would be nothing to grab).
TEST_F(CaptureTest, PickingTheProgramsOwnWindowCapturesItAsShown) {
    setMode(1);
    fp.screen->hideParked = true;
    const NativeWindow own = form->winId();
    fp.screen->windows[own] = {S("Vimbra Uploader"), Picture(30, 20)};
    bool shownAtGrab = false;
    fp.screen->onGrab = [&] { shownAtGrab = form->isVisible(); };
    picker.answer = own;
    c().SelectawindowAerolivethumbs1->trigger();
    EXPECT_EQ(fp.screen->parks, 0);
    runCapture(MainFormCapture::PickedWindow);
    EXPECT_TRUE(shownAtGrab);
    EXPECT_EQ(fp.screen->windowGrabs, std::vector<NativeWindow>{own});
    EXPECT_EQ(stored(), QStringList{S("2026-12-15 - 16.20.05 ~ Vimbra Uploader.png")});
    EXPECT_TRUE(fp.dialogs->messages().isEmpty());
    EXPECT_TRUE(form->isVisible());
    uploadsArmed();
}

// A picture another program copied comes as a file's bytes, which the program's own decoders
// read: also one larger than the toolkit's image reader takes (then image() is null).
TEST_F(CaptureTest, ClipboardPicturesAreTakenAsTheFilesOnOffer) {
    setMode(1);
    // 8000 x 8000 of one colour, written row by row: small on disk.
    const QString bigFile = home.filePath(S("big.png"));
    {
        PixelLayout layout;
        layout.width = layout.height = 8000;
        std::vector<std::uint8_t> row(layout.rowBytes(), 0x5a);
        FileOutput out(QFile::encodeName(bigFile).toStdString());
        PngWriter writer(layout, out);
        for (int y = 0; y < layout.height; ++y)
            writer.writeRow(row.data());
        writer.finish();
        out.commit();
    }
    QFile big(bigFile);
    ASSERT_TRUE(big.open(QIODevice::ReadOnly));
    const auto encode = [](const char* format, QSize size) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(Picture(size.width(), size.height(), Qt::blue).save(&buffer, format));
        return bytes;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        QSize size;
    };
    const Case cases[] = {
        {"large PNG", big.readAll(), QSize(8000, 8000)},
        {"BMP", encode("BMP", QSize(7, 5)), QSize(7, 5)},
        {"JPEG", encode("JPEG", QSize(9, 4)), QSize(9, 4)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QStringList before = stored();
        fp.clipboard->setEncodedImage(k.bytes);
        ASSERT_TRUE(c().ButtonPasteFromClipboard->isEnabled());
        c().ButtonPasteFromClipboard->click();
        runCapture(MainFormCapture::Clipboard);
        EXPECT_TRUE(fp.dialogs->messages().isEmpty())
            << fp.dialogs->messages().join(S(" | ")).toStdString();
        const QStringList after = stored();
        ASSERT_EQ(after.size(), before.size() + 1);
        QString added;
        for (const QString& name : after)
            if (!before.contains(name))
                added = name;
        EXPECT_TRUE(added.endsWith(S("Clipboard.png"))) << added.toStdString();
        EXPECT_EQ(QImageReader(form->state().CapturesFolder + added).size(), k.size);
        uploadsArmed();
    }
    // Bytes that are no picture file: the toolkit's picture is taken instead.
    fp.clipboard->setEncodedImage("not a picture", Picture(3, 2));
    c().ButtonPasteFromClipboard->click();
    runCapture(MainFormCapture::Clipboard);
    EXPECT_TRUE(fp.dialogs->messages().isEmpty());
    EXPECT_EQ(stored().size(), 4);
    uploadsArmed();
}

// --- The capture editor between the capture and its hand-over.

namespace {

// What the scripted editor draws: a blue square in the corner.
QImage MarkCorner(const QImage& picture) {
    QImage out = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            out.setPixel(x, y, qRgb(0, 0, 255));
    return out;
}

QImage ReadPicture(const QString& path) {
    QImageReader reader(path);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST_F(CaptureTest, WithTheSettingOffCapturesGoOnWithoutTheEditor) {
    setMode(1);
    fp.clipboard->setImage(Picture(20, 10));
    c().ButtonPasteFromClipboard->click();
    runCapture(MainFormCapture::Clipboard);
    EXPECT_TRUE(editor.shown.empty());
    EXPECT_EQ(stored().size(), 1);
}

TEST_F(CaptureTest, EditedCaptureGoesOnAsTheCaptureWouldUnderTheNameOfItsTime) {
    fp.preferences->setValue(S("OptEditCaptures_Checked"), S("true"));
    setMode(0);
    selector.answer = Picture(30, 20, Qt::green);
    // The user takes a minute over it: the name keeps the capture's time.
    editor.answer = [this](const QImage& picture) {
        fp.clock->current = fp.clock->current.addSecs(60);
        return MarkCorner(picture);
    };
    form->uploadLog().SetPopupMenu2Tag(1);
    c().ButtonCaptureArea->click();
    runCapture(MainFormCapture::Area);
    ASSERT_EQ(editor.shown.size(), 1u);
    EXPECT_EQ(editor.shown[0].size(), QSize(30, 20));
    EXPECT_EQ(stored(), QStringList{S("2026-12-15 - 16.20.05 ~ Capture.png")});
    const QImage kept = ReadPicture(form->state().CapturesFolder + stored()[0]);
    EXPECT_EQ(kept, MarkCorner(Picture(30, 20, Qt::green)));
    const QStringList q = queued();
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(ReadPicture(q[0]), kept);
    EXPECT_TRUE(uploadsArmed());

    // Files of the clipboard (taken as they are offered without the editor) are edited too.
    editor.shown.clear();
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    Picture(8, 6, Qt::yellow).save(&png, "PNG");
    fp.clipboard->setEncodedImage(png.data());
    c().ButtonPasteFromClipboard->click();
    runCapture(MainFormCapture::Clipboard);
    ASSERT_EQ(editor.shown.size(), 1u);
    EXPECT_EQ(editor.shown[0].convertToFormat(QImage::Format_RGB32), Picture(8, 6, Qt::yellow));
    EXPECT_EQ(queued().size(), 2);
    EXPECT_TRUE(fp.dialogs->messages().isEmpty());
}

TEST_F(CaptureTest, CancelledEditDropsTheCaptureAndLeavesNoFile) {
    fp.preferences->setValue(S("OptEditCaptures_Checked"), S("true"));
    for (const bool numbered : {false, true}) {
        SCOPED_TRACE(numbered);
        // Numbered names without the date and title reserve their name in the temporary folder.
        if (numbered) {
            fp.preferences->setValue(S("DateNaming_Checked"), S("false"));
            fp.preferences->setValue(S("AppNaming_Checked"), S("false"));
        }
        setMode(0);
        fp.clipboard->setImage(Picture(20, 10));
        c().ButtonPasteFromClipboard->click();
        runCapture(MainFormCapture::Clipboard);
        EXPECT_EQ(editor.shown.size(), numbered ? 2u : 1u);
        EXPECT_TRUE(stored().isEmpty());
        EXPECT_TRUE(queued().isEmpty());
        EXPECT_EQ(
            QDir(fp.paths->temp)
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList{});
        EXPECT_TRUE(fp.dialogs->messages().isEmpty());
    }
}

TEST_F(CaptureTest, HandedOverFilesAreEditedAndQueuedAsCopiesUnderTheirNames) {
    const QString mine = home.filePath(S("shot.png"));
    ASSERT_TRUE(Picture(12, 9, Qt::darkCyan).save(mine, "PNG"));
    const QByteArray before = [&] {
        QFile f(mine);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QString broken = home.filePath(S("broken.png"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    editor.answer = MarkCorner;
    // Not needed for handed-over files: they were asked for editing.
    form->upload().handOffTarget().EditFiles({mine, broken});
    ASSERT_EQ(editor.shown.size(), 1u);
    ASSERT_EQ(fp.dialogs->messages().size(), 1);
    EXPECT_TRUE(fp.dialogs->messages()[0].startsWith(S("Cannot edit ") + broken));
    const QStringList q = queued();
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(QFileInfo(q[0]).fileName(), S("shot.png"));
    EXPECT_TRUE(InTempFolder(q[0], fp.paths->temp));
    EXPECT_EQ(ReadPicture(q[0]), MarkCorner(Picture(12, 9, Qt::darkCyan)));
    QFile f(mine);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_TRUE(uploadsArmed());

    // Dropped in the editor: nothing queued, nothing left.
    editor.answer = nullptr;
    form->upload().handOffTarget().EditFiles({mine});
    EXPECT_EQ(queued().size(), 1);
}
