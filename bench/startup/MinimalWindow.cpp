// The yardstick of the start-up benchmark: a Qt Widgets program that shows one empty window.
// With "label" as a third argument the window also holds one line of text, laid out before the
// window is shown, as every window with text does: that is what loading the fonts costs.
// Usage: minimal-window WIDTH HEIGHT [label]
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    QWidget window;
    window.setFixedSize(args.value(1, QStringLiteral("800")).toInt(),
                        args.value(2, QStringLiteral("600")).toInt());
    if (args.value(3) == QLatin1String("label")) {
        auto* label = new QLabel(QStringLiteral("Vimbra Uploader"), &window);
        label->move(8, 8);
        label->adjustSize();
    }
    window.show();
    return app.exec();
}
