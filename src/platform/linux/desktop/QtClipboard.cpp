#include "platform/linux/desktop/QtClipboard.h"

#include "platform/ClipboardKeeperProtocol.h"
#include "platform/linux/desktop/DetachedKeeper.h"
#include "platform/linux/desktop/HelperProgram.h"
#include "platform/linux/desktop/SelfDetachingWatch.h"
#include "platform/linux/x11/X11Clipboard.h"
#include "platform/linux/x11/X11Display.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardPaths>
#include <QWindow>
#include <QtDebug>

#include <chrono>
#include <string>
#include <vector>

namespace vimbra {

namespace {

bool KeeperTakes(qsizetype utf8Bytes) {
    return static_cast<std::size_t>(utf8Bytes) <= kClipKeeperMaxBytes;
}

} // namespace

QtClipboard::Desktop QtClipboard::CurrentDesktop() {
    Desktop desktop;
    desktop.wayland = QGuiApplication::platformName() == QLatin1String("wayland");
    if (desktop.wayland)
        desktop.wlCopy = QStandardPaths::findExecutable(QStringLiteral("wl-copy"));
    return desktop;
}

QtClipboard::QtClipboard(QObject* parent) : QtClipboard(CurrentDesktop(), parent) {}

QtClipboard::QtClipboard(Desktop desktop, QObject* parent)
    : Clipboard(parent), desktop_(std::move(desktop)) {
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &Clipboard::changed);
    // What can be read changes as the focus comes to or leaves the program's windows.
    if (desktop_.wayland)
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &Clipboard::changed);
}

QtClipboard::~QtClipboard() {
    keepTextAfterExit();
}

void QtClipboard::setText(const QString& text) {
    ++generation_;
    ownText_ = text;
    handedOn_ = handToWlCopy(text);
    // Set here too, it would take the clipboard back from wl-copy and empty it as the program
    // ends.
    if (!handedOn_)
        QGuiApplication::clipboard()->setText(text);
}

// A Wayland clipboard's content lives in the program that set it, and Qt sets it only just
// after an input event in one of our windows, while an address is copied when an upload ends:
// wl-copy takes any text at any time and keeps serving it after we are gone.
bool QtClipboard::handToWlCopy(const QString& text) {
    if (!desktop_.wayland || desktop_.wlCopy.isEmpty())
        return false;
    const QByteArray utf8 = text.toUtf8();
    if (!KeeperTakes(utf8.size()))
        return false;
    // Watched from the event loop: a wl-copy that hangs must not hold up the window. A child of
    // this clipboard, so a start still under way as the clipboard goes is waited for then.
    auto* watch = new SelfDetachingWatch(this);
    QString error;
    // The text goes on its standard input: other users can read a command line.
    if (!watch->start(QFile::encodeName(desktop_.wlCopy).toStdString(),
                      {"--type", "text/plain;charset=utf-8"}, utf8.toStdString(),
                      desktop_.wlCopyStart, error)) {
        qWarning("The clipboard is set without wl-copy: %s", qUtf8Printable(error));
        delete watch;
        return false;
    }
    connect(watch, &SelfDetachingWatch::finished, this,
            [this, watch, generation = generation_, text](bool ok, const QString& why) {
                if (!ok) {
                    qWarning("The clipboard is set without wl-copy: %s", qUtf8Printable(why));
                    // Unless something newer has been set meanwhile, the text is not lost.
                    if (generation == generation_) {
                        handedOn_ = false;
                        QGuiApplication::clipboard()->setText(text);
                    }
                }
                watch->deleteLater(); // it is the sender
            });
    return true;
}

QString QtClipboard::text() const {
    return QGuiApplication::clipboard()->text();
}

void QtClipboard::setImage(const QImage& image) {
    ++generation_;
    QGuiApplication::clipboard()->setImage(image);
    ownText_.clear();
    handedOn_ = false;
}

bool QtClipboard::hasImage() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasImage();
}

QImage QtClipboard::image() const {
    return QGuiApplication::clipboard()->image();
}

QByteArray QtClipboard::encodedImage() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr)
        return {};
    for (const char* type : {"image/png", "image/bmp", "image/jpeg"}) {
        const QString mime = QString::fromLatin1(type);
        if (!data->hasFormat(mime))
            continue;
        QByteArray bytes = data->data(mime);
        if (!bytes.isEmpty())
            return bytes;
    }
    return {};
}

Clipboard::AfterExit QtClipboard::afterExit(const QString& text) const {
    if (!KeeperTakes(text.toUtf8().size()))
        return AfterExit::TooLarge;
    if (!desktop_.wayland)
        return AfterExit::Kept;
    // Text set here went to wl-copy or not; other text would go where wl-copy exists.
    const bool kept = text == ownText_ ? handedOn_ : !desktop_.wlCopy.isEmpty();
    return kept ? AfterExit::Kept : AfterExit::WhileRunning;
}

bool QtClipboard::readableNow() const {
    return !desktop_.wayland || QGuiApplication::focusWindow() != nullptr;
}

// On X11 the clipboard's content lives in the program that set it. Only text set here, still
// ours and unchanged, is kept; a clipboard manager gets it from Qt when the application object
// goes (after this), so a keeper starts only when no manager runs.
void QtClipboard::keepTextAfterExit() {
    if (ownText_.isEmpty() || qGuiApp == nullptr || !RunsOnX11())
        return;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard() || clipboard->text() != ownText_)
        return;
    if (X11ClipboardManagerRuns())
        return;
    const QByteArray utf8 = ownText_.toUtf8();
    if (!KeeperTakes(utf8.size())) {
        qWarning("The clipboard is not kept after exit: its text is %lld bytes, more than %zu",
                 static_cast<long long>(utf8.size()), kClipKeeperMaxBytes);
        return;
    }
    const std::string display = x11::QtDisplayName();
    if (display.empty()) {
        qWarning("The clipboard is not kept after exit: the name of the X display is unknown");
        return;
    }
    const QString program =
        HelperProgramPath(QCoreApplication::applicationDirPath(),
                          QString::fromLatin1(kClipKeeperProgram.data(),
                                              static_cast<qsizetype>(kClipKeeperProgram.size())));
    std::string error;
    if (!StartDetachedAndWaitReady(
            QFile::encodeName(program).toStdString(),
            {std::string(kClipKeeperDisplayOption), display},
            std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
            kClipKeeperReady, std::chrono::seconds(3), error))
        qWarning("The clipboard is not kept after exit: %s", error.c_str());
}

} // namespace vimbra
