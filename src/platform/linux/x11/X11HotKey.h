#pragma once
#include "platform/GlobalHotKey.h"

#include <QAbstractNativeEventFilter>
#include <vector>

namespace vimbra {

// F11 for the whole desktop on X11: a passive grab of the key on the root window, once for each
// combination of the lock keys (Caps Lock, Num Lock, Scroll Lock as the keyboard maps them), so
// that it works whatever locks are on. The presses arrive through Qt's native event filter.
class X11HotKey final : public GlobalHotKey, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11HotKey(QObject* parent = nullptr);
    ~X11HotKey() override;
    bool grabF11() override;
    bool releaseF11() override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void ungrab(); // every combination, under an error trap of the caller

    unsigned keycode_ = 0;
    unsigned lockMasks_ = 0;        // the modifier bits of the lock keys
    std::vector<unsigned> grabbed_; // the modifier combinations held; empty when F11 is not ours
};

} // namespace vimbra
