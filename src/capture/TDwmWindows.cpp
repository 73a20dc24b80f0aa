#include "capture/TDwmWindows.h"

#include "capture/TTopMostWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

namespace vimbra {

namespace {

// Stands in where the session draws no live pictures: every registration fails, the cells
// stay black and clickable.
class NoThumbnails final : public ThumbnailRenderer {
public:
    ThumbId registerThumbnail(NativeWindow) override { return 0; }
    void updateThumbnail(ThumbId, const QRect&, std::uint8_t) override {}
    void unregisterThumbnail(ThumbId) override {}
};

QSize primaryScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().size() : QSize(0, 0);
}

} // namespace

TDwmWindows::TDwmWindows(DesktopWindows& desktop, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), desktop_(desktop) {
    setWindowTitle(QStringLiteral("DwmWindows"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    setMouseTracking(true);
    setWindowOpacity(1.0 / 255.0);
    TopMostWindow1 = new TTopMostWindow(this, desktop_);
    TopMostWindow1->setAlwaysOnTop(true);
    FormCreate();
}

TDwmWindows::~TDwmWindows() {
    FormClose();
}

void TDwmWindows::FormCreate() {
    const QSize screen = primaryScreenSize();
    setGeometry(screen.width() - 3, 0, 3, 3);
}

void TDwmWindows::Start() {
    const QSize screen = primaryScreenSize();
    setWindowOpacity(1.0);
    setGeometry(0, 0, screen.width(), screen.height());
    renderer_ = desktop_.createThumbnails(this);
    if (!renderer_)
        renderer_ = std::make_unique<NoThumbnails>();
    model_ = std::make_unique<DwmWindowsModel>(desktop_, *renderer_);
    renderer_->onSourceGone = [this](NativeWindow window) {
        if (model_)
            model_->DropWindow(window);
    };
    model_->Start(screen, desktop_.taskbarWindows(static_cast<NativeWindow>(winId())));
}

void TDwmWindows::mouseMoveEvent(QMouseEvent* event) {
    if (model_) {
        const QPoint p = event->position().toPoint();
        model_->FormMouseMove(p.x(), p.y());
    }
}

void TDwmWindows::mouseReleaseEvent(QMouseEvent* event) {
    if (!model_)
        return;
    auto button = DwmWindowsModel::Button::Middle;
    if (event->button() == Qt::LeftButton)
        button = DwmWindowsModel::Button::Left;
    else if (event->button() == Qt::RightButton)
        button = DwmWindowsModel::Button::Right;
    const QPoint p = event->position().toPoint();
    if (const auto picked = model_->FormMouseUp(button, p.x(), p.y())) {
        PickedWindow_ = *picked;
        close();
    }
}

void TDwmWindows::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat() && DwmWindowsModel::FormKeyUp(event->key()))
        close();
}

void TDwmWindows::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TDwmWindows::FormClose() {
    if (closed_)
        return;
    closed_ = true;
    if (model_)
        model_->FormClose();
    renderer_.reset();
    Q_EMIT closed();
}

} // namespace vimbra
