// A frameless window of another program for the Wayland tests, showing a known picture one to
// one in device pixels.
//   wl_picture_window TITLE pattern|RRGGBB WIDTH HEIGHT [framed]
// WIDTH and HEIGHT are in points. "framed" asks for the frame the desktop draws around windows
// (a title bar) instead of none. "pattern" shows a picture whose every pixel differs from its
// neighbours; RRGGBB one colour. Prints "painted" after its first paint; ends when its input
// ends.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

class PictureWindow : public QRasterWindow {
public:
    explicit PictureWindow(QString fill) : fill_(std::move(fill)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const qreal ratio = devicePixelRatio();
        QImage picture(qRound(width() * ratio), qRound(height() * ratio), QImage::Format_RGB32);
        if (fill_ == QLatin1String("pattern")) {
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    picture.setPixel(x, y,
                                     qRgb((x * 5 + y) & 0xff, (y * 3) & 0xff, (x ^ y) & 0xff));
        } else {
            picture.fill(QColor(QLatin1Char('#') + fill_));
        }
        picture.setDevicePixelRatio(ratio);
        QPainter(this).drawImage(0, 0, picture);
        if (!told_) {
            told_ = true;
            std::puts("painted");
            std::fflush(stdout);
        }
    }

private:
    QString fill_;
    bool told_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("vimbra-test-picture"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    const bool framed = args.size() == 5 && args[4] == QLatin1String("framed");
    if (args.size() != 4 && !framed) {
        std::fputs("usage: wl_picture_window TITLE pattern|RRGGBB WIDTH HEIGHT [framed]\n", stderr);
        return 2;
    }
    PictureWindow window(args[1]);
    window.setTitle(args[0]);
    window.setFlag(Qt::FramelessWindowHint, !framed);
    window.resize(args[2].toInt(), args[3].toInt());
    window.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [] {
        char buffer[64];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
