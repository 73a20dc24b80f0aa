#include "controls/FlatIconButton.h"

#include <QPainter>
#include <QStyle>

namespace vimbra {

FlatIconButton::FlatIconButton(QWidget* parent) : QToolButton(parent) {}

QIcon::Mode FlatIconButton::iconMode() const {
    if (!isEnabled())
        return QIcon::Disabled;
    return hovered_ ? QIcon::Active : QIcon::Normal;
}

void FlatIconButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QToolButton::enterEvent(event);
}

void FlatIconButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QToolButton::leaveEvent(event);
}

void FlatIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect room = QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, iconSize(), rect());
    icon().paint(&painter, room, Qt::AlignCenter, iconMode());
}

} // namespace vimbra
