// A deletion address is requested only when it is a web address: a log file edited by hand (or
// written by something else) cannot make the program open a local file or run a script.
#include "hosts/destinations/DeletionRequest.h"
#include "net/HttpCli.h"

#include <gtest/gtest.h>

using namespace vimbra;

TEST(DeletionRequest, OnlyWebAddressesAreRequested) {
    HttpCli client(HttpCliSettings::Uploads());
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "ftp://h/x",
                                "http://h/x\nhttp://other/", "", "vimbra://delete/1"}) {
        const destinations::DeletionOutcome outcome =
            destinations::DeleteFromHost(client, QString::fromUtf8(address));
        EXPECT_FALSE(outcome.answered) << address;
        EXPECT_EQ(outcome.error, QStringLiteral("The deletion address is not a web address"))
            << address;
        EXPECT_EQ(client.statusCode(), 0) << address;
        EXPECT_TRUE(client.URL().isEmpty()) << address;
    }
}
