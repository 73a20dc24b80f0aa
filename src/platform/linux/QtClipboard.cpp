#include "platform/linux/QtClipboard.h"

#include "platform/linux/ClipboardKeeperProtocol.h"
#include "platform/linux/DetachedKeeper.h"
#include "platform/linux/HelperProgram.h"
#include "platform/linux/X11Clipboard.h"
#include "platform/linux/X11Display.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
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

QtClipboard::QtClipboard(QObject* parent) : Clipboard(parent) {
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &Clipboard::changed);
}

QtClipboard::~QtClipboard() {
    keepTextAfterExit();
}

void QtClipboard::setText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    ownText_ = text;
}

QString QtClipboard::text() const {
    return QGuiApplication::clipboard()->text();
}

void QtClipboard::setImage(const QImage& image) {
    QGuiApplication::clipboard()->setImage(image);
    ownText_.clear();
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

bool QtClipboard::canKeepAfterExit(const QString& text) const {
    return KeeperTakes(text.toUtf8().size());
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
