#include "capture/TCropWizardFS.h"

#include "capture/CropImageView.h"
#include "imaging/BitmapFilters.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include <cstring>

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

TCropWizardFS::TCropWizardFS(const QImage& screenshot, QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::X11BypassWindowManagerHint),
      source_(screenshot), shade_(Lightened(screenshot)), selection_(screenshot.size()) {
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
}

TCropWizardFS::~TCropWizardFS() = default;

QWidget* TCropWizardFS::image1() const {
    return Image1;
}

void TCropWizardFS::prepare(const QRect& captureRect, bool primaryMonitorOnly) {
    if (primaryMonitorOnly)
        setScreen(QGuiApplication::primaryScreen());
    setGeometry(captureRect);
    // A scaled desktop has more pixels than points: the screenshot is shown at its own
    // resolution, and the crop stays in its pixels.
    if (!captureRect.isEmpty() && source_.width() != captureRect.width()) {
        const qreal scale = qreal(source_.width()) / captureRect.width();
        shade_.setDevicePixelRatio(scale);
        Image1->setScale(scale);
    }
    selection_.SelectState = 1;
    setWindowTitle(QStringLiteral("Cropped Capture"));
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
    if (watched != Image1)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        Image1MouseDown(Image1->pixelAt(static_cast<QMouseEvent*>(event)->position()));
        return true;
    case QEvent::MouseMove:
        Image1MouseMove(Image1->pixelAt(static_cast<QMouseEvent*>(event)->position()));
        return true;
    case QEvent::MouseButtonRelease:
        Image1MouseUp(Image1->pixelAt(static_cast<QMouseEvent*>(event)->position()));
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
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
