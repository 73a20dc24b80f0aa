#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace vimbra {

// What the host routines see of the main window: the status line Label1, the progress bar
// ProgressBarVista1, the "Direct Link" check box and the two values of one host conversation.
// The main window implements it; the command-line uploader and the tests have their own.
class HostWindow {
public:
    virtual ~HostWindow() = default;

    // Label1.
    virtual void setStatusText(const QString& text) = 0;
    // ProgressBarVista1. The bar keeps its position within its maximum.
    virtual void setProgressMaximum(std::int64_t maximum) = 0;
    virtual void setProgressPosition(std::int64_t position) = 0;
    virtual std::int64_t progressMaximum() const = 0;
    virtual std::int64_t progressPosition() const = 0;
    // The check box `directlink`.
    virtual bool directLinkChecked() const = 0;

    // LastUploadUrl: the address of the last successful upload.
    virtual QString lastUploadUrl() const = 0;
    virtual void setLastUploadUrl(const QString& address) = 0;
    // CookieText: the cookies collected during one host conversation.
    virtual QByteArray cookieText() const = 0;
    virtual void setCookieText(const QByteArray& cookies) = 0;
};

// A HostWindow that only keeps the values; the command-line uploader and tests build on it.
class PlainHostWindow : public HostWindow {
public:
    QString status;
    std::int64_t maximum = 100;
    std::int64_t position = 0;
    bool directLink = true;
    QString LastUploadUrl;
    QByteArray CookieText;

    void setStatusText(const QString& text) override { status = text; }
    void setProgressMaximum(std::int64_t m) override {
        maximum = m;
        if (position > maximum)
            position = maximum;
    }
    void setProgressPosition(std::int64_t p) override {
        position = p < 0 ? 0 : (p > maximum ? maximum : p);
    }
    std::int64_t progressMaximum() const override { return maximum; }
    std::int64_t progressPosition() const override { return position; }
    bool directLinkChecked() const override { return directLink; }
    QString lastUploadUrl() const override { return LastUploadUrl; }
    void setLastUploadUrl(const QString& address) override { LastUploadUrl = address; }
    QByteArray cookieText() const override { return CookieText; }
    void setCookieText(const QByteArray& cookies) override { CookieText = cookies; }
};

} // namespace vimbra
