// Pictures for the capture end-to-end tests.
//   e2e_picture show OUT.png WIDTH HEIGHT X Y TITLE
//       writes a known picture to OUT.png and shows it one to one in a window at (X, Y); prints
//       "ready" once it is on the screen and "key F11" for every F11 it receives; ends when its
//       input ends
//   e2e_picture compare STORED.png EXPECTED.png [X Y]
//       whether STORED shows EXPECTED at (X, Y) (default: STORED is EXPECTED), pixel for pixel
//   e2e_picture fill OUT.png WIDTH HEIGHT RRGGBB
//       writes a picture of one colour to OUT.png (what a solid window shows)
//   e2e_picture size PICTURE
//       prints its width and height as WIDTHxHEIGHT
//   e2e_picture look X Y WIDTH HEIGHT
//       prints a digest of the screen's pixels there (to see a control's look change)
//   e2e_picture find PICTURE [NOT_X NOT_Y]
//       prints "X Y", where the screen shows PICTURE one to one (other than at NOT_X NOT_Y)
//   e2e_picture edited STORED ORIGINAL X Y WIDTH HEIGHT pixelated|marked
//       whether STORED is ORIGINAL outside the rectangle, and inside it pixelated (uniform
//       blocks of at least 12 x 12, each the mean of its block of ORIGINAL) or marked (changed)
#include <QApplication>
#include <QCryptographicHash>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "support/PixelBlocks.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

QImage Pattern(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 5 + y) & 0xff, (y * 3) & 0xff, (x ^ y) & 0xff));
    return image;
}

class PictureWindow : public QWidget {
public:
    explicit PictureWindow(QImage picture) : picture_(std::move(picture)) {
        setFixedSize(picture_.size());
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).drawImage(0, 0, picture_);
        if (!told_) {
            told_ = true;
            QTimer::singleShot(0, this, [] {
                std::puts("ready");
                std::fflush(stdout);
            });
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_F11) {
            std::puts("key F11");
            std::fflush(stdout);
        }
    }

private:
    QImage picture_;
    bool told_ = false;
};

int Show(const QStringList& args) {
    if (args.size() != 6)
        return 2;
    const QImage picture = Pattern(args[1].toInt(), args[2].toInt());
    if (!picture.save(args[0], "PNG"))
        return 1;
    PictureWindow window(picture);
    window.setWindowTitle(args[5]);
    window.move(args[3].toInt(), args[4].toInt());
    window.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

int Compare(const QStringList& args) {
    if (args.size() != 2 && args.size() != 4)
        return 2;
    const QImage stored = QImage(args[0]).convertToFormat(QImage::Format_RGB32);
    const QImage expected = QImage(args[1]).convertToFormat(QImage::Format_RGB32);
    if (stored.isNull() || expected.isNull()) {
        std::fputs("unreadable picture\n", stderr);
        return 1;
    }
    const QPoint at = args.size() == 4 ? QPoint(args[2].toInt(), args[3].toInt()) : QPoint();
    if (args.size() == 2 && stored.size() != expected.size()) {
        std::fprintf(stderr, "size %dx%d, expected %dx%d\n", stored.width(), stored.height(),
                     expected.width(), expected.height());
        return 1;
    }
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QPoint p = at + QPoint(x, y);
            if (!stored.rect().contains(p) || stored.pixel(p) != expected.pixel(x, y)) {
                std::fprintf(stderr, "differs at %d,%d of the expected picture\n", x, y);
                return 1;
            }
        }
    return 0;
}

int Fill(const QStringList& args) {
    if (args.size() != 4)
        return 2;
    bool ok = false;
    const QRgb colour = args[3].toUInt(&ok, 16);
    if (!ok)
        return 2;
    QImage picture(args[1].toInt(), args[2].toInt(), QImage::Format_RGB32);
    picture.fill(colour | 0xff000000u);
    return !picture.isNull() && picture.save(args[0], "PNG") ? 0 : 1;
}

int Size(const QStringList& args) {
    if (args.size() != 1)
        return 2;
    const QImage picture(args[0]);
    if (picture.isNull())
        return 1;
    std::printf("%dx%d\n", picture.width(), picture.height());
    return 0;
}

int Look(const QStringList& args) {
    if (args.size() != 4)
        return 2;
    const QImage shot =
        QGuiApplication::primaryScreen()
            ->grabWindow(0, args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toInt())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(shot.constBits()), shot.sizeInBytes()),
        QCryptographicHash::Sha1);
    std::puts(digest.toHex().constData());
    return 0;
}

int Find(const QStringList& args) {
    if (args.size() != 1 && args.size() != 3)
        return 2;
    const QImage picture = QImage(args[0]).convertToFormat(QImage::Format_RGB32);
    if (picture.isNull())
        return 1;
    const QPoint skip =
        args.size() == 3 ? QPoint(args[1].toInt(), args[2].toInt()) : QPoint(-1, -1);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
    // A pixel of the picture that few others share, then the whole picture.
    const QPoint anchor(picture.width() / 2, picture.height() / 2);
    const QRgb key = picture.pixel(anchor);
    for (int y = 0; y + picture.height() <= screen.height(); ++y)
        for (int x = 0; x + picture.width() <= screen.width(); ++x) {
            if (screen.pixel(x + anchor.x(), y + anchor.y()) != key || QPoint(x, y) == skip)
                continue;
            bool same = true;
            for (int j = 0; j < picture.height() && same; ++j)
                same = std::memcmp(screen.constScanLine(y + j) + 4 * x, picture.constScanLine(j),
                                   4 * static_cast<std::size_t>(picture.width())) == 0;
            if (same) {
                std::printf("%d %d\n", x, y);
                return 0;
            }
        }
    return 1;
}

int Edited(const QStringList& args) {
    if (args.size() != 7)
        return 2;
    const QImage stored = QImage(args[0]).convertToFormat(QImage::Format_RGB32);
    const QImage original = QImage(args[1]).convertToFormat(QImage::Format_RGB32);
    const QRect area(args[2].toInt(), args[3].toInt(), args[4].toInt(), args[5].toInt());
    if (stored.isNull() || original.isNull() || stored.size() != original.size()) {
        std::fputs("unreadable pictures, or of different sizes\n", stderr);
        return 1;
    }
    if (const int changed = vimbra::test::ChangedOutside(stored, original, area)) {
        std::fprintf(stderr, "%d pixels changed outside the area\n", changed);
        return 1;
    }
    if (args[6] == QStringLiteral("pixelated")) {
        const QString problem = vimbra::test::PixelBlocksProblem(stored, original, area, 12);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(problem));
            return 1;
        }
        return 0;
    }
    if (vimbra::test::ChangedOutside(stored, original, QRect()) == 0) {
        std::fputs("nothing changed inside the area\n", stderr);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.value(0);
    const QStringList rest = args.mid(1);
    int result = 2;
    if (command == QStringLiteral("show"))
        result = Show(rest);
    else if (command == QStringLiteral("compare"))
        result = Compare(rest);
    else if (command == QStringLiteral("fill"))
        result = Fill(rest);
    else if (command == QStringLiteral("size"))
        result = Size(rest);
    else if (command == QStringLiteral("look"))
        result = Look(rest);
    else if (command == QStringLiteral("find"))
        result = Find(rest);
    else if (command == QStringLiteral("edited"))
        result = Edited(rest);
    if (result == 2)
        std::fputs("usage: see the comment at the top of E2ePicture.cpp\n", stderr);
    return result;
}
