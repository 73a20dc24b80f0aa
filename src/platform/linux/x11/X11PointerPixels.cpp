#include "platform/linux/x11/X11PointerPixels.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>
#include <cstdint>
#include <deque>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace vimbra {

namespace {

enum class Kind : std::uint8_t { Press, Release, Motion };

// One pointer event as the server reported it to one of our windows.
struct Report {
    std::uint32_t window = 0;
    std::uint32_t time = 0;
    Kind kind = Kind::Motion;
    QPoint pixel; // relative to the window's top-left device pixel
};

// Reports not yet matched to a toolkit event: the toolkit turns a batch of X events into mouse
// events only after all of them have passed, and drops some (compressed moves, wheel clicks).
constexpr std::size_t kKept = 256;

// Buttons 4 to 7 are the wheel's clicks, which the toolkit turns into wheel events.
bool IsWheel(std::uint32_t button) {
    return button >= 4 && button <= 7;
}

// An X.Y fixed-point coordinate (16.16) to the pixel it lies in.
int PixelOf(xcb_input_fp1616_t v) {
    return static_cast<int>(std::floor(v / 65536.0));
}

class X11PointerPixels final : public PointerPixels, public QAbstractNativeEventFilter {
public:
    X11PointerPixels() {
        auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (x11 != nullptr && x11->connection() != nullptr) {
            const xcb_query_extension_reply_t* input =
                xcb_get_extension_data(x11->connection(), &xcb_input_id);
            if (input != nullptr && input->present)
                inputOpcode_ = input->major_opcode;
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~X11PointerPixels() override {
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    X11PointerPixels(const X11PointerPixels&) = delete;
    X11PointerPixels& operator=(const X11PointerPixels&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || message == nullptr)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            const auto* e = static_cast<const xcb_button_press_event_t*>(message);
            if (!IsWheel(e->detail))
                keep({e->event, e->time,
                      (event->response_type & 0x7f) == XCB_BUTTON_PRESS ? Kind::Press
                                                                        : Kind::Release,
                      QPoint(e->event_x, e->event_y)});
            break;
        }
        case XCB_MOTION_NOTIFY: {
            const auto* e = static_cast<const xcb_motion_notify_event_t*>(message);
            keep({e->event, e->time, Kind::Motion, QPoint(e->event_x, e->event_y)});
            break;
        }
        case XCB_GE_GENERIC: {
            const auto* ge = static_cast<const xcb_ge_generic_event_t*>(message);
            if (inputOpcode_ == 0 || ge->extension != inputOpcode_)
                break;
            // Press, release and motion share one layout.
            const auto* e = static_cast<const xcb_input_button_press_event_t*>(message);
            Kind kind = Kind::Motion;
            if (e->event_type == XCB_INPUT_BUTTON_PRESS)
                kind = Kind::Press;
            else if (e->event_type == XCB_INPUT_BUTTON_RELEASE)
                kind = Kind::Release;
            else if (e->event_type != XCB_INPUT_MOTION)
                break;
            if (kind != Kind::Motion && IsWheel(e->detail))
                break;
            keep({e->event, e->time, kind, QPoint(PixelOf(e->event_x), PixelOf(e->event_y))});
            break;
        }
        default:
            break;
        }
        return false; // the toolkit handles every event as usual
    }

    std::optional<QPoint> pixelOf(const QWidget& window, const QMouseEvent& event) override {
        const auto id = static_cast<std::uint32_t>(window.internalWinId());
        Kind kind = Kind::Motion;
        switch (event.type()) {
        case QEvent::MouseButtonPress:
            kind = Kind::Press;
            break;
        case QEvent::MouseButtonRelease:
            kind = Kind::Release;
            break;
        case QEvent::MouseMove:
            break;
        default:
            return std::nullopt;
        }
        // The toolkit's event carries the X event's time, and its position in the window is that
        // pixel divided by the scale, rounded to a point at most.
        const auto time = static_cast<std::uint32_t>(event.timestamp());
        const qreal scale = window.devicePixelRatioF();
        const QPointF expected = event.scenePosition() * scale;
        const qreal slack = scale + 1;
        for (auto it = reports_.begin(); it != reports_.end(); ++it) {
            if (it->window != id || it->kind != kind || it->time != time ||
                std::abs(it->pixel.x() - expected.x()) > slack ||
                std::abs(it->pixel.y() - expected.y()) > slack)
                continue;
            const QPoint pixel = it->pixel;
            // The toolkit delivers in the server's order: what came before has been delivered
            // or dropped.
            reports_.erase(reports_.begin(), it + 1);
            return pixel;
        }
        return std::nullopt;
    }

private:
    void keep(const Report& report) {
        if (report.window == 0)
            return;
        if (reports_.size() == kKept)
            reports_.pop_front();
        reports_.push_back(report);
    }

    std::uint8_t inputOpcode_ = 0;
    std::deque<Report> reports_;
};

} // namespace

std::unique_ptr<PointerPixels> MakeX11PointerPixels() {
    return std::make_unique<X11PointerPixels>();
}

} // namespace vimbra
