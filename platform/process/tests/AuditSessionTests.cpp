#include "platform/process/AuditSession.h"
#include "platform/process/OwnedChild.h"
#include "platform/process/ProcessHandle.h"

#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>

namespace auditSessionTests {

using namespace kestrovane;

namespace {

// What the kernel says, unset (4294967295) read as no session.
std::optional<std::uint32_t> sessionInProc(const std::string& entry)
{
    std::ifstream file(entry);
    std::uint64_t value = 0;
    if (!(file >> value) || value == 4294967295u)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}

TEST(AuditSession, AChildSharesItsParentsSessionAndUnsetIsUnknown)
{
    const auto expected = sessionInProc("/proc/self/sessionid");
    EXPECT_EQ(AuditSession::system().ofSelf(), expected);
    auto child = OwnedChild::spawn("/bin/sleep", { "30" });
    auto handle = ProcessHandle::open(child->pid());
    ASSERT_TRUE(handle);
    EXPECT_EQ(AuditSession::system().of(*handle), expected);
    child->terminate();
    pollfd watch { .fd = child->pidfd(), .events = POLLIN, .revents = 0 };
    ASSERT_EQ(::poll(&watch, 1, 30'000), 1);
    // Once the process has gone its folder reads nothing: no session.
    child->isTerminated();
    EXPECT_FALSE(AuditSession::system().of(*handle));
}

}
