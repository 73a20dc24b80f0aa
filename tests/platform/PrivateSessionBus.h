#pragma once
// A dbus-daemon of the test's own that starts no service of the machine on demand: only what
// the test serves on it answers.
#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace vimbra {

class PrivateSessionBus {
public:
    // False (with the reason) when no bus could be started.
    bool start(QString& why) {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            why = QStringLiteral("dbus-daemon is not installed");
            return false;
        }
        const QString config = dir_.filePath(QStringLiteral("bus.conf"));
        QFile conf(config);
        if (!dir_.isValid() || !conf.open(QIODevice::WriteOnly)) {
            why = QStringLiteral("no folder for the bus's configuration");
            return false;
        }
        conf.write(
            "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
            "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
            "<allow receive_type=\"*\"/><allow own=\"*\"/></policy></busconfig>");
        conf.close();
        daemon_.setProgram(daemon);
        daemon_.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                              QStringLiteral("--print-address")});
        daemon_.start();
        if (!daemon_.waitForReadyRead(10000)) {
            why = QStringLiteral("dbus-daemon did not start");
            return false;
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        return !address_.isEmpty();
    }
    ~PrivateSessionBus() {
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished();
    }
    const QString& address() const { return address_; }
    // A connection of its own under `name`, as another program on the bus.
    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

} // namespace vimbra
