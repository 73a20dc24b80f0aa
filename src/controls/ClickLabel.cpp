/*
 * Reports a click when a left press is followed by a left release inside the label; pressed_
 * carries the press over to the release.
 */
#include "controls/ClickLabel.h"

#include <QMouseEvent>

namespace vimbra {

TClickLabel::TClickLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
}

void TClickLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // Cleared before the signal goes out: one press gives at most one click.
    pressed_ = false;
    event->accept();
    if (click)
        Q_EMIT clicked();
}

} // namespace vimbra
