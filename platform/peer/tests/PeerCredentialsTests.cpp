#include "platform/peer/PeerCredentials.h"

#include "platform/fs/FileDescriptor.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace peerCredentialsTests {

using namespace kestrovane;

TEST(PeerCredentials, TheKernelNamesAndPinsThePeerOfASocket)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    FileDescriptor ours(pair[0]), theirs(pair[1]);
    auto peer = PeerCredentials::ofSocket(ours.get());
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->pid, ::getpid());
    EXPECT_EQ(peer->userID, ::getuid());
    ASSERT_TRUE(peer->process);
    EXPECT_EQ(peer->process->pid(), ::getpid());
    EXPECT_TRUE(peer->process->stillRuns());
}

TEST(PeerCredentials, APeerThatHasGoneIsNamedButNotPinned)
{
    FileDescriptor listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(listening);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // An abstract name: nothing to clean up, nobody else's.
    const std::string name = "kv-peer-credentials-" + std::to_string(::getpid());
    std::copy(name.begin(), name.end(), address.sun_path + 1);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(::bind(listening.get(), reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listening.get(), 1), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::_exit(::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    FileDescriptor accepted(::accept4(listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_TRUE(accepted);
    auto peer = PeerCredentials::ofSocket(accepted.get());
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->pid, child);
    EXPECT_FALSE(peer->process);
}

TEST(PeerCredentials, WhatIsNoConnectedSocketHasNoPeer)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    FileDescriptor reading(pipeFds[0]), writing(pipeFds[1]);
    EXPECT_FALSE(PeerCredentials::ofSocket(reading.get()));
    EXPECT_FALSE(PeerCredentials::ofSocket(-1));
}

}
