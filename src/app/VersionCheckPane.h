#pragma once
#include "hosts/VersionCheck.h"
#include "net/HttpCli.h"

#include <QObject>

class QLabel;
class QPushButton;
class QWidget;

namespace vimbra {

struct Platform;
struct HostAddresses;

// The main window's side of the version check: HttpCli2, Button1 and Label3. Ending the
// program closes the main window as any normal exit does.
class VersionCheckPane final : public QObject, private VersionCheckUi {
    Q_OBJECT
public:
    VersionCheckPane(QWidget* mainForm, QPushButton* button1, QLabel* label3, Platform& platform,
                     const HostAddresses& hosts);
    void CheckVersion() { check_.CheckVersion(); }
    HttpCli& HttpCli2() { return http_; }

private:
    void setButton1Enabled(bool enabled) override;
    void setLabel3Text(const QString& text) override;
    void quitApplication() override;

    QWidget* mainForm_;
    QPushButton* button1_;
    QLabel* label3_;
    HttpCli http_;
    VersionCheck check_;
};

} // namespace vimbra
