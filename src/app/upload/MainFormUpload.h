#pragma once
// The main window's upload side: HttpCli1 and the taskbar progress, the picture preparation,
// the queue and cycle, file drops and the hand-off receiver, wired to the window's controls.
// It also is the window as the host routines, the preparation and the cycle see it.
#include "app/upload/DestinationOffer.h"
#include "app/upload/QuietDialogs.h"
#include "app/upload/UploadCycleWindow.h"
#include "hosts/HostWindow.h"
#include "hosts/UploadHosts.h"
#include "hosts/UploadProgress.h"
#include "imaging/ProcessResize.h"
#include "net/HttpCli.h"

#include <QObject>

#include <cstdint>
#include <memory>

namespace vimbra::destinations {
class DestinationStore;
}

namespace vimbra {

struct AppState;
struct MainFormControls;
struct Platform;
class FileDrops;
class HandOffTarget;
class HostChooser;
class MainFormHandOff;
class TVimbraMainForm;
class UploadCycle;

class MainFormUpload final : public QObject,
                             private UploadCycleWindow,
                             private HostWindow,
                             private ResizeFeedback {
    Q_OBJECT
public:
    MainFormUpload(TVimbraMainForm& form, Platform& platform,
                   destinations::DestinationStore& destinations);
    ~MainFormUpload() override;

    UploadCycle& cycle() { return *cycle_; }
    HttpCli& HttpCli1() { return http_; }
    TaskbarProgressOps& taskbar() { return taskbar_; }
    HandOffTarget& handOffTarget();
    // ComboBox1 with the user's destinations after the two hosts.
    HostChooser& chooser() { return *chooser_; }
    // Offers to add a destination description (.sxcu) handed to the window.
    DestinationOffer& destinationOffer() { return offer_; }
    // Prepares a raw capture whatever the size thresholds say, deleting it; the prepared file's
    // path, empty when the user was told of a failure. Throws ImageError as ProcessResize does.
    QString PrepareCapture(const QString& rawCapture) {
        return resizer_.ProcessResize(rawCapture, true, true);
    }
    // The program ends: the running upload is aborted without a word and nothing more is sent.
    void EndUploads();

private:
    // UploadCycleWindow
    int pendingCount() const override;
    void appendPending(const QString& path) override;
    void setPendingSize(int row, const QString& sizeText) override;
    void removePending(int row) override;
    QString pendingPath(int row) const override;
    void clearPending() override;
    bool pendingPanelShown() const override;
    bool logPanelShown() const override;
    void setPendingPanelShown(bool shown) override;
    void setStatusLine(const QString& text) override;
    void setCancelEnabled(bool enabled) override;
    void enableLastResultButtons() override;
    int uploadHost() const override;
    QString uploadDestination() const override;
    void previewPicture(const QString& path) override;
    void endProgram() override;
    // HostWindow
    void setStatusText(const QString& text) override;
    void setProgressMaximum(std::int64_t maximum) override;
    void setProgressPosition(std::int64_t position) override;
    std::int64_t progressMaximum() const override { return maximum_; }
    std::int64_t progressPosition() const override { return position_; }
    bool directLinkChecked() const override;
    QString lastUploadUrl() const override;
    void setLastUploadUrl(const QString& address) override;
    QByteArray cookieText() const override;
    void setCookieText(const QByteArray& cookies) override;
    // ResizeFeedback
    void setStatus(const QString& text) override;
    void showMessage(const QString& text) override;
    void processPendingEvents() override;

    void showProgress();
    void wire();

    TVimbraMainForm& form_;
    const MainFormControls& c_;
    AppState& state_;
    Platform& platform_;
    QuietDialogs dialogs_;
    HttpCli http_;
    // Uploads to the user's destinations speak HTTP/1.1 with a client of their own.
    HttpCli destinationHttp_;
    TaskbarProgressOps taskbar_;
    PictureResizer resizer_;
    HostUploadContext ctx_;
    HostChooser* chooser_ = nullptr;
    DestinationOffer offer_;
    std::unique_ptr<UploadCycle> cycle_;
    std::unique_ptr<MainFormHandOff> handOff_;
    FileDrops* drops_ = nullptr;
    // The bar's values in bytes; the widget itself counts in int.
    std::int64_t maximum_ = 100;
    std::int64_t position_ = 0;
};

} // namespace vimbra
