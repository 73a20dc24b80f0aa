#include "capture/TCropWizardFS.h"

#include "capture/CropImageView.h"
#include "capture/naming/CaptureRect.h"
#include "imaging/BitmapFilters.h"
#include "platform/PointerPixels.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>

#include <cstring>
#include <vector>

namespace vimbra {
namespace {

constexpr std::int32_t kLightenAmount = 150;

// The screenshot washed out by LightenBitmap, in the format the window paints fastest.
QImage Lightened(const QImage& screenshot) {
    const QImage rgb = screenshot.convertToFormat(QImage::Format_RGB888);
    Bitmap bitmap = Bitmap::Rgb24(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(bitmap.row(y), rgb.constScanLine(y), bitmap.rowBytes());
    LightenBitmap(bitmap, kLightenAmount);
    QImage lightened(rgb.width(), rgb.height(), QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(lightened.scanLine(y), bitmap.row(y), bitmap.rowBytes());
    return lightened.convertToFormat(QImage::Format_RGB32);
}

} // namespace

TCropWizardFS::TCropWizardFS(const QImage& screenshot, QWidget* owner, PointerPixels* pointer)
    : QDialog(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::X11BypassWindowManagerHint),
      source_(screenshot), shade_(Lightened(screenshot)), selection_(screenshot.size()),
      pointer_(pointer) {
    setObjectName(QStringLiteral("CropWizardFS"));
    setWindowTitle(QStringLiteral("Cropping Wizard"));
    setModal(true);
    QPalette sky = palette();
    sky.setColor(QPalette::Window, QColor(0xA6, 0xCA, 0xF0)); // shows only beside the picture
    setPalette(sky);
    setAutoFillBackground(true);
    Image1 = new CropImageView(shade_, selection_, this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->move(0, 0);
    Image1->installEventFilter(this);
    setCursor(Qt::CrossCursor); // also over the sliver a fractional scale leaves beside Image1
}

TCropWizardFS::~TCropWizardFS() = default;

QWidget* TCropWizardFS::image1() const {
    return Image1;
}

void TCropWizardFS::prepare(const QRect& captureRect, bool primaryMonitorOnly) {
    // The capture rectangle is in device pixels; the window is placed in the toolkit's points,
    // worked out with the monitor the toolkit counts it on, and shows the screenshot one pixel
    // per device pixel whatever the scale.
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::vector<MonitorPlace> monitors;
    for (const QScreen* screen : screens)
        monitors.push_back({screen->geometry(), screen->devicePixelRatio()});
    const WindowPlace place =
        PlaceOverPixels(QRect(captureRect.topLeft(), source_.size()), monitors);
    // The monitor the toolkit converts the place with (the primary one, when only that is
    // captured).
    if (place.monitor >= 0)
        setScreen(screens[place.monitor]);
    else if (primaryMonitorOnly)
        setScreen(QGuiApplication::primaryScreen());
    setGeometry(place.points);
    Image1->setScale(place.scale, place.offset);
    selection_.SelectState = 1;
    setWindowTitle(QStringLiteral("Cropped Capture"));
}

void TCropWizardFS::coverScreen(QScreen* screen) {
    coversScreen_ = true;
    setScreen(screen);
    // What the toolkit counts as the screen's size is not always what the desktop makes a
    // full-screen window (a desktop may lay screens out in device pixels and still scale windows):
    // the scale is set again from the size the window gets.
    setGeometry(screen->geometry());
    selection_.SelectState = 1;
    setWindowTitle(QStringLiteral("Cropped Capture"));
}

void TCropWizardFS::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (coversScreen_ && width() > 0)
        Image1->setScale(qreal(source_.width()) / width()); // pixels of the screenshot per point
}

void TCropWizardFS::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activateWindow();
    // On X11 no window manager focuses this window: take the keys so Escape reaches it.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        grabKeyboard();
        keyboardGrabbed_ = true;
    }
}

void TCropWizardFS::keyPressEvent(QKeyEvent* event) {
    FormKeyDown(event->key());
}

bool TCropWizardFS::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && Image1Mouse(event))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool TCropWizardFS::event(QEvent* event) {
    // At a fractional scale the screen's last pixels lie in the last point's fraction, which
    // the toolkit rounds past the picture's control: they reach the window itself, in the same
    // coordinates (the picture sits at its corner).
    if (Image1Mouse(event))
        return true;
    return QDialog::event(event);
}

bool TCropWizardFS::Image1Mouse(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        Image1MouseDown(pixelOf(*static_cast<QMouseEvent*>(event)));
        return true;
    case QEvent::MouseMove:
        Image1MouseMove(pixelOf(*static_cast<QMouseEvent*>(event)));
        return true;
    case QEvent::MouseButtonRelease:
        Image1MouseUp(pixelOf(*static_cast<QMouseEvent*>(event)));
        return true;
    default:
        return false;
    }
}

QPoint TCropWizardFS::pixelOf(const QMouseEvent& event) const {
    // The toolkit's position may be rounded to a whole point, which at a fractional scale is not
    // the pixel the pointer is on; the window system's report of the event names it. Image1
    // sits at the window's corner, so both count from there.
    if (pointer_ != nullptr && !coversScreen_)
        if (const std::optional<QPoint> device = pointer_->pixelOf(*this, event))
            return Image1->pixelAtDevice(*device);
    return Image1->pixelAt(event.position());
}

void TCropWizardFS::FormKeyDown(int qtKey) {
    finish(selection_.KeyDown(qtKey));
}

void TCropWizardFS::Image1MouseDown(QPoint at) {
    selection_.MouseDown(at);
}

void TCropWizardFS::Image1MouseMove(QPoint at) {
    const QRect oldSelection = selection_.selection();
    const QRect oldText = Image1->sizeTextRect();
    if (!selection_.MouseMove(at))
        return;
    // Only what changed: where the rectangle grew or shrank, and the old and new size text.
    Image1->repaint(Image1->changedRegion(oldSelection, oldText));
}

void TCropWizardFS::Image1MouseUp(QPoint at) {
    finish(selection_.MouseUp(at));
}

void TCropWizardFS::finish(CropSelection::Outcome outcome) {
    switch (outcome) {
    case CropSelection::Outcome::Pending:
        return;
    case CropSelection::Outcome::Chosen:
        result_ = source_.copy(selection_.crop());
        break;
    case CropSelection::Outcome::Cancelled:
        result_ = QImage();
        break;
    }
    if (keyboardGrabbed_) {
        releaseKeyboard();
        keyboardGrabbed_ = false;
    }
    done(result_.isNull() ? QDialog::Rejected : QDialog::Accepted);
}

} // namespace vimbra
