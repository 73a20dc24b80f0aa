#include "platform/linux/x11/X11HotKey.h"

#include "platform/linux/x11/X11Display.h"

#include <QCoreApplication>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <memory>

namespace vimbra {

namespace {

using x11::Display;

struct FreeModifierMap {
    void operator()(XModifierKeymap* map) const { XFreeModifiermap(map); }
};

// The modifier bit that a key (Num Lock, Scroll Lock) sets; 0 when the keyboard maps it to none.
unsigned ModifierOf(Display* display, KeySym key) {
    const KeyCode code = XKeysymToKeycode(display, key);
    if (code == 0)
        return 0;
    const std::unique_ptr<XModifierKeymap, FreeModifierMap> map(XGetModifierMapping(display));
    if (!map)
        return 0;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            if (map->modifiermap[modifier * map->max_keypermod + i] == code)
                return 1u << modifier;
        }
    }
    return 0;
}

// Every combination of the given lock bits, none first.
std::vector<unsigned> LockCombinations(unsigned locks) {
    std::vector<unsigned> combinations{0};
    for (unsigned bit = 1; bit != 0 && bit <= locks; bit <<= 1) {
        if ((locks & bit) == 0)
            continue;
        const std::size_t count = combinations.size();
        for (std::size_t i = 0; i < count; ++i)
            combinations.push_back(combinations[i] | bit);
    }
    return combinations;
}

// The modifiers that make another key out of F11 (Shift, Control, Alt, ...), lock keys aside.
constexpr unsigned kAllModifiers =
    ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

} // namespace

X11HotKey::X11HotKey(QObject* parent) : GlobalHotKey(parent) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKey::~X11HotKey() {
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
    releaseF11();
}

bool X11HotKey::grabF11() {
    if (!grabbed_.empty())
        return true;
    Display* display = x11::QtDisplay();
    if (display == nullptr)
        return false;
    keycode_ = XKeysymToKeycode(display, XK_F11);
    if (keycode_ == 0)
        return false;
    lockMasks_ = LockMask | ModifierOf(display, XK_Num_Lock) | ModifierOf(display, XK_Scroll_Lock);
    x11::ErrorTrap trap(display);
    for (const unsigned modifiers : LockCombinations(lockMasks_)) {
        XGrabKey(display, static_cast<int>(keycode_), modifiers, x11::RootOf(display), False,
                 GrabModeAsync, GrabModeAsync);
        grabbed_.push_back(modifiers);
    }
    if (trap.sync() == 0)
        return true;
    // Another client holds F11 with some of the combinations (BadAccess): hold none of them.
    ungrab();
    return false;
}

bool X11HotKey::releaseF11() {
    if (grabbed_.empty())
        return true;
    Display* display = x11::QtDisplay();
    if (display == nullptr) {
        grabbed_.clear();
        return false;
    }
    x11::ErrorTrap trap(display);
    ungrab();
    return trap.sync() == 0;
}

void X11HotKey::ungrab() {
    Display* display = x11::QtDisplay();
    for (const unsigned modifiers : grabbed_)
        XUngrabKey(display, static_cast<int>(keycode_), modifiers, x11::RootOf(display));
    grabbed_.clear();
}

bool X11HotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
    if (grabbed_.empty() || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const auto type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    Display* display = x11::QtDisplay();
    if (display == nullptr || key->detail != keycode_ || key->event != x11::RootOf(display) ||
        (key->state & kAllModifiers & ~lockMasks_) != 0)
        return false;
    // Told after the event is handled, and only while F11 is still ours: a press that follows
    // one that released the key (key repeat) is not a second press.
    if (type == XCB_KEY_PRESS) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!grabbed_.empty())
                    Q_EMIT pressed();
            },
            Qt::QueuedConnection);
    }
    return true;
}

} // namespace vimbra
