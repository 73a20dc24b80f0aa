#pragma once
#include <QObject>

namespace vimbra {

// F11 as a key for the whole desktop: while held, a press of F11 in any program reaches us
// (whatever lock keys are on) and no longer reaches the program in front.
class GlobalHotKey : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~GlobalHotKey() override = default;
    // False when F11 cannot be taken (another program holds it); never fatal.
    virtual bool grabF11() = 0;
    // Gives F11 back; false when that failed.
    virtual bool releaseF11() = 0;
    // Where the desktop lets no program take a key, what the user can do instead (one sentence
    // for the F11 button to show); empty where F11 can be taken.
    virtual QString bindHint() const { return {}; }
Q_SIGNALS:
    void pressed();
};

} // namespace vimbra
