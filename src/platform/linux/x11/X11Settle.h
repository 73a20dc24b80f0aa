#pragma once
// Bounded waits for the X server, the window manager and other programs to catch up; they never
// hang. Timers and the program's own painting run meanwhile (a nested event loop without user
// input).
#include <QImage>
#include <chrono>
#include <functional>

namespace vimbra::x11 {

// Polls `done` every few milliseconds until it is true or `limit` has passed; its last answer.
bool WaitUntil(std::chrono::milliseconds limit, const std::function<bool()>& done);

// Samples `picture` until two samples in a row are alike or `limit` has passed; the last sample.
QImage SettledPicture(std::chrono::milliseconds limit, const std::function<QImage()>& picture);

} // namespace vimbra::x11
