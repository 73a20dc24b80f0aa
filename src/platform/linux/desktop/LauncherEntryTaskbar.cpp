#include "platform/linux/desktop/LauncherEntryTaskbar.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace vimbra {

LauncherEntryTaskbar::LauncherEntryTaskbar(QString desktopFileName)
    : appUri_(QStringLiteral("application://") + desktopFileName) {
    available_ = QDBusConnection::sessionBus().isConnected();
}

void LauncherEntryTaskbar::send(bool progressVisible, double progress, bool urgent) {
    if (!available_)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/com/canonical/unity/launcherentry/vimbrauploader"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    QVariantMap props;
    props.insert(QStringLiteral("progress-visible"), progressVisible);
    props.insert(QStringLiteral("progress"), progress);
    props.insert(QStringLiteral("urgent"), urgent);
    signal << appUri_ << props;
    QDBusConnection::sessionBus().send(signal);
}

void LauncherEntryTaskbar::setState(State state) {
    state_ = state;
    switch (state) {
    case State::None:
        send(false, 0.0, false);
        break;
    case State::Indeterminate:
        // The signal has no indeterminate form: an empty bar stands in for it.
        send(true, 0.0, false);
        break;
    case State::Normal:
        send(true, progress_, false);
        break;
    case State::Error:
        send(true, progress_, true);
        break;
    }
}

void LauncherEntryTaskbar::setValue(std::uint64_t done, std::uint64_t total) {
    progress_ = total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total);
    if (progress_ > 1.0)
        progress_ = 1.0;
    send(true, progress_, state_ == State::Error);
}

} // namespace vimbra
