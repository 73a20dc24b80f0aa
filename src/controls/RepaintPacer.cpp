/*
 * Filters the window's update requests: one that comes a full frame after the last passes, an
 * earlier one is swallowed and replayed by the timer.
 */
#include "controls/RepaintPacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace vimbra {

RepaintPacer::RepaintPacer(QWidget* window, int frameMilliseconds)
    : QObject(window), frame_(frameMilliseconds) {
    held_.setSingleShot(true);
    connect(&held_, &QTimer::timeout, this, &RepaintPacer::paintNow);
    window->installEventFilter(this);
}

bool RepaintPacer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::UpdateRequest || replaying_)
        return false;
    if (!sinceLastPaint_.isValid() || sinceLastPaint_.elapsed() >= frame_) {
        sinceLastPaint_.start();
        return false;
    }
    heldFor_ = watched;
    // A running timer is left alone, or steady requests would keep putting the paint off. With
    // frame_ 16 and 10 ms gone, it waits 6.
    if (!held_.isActive())
        held_.start(static_cast<int>(frame_ - sinceLastPaint_.elapsed()));
    return true;
}

void RepaintPacer::paintNow() {
    if (!heldFor_)
        return;
    sinceLastPaint_.start();
    // The replayed request passes through this same filter, which must let it by.
    replaying_ = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(heldFor_, &request);
    replaying_ = false;
}

} // namespace vimbra
