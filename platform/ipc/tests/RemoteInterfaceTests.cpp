#include "platform/ipc/RemoteInterface.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace remoteInterfaceTests {

using namespace kestrovane;

TEST(RemoteInterfaceTests, PositionsHoldWhatWasSetAndPlainStringsOtherwise)
{
    RemoteInterface receiver("Receiving", { "didReach:" });
    RemoteInterface interface("Serving", { "start:receiver:withReply:", "stop:" });
    interface.setClasses({ "start:receiver:withReply:", 0, false }, { "Job", std::string(RemoteInterface::arrayClass) });
    interface.setInterface({ "start:receiver:withReply:", 1, false }, receiver);

    EXPECT_TRUE(interface.admits({ "start:receiver:withReply:", 0, false }, "Job"));
    // The reply's argument 0 is another position than the operation's own.
    EXPECT_FALSE(interface.admits({ "start:receiver:withReply:", 0, true }, "Job"));
    EXPECT_TRUE(interface.admits({ "start:receiver:withReply:", 0, true }, RemoteInterface::stringClass));
    EXPECT_FALSE(interface.admits({ "stop:", 0, false }, RemoteInterface::numberClass));
    ASSERT_NE(interface.interface({ "start:receiver:withReply:", 1, false }), nullptr);
    EXPECT_EQ(interface.interface({ "start:receiver:withReply:", 1, false })->protocolName(), "Receiving");
    EXPECT_EQ(interface.interface({ "start:receiver:withReply:", 0, false }), nullptr);
    EXPECT_THROW(interface.setClasses({ "resume:", 0, false }, {}), std::invalid_argument);
}

}
