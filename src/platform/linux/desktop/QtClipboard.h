#pragma once
#include "platform/Clipboard.h"

#include <chrono>

namespace vimbra {

// The system clipboard through QClipboard. Text set here stays pastable after the program has
// ended. On X11, when it is torn down while the clipboard still holds that text, a running
// clipboard manager receives it from Qt as the application ends (the save-targets request), and
// without one a detached vimbra-clipkeep, started from beside the program (or from the helpers'
// folder of an installed one), takes over the clipboard. On Wayland the text goes to wl-copy
// where it is installed, which serves it in the background; only without it is the clipboard
// Qt's, and gone with the program. There the clipboard is also read only while one of the
// program's windows has the keyboard focus.
class QtClipboard final : public Clipboard {
    Q_OBJECT
public:
    // The desktop's clipboard rules.
    struct Desktop {
        bool wayland = false;
        QString wlCopy; // the wl-copy program to hand text to; empty where none is installed
        // How long wl-copy may take to read the text and go into the background.
        std::chrono::milliseconds wlCopyStart{3000};
    };
    // The rules of the desktop the program runs on.
    static Desktop CurrentDesktop();

    explicit QtClipboard(QObject* parent = nullptr);
    explicit QtClipboard(Desktop desktop, QObject* parent = nullptr);
    ~QtClipboard() override;
    void setText(const QString& text) override;
    QString text() const override;
    void setImage(const QImage& image) override;
    bool hasImage() const override;
    QImage image() const override;
    // The first of image/png, image/bmp and image/jpeg on offer.
    QByteArray encodedImage() const override;
    // At most kClipKeeperMaxBytes of UTF-8; on Wayland only where wl-copy took it.
    AfterExit afterExit(const QString& text) const override;
    bool readableNow() const override;

private:
    void keepTextAfterExit();

    // Starts wl-copy with the text; false where it cannot be started. Whether it took the text
    // is learnt later, from the event loop: where it did not, the toolkit's clipboard takes it.
    bool handToWlCopy(const QString& text);

    Desktop desktop_;
    QString ownText_;        // the text last set here, until a picture replaces it
    bool handedOn_ = false;  // ownText_ went to wl-copy (or is going, while its start is watched)
    quint64 generation_ = 0; // counts texts and pictures set here
};

} // namespace vimbra
