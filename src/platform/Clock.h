#pragma once
#include <QDateTime>
#include <QLocale>

namespace vimbra {

// The current local date and time and the user's locale.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual QLocale locale() const = 0;
};

} // namespace vimbra
