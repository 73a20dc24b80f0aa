#pragma once
#include "app/TVimbraMainForm.h"
#include "hosts/destinations/DestinationFolder.h"
#include "platform/fake/FakePlatform.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A main window on the fake platform, with its application-data folder in a temporary folder.
class MainFormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        fp.paths->appData = home.path();
        fp.paths->temp = home.filePath(QStringLiteral("tmp/"));
        // Nothing a test starts may leave the machine: a version check that is not pointed at
        // an emulator meets a closed port on loopback.
        hosts.versionCheck = kClosedLoopback;
    }
    static inline const QString kClosedLoopback =
        QStringLiteral("http://127.0.0.1:9/apps/versioncheck.php?app=VimbraUploader");
    std::unique_ptr<vimbra::TVimbraMainForm> makeForm(bool extraInstance = false) {
        return std::make_unique<vimbra::TVimbraMainForm>(fp.platform, hosts, extraInstance,
                                                         destinations);
    }
    QTemporaryDir home;
    vimbra::fake::FakePlatform fp;
    // The user's destinations, kept in the temporary folder.
    vimbra::destinations::DestinationFolder destinations{home.filePath(QStringLiteral("dest"))};
    vimbra::HostAddresses hosts;
};
