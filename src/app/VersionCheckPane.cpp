/*
 * Connects the version check to the main window: a click on the button starts the check, which
 * reports back through the private overrides that switch the button, set the label and close the
 * window.
 */
#include "app/VersionCheckPane.h"

#include "platform/Platform.h"
#include "storage/HostAddresses.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace vimbra {

// http_ is declared before check_, so it exists when check_ takes its reference.
VersionCheckPane::VersionCheckPane(QWidget* mainForm, QPushButton* button1, QLabel* label3,
                                   Platform& platform, const HostAddresses& hosts)
    : QObject(mainForm), mainForm_(mainForm), button1_(button1), label3_(label3),
      http_(HttpCliSettings::VersionCheck(), this),
      check_(http_, *this, *platform.dialogs, *platform.shell, hosts.versionCheck,
             hosts.downloadPage) {
    connect(button1_, &QPushButton::clicked, this, [this] { CheckVersion(); }); // Button1Click
}

void VersionCheckPane::setButton1Enabled(bool enabled) {
    button1_->setEnabled(enabled);
}

void VersionCheckPane::setLabel3Text(const QString& text) {
    label3_->setText(text);
    // A label keeps its size when its text changes; longer text would be cut off.
    label3_->adjustSize();
}

void VersionCheckPane::quitApplication() {
    // Closed from the event loop, after the check has returned to its caller.
    QTimer::singleShot(0, mainForm_, &QWidget::close);
}

} // namespace vimbra
