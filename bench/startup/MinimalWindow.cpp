// The yardstick of the start-up benchmark: a Qt Widgets program that shows one empty window.
// Usage: minimal-window WIDTH HEIGHT
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    QWidget window;
    window.setFixedSize(args.value(1, QStringLiteral("800")).toInt(),
                        args.value(2, QStringLiteral("600")).toInt());
    window.show();
    return app.exec();
}
