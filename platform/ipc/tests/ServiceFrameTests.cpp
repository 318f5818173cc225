#include "platform/ipc/ServiceFrame.h"

#include "platform/fs/FileDescriptor.h"
#include "platform/ipc/ServiceLinkError.h"

#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/socket.h>

namespace kestrovane::serviceFrameTests {

struct SocketPair {
    FileDescriptor first;
    FileDescriptor second;

    SocketPair()
    {
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        first.reset(ends[0]);
        second.reset(ends[1]);
    }
};

std::string header(std::uint32_t length)
{
    return { static_cast<char>(length >> 24), static_cast<char>(length >> 16), static_cast<char>(length >> 8), static_cast<char>(length) };
}

void writeRaw(int socket, const std::string& bytes)
{
    ASSERT_EQ(::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

TEST(ServiceFrameTests, AValueCrossesWholeAsALengthAndItsText)
{
    SocketPair pair;
    const nlohmann::json value = { { "id", 7 }, { "op", "échoé:" }, { "args", { "日本語", 0.25 } } };
    ServiceFrame::write(pair.first.get(), value);
    std::array<unsigned char, 4> length {};
    ASSERT_EQ(::recv(pair.second.get(), length.data(), length.size(), MSG_PEEK), 4);
    const std::string text = value.dump();
    EXPECT_EQ((length[0] << 24) | (length[1] << 16) | (length[2] << 8) | length[3], static_cast<int>(text.size()));
    EXPECT_EQ(ServiceFrame::read(pair.second.get()), value);
    pair.first.reset();
    EXPECT_EQ(ServiceFrame::read(pair.second.get()), std::nullopt);
}

TEST(ServiceFrameTests, RefusesFramesOverTheLimitCutShortOrNotJSON)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    const Case cases[] = {
        { "over the limit", header(64u * 1024 * 1024 + 1), "A message of 67108865 bytes is over the link's limit." },
        { "cut inside the length", std::string("\0\0", 2), "The link ended inside a message." },
        { "cut inside the text", header(10) + "{\"a\"", "The link ended inside a message." },
        { "broken JSON", header(5) + "{\"a\":", "" },
        { "nested too deep", header(static_cast<std::uint32_t>(deep.size())) + deep, "" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        SocketPair pair;
        writeRaw(pair.first.get(), entry.bytes);
        pair.first.reset();
        try {
            ServiceFrame::read(pair.second.get());
            ADD_FAILURE() << "the frame was read";
        } catch (const ServiceLinkError& error) {
            if (!entry.message.empty())
                EXPECT_EQ(error.message(), entry.message);
            else
                EXPECT_TRUE(error.message().starts_with("A message is not JSON: ")) << error.message();
        }
    }
}

TEST(ServiceFrameTests, AValueWhoseTextIsOverTheLimitIsNotSent)
{
    SocketPair pair;
    // The quotes take the text one byte past the limit.
    try {
        ServiceFrame::write(pair.first.get(), std::string(ServiceFrame::maximumBytes - 1, 'a'));
        ADD_FAILURE() << "the value was sent";
    } catch (const ServiceLinkError& error) {
        EXPECT_EQ(error.message(), "A message of 67108865 bytes is over the link's limit.");
    }
    pair.first.reset();
    EXPECT_EQ(ServiceFrame::read(pair.second.get()), std::nullopt);
}

}
