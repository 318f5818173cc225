#include "mcp-server/bridge/Client.h"
#include "mcp-server/framing/tests/DescriptorStream.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryDirectory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace inheritedDescriptorTests {

using namespace kestrovane::mcpserver;
namespace support = kestrovane::test;

namespace {

// Runs in a child process: puts the descriptor on 3 the way the parent would, adopts it and checks that
// the outcome is the expected one and that descriptor 3 is closed afterwards.
void adoptOnDescriptorThree(int descriptor, const std::string& expectedFailure)
{
    if (descriptor >= 0 && descriptor != 3) {
        if (::dup2(descriptor, 3) != 3)
            throw std::runtime_error("dup2 failed");
        ::close(descriptor);
    }
    if (descriptor < 0)
        ::close(3);
    std::string failure;
    try {
        auto client = bridge::newFromInheritedDescriptor();
        client->close();
    } catch (const common::ServerError& error) {
        failure = error.text();
    }
    if (failure != expectedFailure)
        throw std::runtime_error(failure);
    if (::fcntl(3, F_GETFD) != -1)
        throw std::runtime_error("descriptor 3 is still open");
}

}

TEST(InheritedDescriptor, AdoptsOnlyAUnixDomainStreamSocketAndAlwaysClosesDescriptorThree)
{
    support::TemporaryDirectory folder;
    struct Case {
        const char* name;
        std::function<int()> open;
        std::string failure;
    };
    const std::vector<Case> cases {
        { "stream socket", [] { return test::streamSocketPair().first.release(); }, "" },
        { "pipe",
            [] {
                int ends[2];
                if (::pipe(ends) != 0)
                    throw std::runtime_error("pipe failed");
                return ends[0];
            },
            "inherited bridge descriptor is not a socket" },
        { "regular file",
            [&] { return ::open((folder.path() / "file").c_str(), O_RDWR | O_CREAT, 0600); },
            "inherited bridge descriptor is not a socket" },
        { "datagram socket",
            [] {
                int ends[2];
                if (::socketpair(AF_UNIX, SOCK_DGRAM, 0, ends) != 0)
                    throw std::runtime_error("socketpair failed");
                return ends[0];
            },
            "inherited bridge descriptor is not a Unix-domain socket" },
        { "nothing on descriptor 3", [] { return -1; }, "open inherited bridge descriptor: Kestrovane bridge closed" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto end = support::runInChild([&] { adoptOnDescriptorThree(testCase.open(), testCase.failure); });
        EXPECT_TRUE(end.finished()) << "exit " << end.exitCode << ", signal " << end.signal;
    }
}

}
