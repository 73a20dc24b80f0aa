/*
 * Filters the events of watched widgets and hands text to a callback: the tooltip as it reads on
 * entry, an empty string on leave.
 */
#include "app/HoverStatus.h"

#include <QEvent>
#include <QWidget>

namespace vimbra {

HoverStatus::HoverStatus(std::function<void(const QString&)> setStatus, QObject* parent)
    : QObject(parent), setStatus_(std::move(setStatus)) {}

void HoverStatus::watch(QWidget* widget) {
    widget->installEventFilter(this);
}

bool HoverStatus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        if (auto* w = qobject_cast<QWidget*>(watched))
            setStatus_(w->toolTip());
    } else if (event->type() == QEvent::Leave) {
        setStatus_(QString());
    }
    // The base filter returns false, so the widget still handles the event itself.
    return QObject::eventFilter(watched, event);
}

} // namespace vimbra
