#pragma once
#include "HostEmulator.h"
#include "storage/HostAddresses.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// A main-window fixture whose hosts are a host emulator on loopback, with the version check off.
template <class Base> class WithLoopbackHosts : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        ASSERT_TRUE(store.isValid());
        emu = std::make_unique<vimbra::hostemu::HostEmulator>(options());
        ASSERT_GT(emu->start(0), 0);
        for (const auto& [key, value] : emu->configValues())
            this->fp.preferences->setValue(QString::fromStdString(key),
                                           QString::fromStdString(value));
        this->hosts = vimbra::HostAddresses::Load(*this->fp.preferences);
        this->hosts.versionCheck = Base::kClosedLoopback;
        tick("OptCheckNewVersion", false);
        ASSERT_TRUE(QDir().mkpath(this->fp.paths->temp));
    }

    // Ticks or unticks a stored check box of the settings window.
    void tick(const char* control, bool on) {
        this->fp.preferences->setValue(QLatin1String(control) + QStringLiteral("_Checked"),
                                       on ? QStringLiteral("true") : QStringLiteral("false"));
    }
    // Changes how the emulator answers from the next request on.
    void emulate(const std::function<void(vimbra::hostemu::Options&)>& change) {
        vimbra::hostemu::Options o = options();
        change(o);
        emu->setOptions(o);
    }

    QTemporaryDir store;
    std::unique_ptr<vimbra::hostemu::HostEmulator> emu;

private:
    vimbra::hostemu::Options options() const {
        vimbra::hostemu::Options o;
        o.storeDir = store.path().toStdString();
        return o;
    }
};
