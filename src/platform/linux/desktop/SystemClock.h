#pragma once
#include "platform/Clock.h"

namespace vimbra {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    QLocale locale() const override { return QLocale::system(); }
};

} // namespace vimbra
