#pragma once
// KWin's own screenshot interface (org.kde.KWin.ScreenShot2 on KDE Plasma): the active window or
// the whole workspace, at once and without a dialog, in device pixels and without the pointer. KWin
// answers only programs that a desktop entry grants the interface (X-KDE-DBUS-Restricted-Interfaces
// naming it, Exec= naming the program's own path); everyone else is told NoAuthorized and goes
// through the desktop portal instead. The pixels come over a pipe, raw, after the answer that
// describes them.
#include <QDBusConnection>
#include <QImage>
#include <QString>
#include <QVariantMap>

namespace vimbra {

struct KWinShot {
    enum class Outcome {
        Taken,
        NotGranted, // KWin refuses this program: the portal stands in
        Missing,    // no KWin, or one without the interface
        Failed,     // granted, but no picture (no active window, a broken answer, too slow)
    };
    Outcome outcome = Outcome::Failed;
    QImage image;     // set when taken
    QString windowId; // the window KWin took, where it says (the active window)
    QString error;    // the bus's or our words, when not taken
};

class KWinScreenShot {
public:
    static constexpr char kService[] = "org.kde.KWin";
    static constexpr char kPath[] = "/org/kde/KWin/ScreenShot2";
    static constexpr char kInterface[] = "org.kde.KWin.ScreenShot2";
    // How long KWin may take to answer and to write the pixels.
    static constexpr int kTimeoutMs = 10000;

    explicit KWinScreenShot(QDBusConnection bus, QString service = QString::fromLatin1(kService));

    // Whether to ask KWin at all: KWin runs here, and has not refused or lacked the interface yet.
    bool worthAsking();
    // The active window with its frame, without the pointer.
    KWinShot captureActiveWindow();
    // Every screen as the desktop lays them out, without the pointer.
    KWinShot captureWorkspace();
    // The window's caption as KWin tells it (not restricted); empty when unknown. Waits for the
    // answer, as a capture does.
    QString windowCaption(const QString& windowId) const;

private:
    KWinShot capture(const QString& method, const QVariantMap& options);

    QDBusConnection bus_;
    QString service_;
    int worth_ = -1; // unknown, no, yes
};

// The picture KWin describes in `results` ("type" raw, width, height, stride, format as the
// toolkit's image format) from the bytes it wrote; a null image when they do not agree.
QImage RawScreenShotImage(const QVariantMap& results, const QByteArray& pixels);

} // namespace vimbra
