#include "capture/TDwmWindows.h"

#include "platform/DevicePixels.h"
#include "platform/PointerPixels.h"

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

// The primary monitor in the toolkit's points: its top-left corner is where its device pixels
// put it (not necessarily the desktop's corner).
QRect primaryScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect();
}

} // namespace

TDwmWindows::TDwmWindows(DesktopWindows& desktop, QWidget* parent, PointerPixels* pointer)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), desktop_(desktop), pointer_(pointer) {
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
    const QRect screen = primaryScreen();
    setScreen(QGuiApplication::primaryScreen());
    setGeometry(screen.x() + screen.width() - 3, screen.y(), 3, 3);
}

QSize TDwmWindows::devicePixels() const {
    return pixels_.isValid() ? pixels_ : DevicePixelSize(size(), devicePixelRatioF());
}

QPoint TDwmWindows::pixelAt(QPointF point) const {
    return DevicePixelAt(point, devicePixelRatioF());
}

QPoint TDwmWindows::pixelOf(const QMouseEvent& event) const {
    // At a fractional scale the toolkit's position may be rounded to a whole point, off the pixel
    // the pointer is on; the window system's report of the event names it.
    if (pointer_ != nullptr)
        if (const std::optional<QPoint> device = pointer_->pixelOf(*this, event))
            return *device;
    return pixelAt(event.position());
}

void TDwmWindows::Start() {
    // The grid, its pictures and the hit test all count the device pixels of the window, which
    // covers the primary monitor at its own place.
    setWindowOpacity(1.0);
    pixels_ = desktop_.coverPrimaryMonitor(this);
    const auto self = static_cast<NativeWindow>(winId());
    const QSize screen = devicePixels();
    renderer_ = desktop_.createThumbnails(this);
    if (!renderer_)
        renderer_ = std::make_unique<NoThumbnails>();
    model_ = std::make_unique<DwmWindowsModel>(desktop_, *renderer_);
    renderer_->onSourceGone = [this](NativeWindow window) {
        if (model_)
            model_->DropWindow(window);
    };
    model_->Start(screen, desktop_.taskbarWindows(self));
}

void TDwmWindows::mouseMoveEvent(QMouseEvent* event) {
    if (model_) {
        const QPoint p = pixelOf(*event);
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
    const QPoint p = pixelOf(*event);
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
