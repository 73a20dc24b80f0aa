#pragma once
#include "platform/Clipboard.h"

namespace vimbra {

// The system clipboard through QClipboard. On X11 the text set here stays pastable after the
// program has ended: when it is torn down while the clipboard still holds that text, a running
// clipboard manager receives it from Qt as the application ends (the save-targets request), and
// without one a detached vimbra-clipkeep, started from beside the program (or from the helpers'
// folder of an installed one), takes over the
// clipboard.
class QtClipboard final : public Clipboard {
    Q_OBJECT
public:
    explicit QtClipboard(QObject* parent = nullptr);
    ~QtClipboard() override;
    void setText(const QString& text) override;
    QString text() const override;
    void setImage(const QImage& image) override;
    bool hasImage() const override;
    QImage image() const override;
    // The first of image/png, image/bmp and image/jpeg on offer.
    QByteArray encodedImage() const override;
    // At most kClipKeeperMaxBytes of UTF-8.
    bool canKeepAfterExit(const QString& text) const override;

private:
    void keepTextAfterExit();

    QString ownText_; // the text last set here, until a picture replaces it
};

} // namespace vimbra
