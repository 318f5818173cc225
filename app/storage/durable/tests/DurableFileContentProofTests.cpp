#include "app/storage/durable/DurableFileContentProof.h"
#include "app/storage/durable/DurableFileContentProofCache.h"
#include "app/storage/tests/DigestLayout.h"
#include "platform/crypto/Sha256.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/json/JsonParsing.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <nlohmann/json.hpp>

namespace durableFileContentProofTests {

using namespace kestrovane;
using Proof = DurableFileContentProof;

namespace {

using test::bigEndian;

StoredBytes expectedDigest(std::string_view content)
{
    auto digest = Sha256::hash(std::string(Proof::contentProofTag) + bigEndian(content.size()) + std::string(content));
    return StoredBytes(digest.begin(), digest.end());
}

std::string patterned(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<char>((index * 31 + 7) & 0xff);
    return bytes;
}

FileDescriptor openFile(const std::filesystem::path& path)
{
    return FileSystem::real().openAt(AT_FDCWD, path.string(), O_RDONLY | O_CLOEXEC);
}

DurableFileContentProofCache::Key keyNumber(std::uint64_t number)
{
    DurableFileContentProofCache::Key key;
    key.file.inode = number;
    return key;
}

}

TEST(DurableFileContentProof, DigestsExactlyTheRequestedBytesAfterTheTagAndSize)
{
    test::TemporaryDirectory folder;
    auto content = patterned(2'500'000);
    auto descriptor = openFile(folder.write("file", content));
    test::FaultInjectingFileSystem fileSystem;
    EXPECT_EQ(Proof::digest(descriptor.get(), 2'500'000, fileSystem), expectedDigest(content));
    EXPECT_EQ(fileSystem.calls(FileCall::read), 3);
    EXPECT_EQ(Proof::digest(descriptor.get(), 1000), expectedDigest(std::string_view(content).substr(0, 1000)));

    test::FaultInjectingFileSystem noReads;
    EXPECT_EQ(Proof::digest(descriptor.get(), 0, noReads), expectedDigest(""));
    EXPECT_EQ(noReads.calls(FileCall::read), 0);
}

TEST(DurableFileContentProof, AFileShorterThanItsSizeFailsAndInterruptedReadsAreRepeated)
{
    test::TemporaryDirectory folder;
    auto content = patterned(3000);
    auto descriptor = openFile(folder.write("file", content));
    try {
        Proof::digest(descriptor.get(), 3001);
        FAIL() << "a file that ends early must fail";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.errorNumber(), EIO);
    }
    test::FaultInjectingFileSystem interrupted;
    interrupted.fail(FileCall::read, EINTR, 3);
    EXPECT_EQ(Proof::digest(descriptor.get(), 3000, interrupted), expectedDigest(content));
}

TEST(DurableFileContentProof, JsonHasOneKeyNamingTheCase)
{
    Proof digest = Proof::digestProof(StoredBytes(32, 0x5a));
    Proof dataless = Proof::datalessUnread();
    EXPECT_EQ(Proof::encode(digest).dump(), R"({"digest":{"_0":"WlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlo="}})");
    EXPECT_EQ(Proof::encode(dataless).dump(), R"({"datalessUnread":{}})");
    EXPECT_EQ(Proof::decode(Proof::encode(digest)), digest);
    EXPECT_EQ(Proof::decode(Proof::encode(dataless)), dataless);
    EXPECT_NE(digest, dataless);

    for (const char* text : { "{}", R"({"digest":{"_0":"AA=="},"datalessUnread":{}})", R"({"other":1})" }) {
        SCOPED_TRACE(text);
        try {
            Proof::decode(parseJson(text));
            ADD_FAILURE() << "must not decode";
        } catch (const CodingError& error) {
            EXPECT_EQ(error.kind(), CodingError::Kind::typeMismatch);
            EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.");
        }
    }
    EXPECT_THROW(Proof::decode(parseJson(R"({"digest":{}})")), CodingError);
    EXPECT_THROW(Proof::decode(parseJson(R"({"digest":{"_0":"not base64!"}})")), CodingError);
    EXPECT_THROW(Proof::decode(parseJson(R"({"datalessUnread":true})")), CodingError);
}

TEST(DurableFileContentProofCache, EvictsByAgeOfFirstStoreNotByUse)
{
    DurableFileContentProofCache cache;
    for (std::uint64_t number = 1; number <= 64; ++number)
        cache.store(StoredBytes { static_cast<std::uint8_t>(number) }, keyNumber(number));
    ASSERT_TRUE(cache.digest(keyNumber(1)));
    cache.store(StoredBytes { 65 }, keyNumber(65));
    EXPECT_FALSE(cache.digest(keyNumber(1)));
    EXPECT_EQ(cache.digest(keyNumber(2)), StoredBytes { 2 });

    // A second store replaces the bytes and keeps the key's place in line.
    cache.store(StoredBytes { 200 }, keyNumber(2));
    EXPECT_EQ(cache.digest(keyNumber(2)), StoredBytes { 200 });
    cache.store(StoredBytes { 66 }, keyNumber(66));
    EXPECT_FALSE(cache.digest(keyNumber(2)));
    EXPECT_EQ(cache.digest(keyNumber(3)), StoredBytes { 3 });
}

}
