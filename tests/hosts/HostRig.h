#pragma once
// What a host routine needs in a test: fakes for the platform, a window that keeps its values,
// the upload client bound to them, and the addresses of a loopback host.
#include "hosts/HostWindow.h"
#include "hosts/UploadHosts.h"
#include "hosts/UploadProgress.h"
#include "net/HttpCli.h"
#include "platform/fake/FakePlatform.h"

#include <QFile>
#include <QTemporaryDir>

namespace vimbra::test {

struct HostRig {
    fake::FakePlatform fp;
    PlainHostWindow window;
    HttpCli cli{HttpCliSettings::Uploads()};
    TaskbarProgressOps taskbar{*fp.taskbar};
    HostUploadContext ctx{cli, window, *fp.dialogs, taskbar, HostAddresses{}, QLatin1Char('.')};
    QTemporaryDir dir;

    HostRig() {
        BindHttpCli1Events(cli, window, taskbar);
        window.LastUploadUrl = QStringLiteral("previous");
    }
    // A picture file in the rig's folder.
    QString picture(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }
    QStringList messages() const { return fp.dialogs->messages(); }
};

} // namespace vimbra::test
