// Sets the clipboard through the Linux platform and ends the way the program does (the event loop
// returns, the platform goes, then the application object).
//   clipboard_probe TEXT                 set TEXT, end
//   clipboard_probe --picture TEXT       set TEXT, then a picture, end
//   clipboard_probe --until-taken TEXT   set TEXT, print "set", end once another program takes it
//   clipboard_probe --file PATH          set the UTF-8 text of the file PATH, end
// Qt's own options (-display) come first.
#include "platform/Clipboard.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.size() > 2) {
        std::fputs("usage: clipboard_probe [--picture|--until-taken] TEXT\n"
                   "       clipboard_probe --file PATH\n",
                   stderr);
        return 2;
    }
    const QString mode = args.size() == 2 ? args.first() : QString();
    QString text = args.last();
    if (mode == QStringLiteral("--file")) {
        QFile file(args.last());
        if (!file.open(QIODevice::ReadOnly)) {
            std::fputs("clipboard_probe: cannot read the file\n", stderr);
            return 1;
        }
        text = QString::fromUtf8(file.readAll());
    }
    vimbra::Platform platform = vimbra::MakeLinuxPlatform();
    platform.clipboard->setText(text);
    if (mode == QStringLiteral("--picture")) {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        platform.clipboard->setImage(picture);
    }
    QTimer poll;
    if (mode == QStringLiteral("--until-taken")) {
        std::puts("set");
        std::fflush(stdout);
        QObject::connect(&poll, &QTimer::timeout, &app, [] {
            if (!QGuiApplication::clipboard()->ownsClipboard())
                QCoreApplication::quit();
        });
        poll.start(10);
    } else {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    return app.exec();
}
