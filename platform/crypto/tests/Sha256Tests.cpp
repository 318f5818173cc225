#include "platform/crypto/Sha256.h"
#include "tests/support/TemporaryDirectory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace sha256Tests {

using namespace kestrovane;

TEST(Sha256, MatchesTheStandardVectors)
{
    EXPECT_EQ(hexString(Sha256::hash("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hexString(Sha256::hash("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hexString(Sha256::hash("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
        "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Sha256, StreamingAFileEqualsHashingItWhole)
{
    test::TemporaryDirectory folder;
    std::string content;
    content.reserve(5'000'000);
    for (std::size_t i = 0; content.size() < 5'000'000; ++i)
        content += static_cast<char>((i * 2654435761u) >> 24);
    auto path = folder.write("big.bin", content);

    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    auto streamed = Sha256::hashFileDescriptor(fd);
    ::close(fd);
    EXPECT_EQ(streamed, Sha256::hash(content));

    Sha256 pieces;
    pieces.update(std::string_view(content).substr(0, 12345));
    pieces.update(std::string_view(content).substr(12345));
    EXPECT_EQ(pieces.finish(), streamed);
}

TEST(Sha256, FailsClearlyOnAnUnreadableDescriptorAndOnReuse)
{
    EXPECT_THROW(Sha256::hashFileDescriptor(-1), CryptoError);
    Sha256 sha;
    sha.finish();
    EXPECT_THROW(sha.finish(), CryptoError);
    EXPECT_THROW(sha.update("x"), CryptoError);
}

}
