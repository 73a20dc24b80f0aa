#include "controls/FlatIconButton.h"

#include <QPainter>
#include <QStyle>

namespace vimbra {

FlatIconButton::FlatIconButton(QWidget* parent) : QToolButton(parent) {
    // A raising tool button repaints when the mouse comes and goes, for the hover look.
    setAutoRaise(true);
}

void FlatIconButton::paintEvent(QPaintEvent*) {
    QIcon::Mode mode = QIcon::Normal;
    if (!isEnabled())
        mode = QIcon::Disabled;
    else if (underMouse())
        mode = QIcon::Active;
    QPainter painter(this);
    const QRect room = QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, iconSize(), rect());
    icon().paint(&painter, room, Qt::AlignCenter, mode);
}

} // namespace vimbra
