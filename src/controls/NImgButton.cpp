/*
 * Switches between pictures as the pointer and the enabled state change. Each handler picks a
 * picture, and showPicture() stores it in shown_, which is all that paintEvent() draws.
 * mouseState_ remembers the last pointer state, so a picture is changed only on a real transition,
 * while the signals go out each time. A disabled button ignores the pointer.
 */
#include "controls/NImgButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vimbra {

TNImgButton::TNImgButton(QWidget* parent) : QWidget(parent) {
    resize(24, 24);
}

void TNImgButton::showPicture(const QPixmap& p) {
    shown_ = p;
    // Sized in logical pixels: a 48 pixel picture with device pixel ratio 2 makes the button 24
    // wide. An empty picture leaves the size alone.
    if (autoSize_ && !p.isNull())
        resize(p.deviceIndependentSize().toSize());
    updateGeometry();
    update();
}

void TNImgButton::setAutoSize(bool on) {
    autoSize_ = on;
    if (on && !shown_.isNull())
        resize(shown_.deviceIndependentSize().toSize());
}

QSize TNImgButton::sizeHint() const {
    if (autoSize_ && !shown_.isNull())
        return shown_.deviceIndependentSize().toSize();
    // Without automatic sizing or a picture, the present size is the hint.
    return size();
}

void TNImgButton::setIsDown(bool down) {
    // mouseState_ stays as it is, so the next enter, press or leave still decides the picture from
    // there.
    isDown_ = down;
    showPicture(down ? selected_ : normal_);
}

void TNImgButton::setPictureNormal(const QPixmap& p) {
    showPicture(p);
    normal_ = p;
}

void TNImgButton::paintEvent(QPaintEvent*) {
    if (shown_.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, shown_);
}

void TNImgButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    // Enabling always shows PictureNormal, even while IsDown: the selected picture comes back
    // with the next leave.
    showPicture(isEnabled() ? normal_ : disabled_);
    // The pointer handlers return early while disabled, so the state is reset here and not by a
    // leave.
    mouseState_ = Normal;
}

void TNImgButton::enterEvent(QEnterEvent* event) {
    if (!isEnabled())
        return;
    QWidget::enterEvent(event);
    if (mouseState_ != Hover) {
        showPicture(hover_);
        mouseState_ = Hover;
    }
    Q_EMIT OnMouseEnter(this);
}

void TNImgButton::leaveEvent(QEvent* event) {
    if (!isEnabled())
        return;
    QWidget::leaveEvent(event);
    if (mouseState_ != Normal) {
        showPicture(isDown_ ? selected_ : normal_);
        mouseState_ = Normal;
    }
    Q_EMIT OnMouseLeave(this);
}

void TNImgButton::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled())
        return;
    event->accept();
    Q_EMIT OnMouseDown(event->button(), event->position().toPoint());
    if (mouseState_ != Pressed) {
        showPicture(down_);
        mouseState_ = Pressed;
    }
}

void TNImgButton::mouseMoveEvent(QMouseEvent* event) {
    if (!isEnabled())
        return;
    Q_EMIT OnMouseMove(event->position().toPoint());
}

void TNImgButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!isEnabled())
        return;
    event->accept();
    const QPoint at = event->position().toPoint();
    // OnMouseUp goes out for each button and before clicked(), which needs the left one.
    Q_EMIT OnMouseUp(event->button(), at);
    if (event->button() == Qt::LeftButton && rect().contains(at))
        Q_EMIT clicked();
    if (mouseState_ != Hover) {
        showPicture(hover_);
        mouseState_ = Hover;
    }
}

} // namespace vimbra
