#include "app/storage/durable/DurableTemporaryIdentity.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/json/JsonParsing.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace durableTemporaryIdentityTests {

using namespace kestrovane;

TEST(DurableTemporaryIdentity, CaptureByPathAgreesWithTheOpenObject)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "x");
    std::filesystem::create_directory(folder / "folder");
    std::filesystem::create_symlink(file, folder / "link");
    struct Case {
        const char* name;
        std::filesystem::path path;
        std::uint32_t type;
    };
    for (const auto& testCase : std::vector<Case> {
             { "file", file, S_IFREG }, { "folder", folder / "folder", S_IFDIR }, { "link", folder / "link", S_IFLNK } }) {
        SCOPED_TRACE(testCase.name);
        auto captured = DurableTemporaryIdentity::capture(testCase.path);
        ASSERT_TRUE(captured);
        auto descriptor = FileSystem::real().openAt(AT_FDCWD, testCase.path.string(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        EXPECT_EQ(*captured, DurableTemporaryIdentity::of(FileSystem::real().status(descriptor.get())));
        EXPECT_EQ(captured->fileType, testCase.type);
    }
}

TEST(DurableTemporaryIdentity, NothingThereIsNoValueAndAnythingElseThrows)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "x");
    EXPECT_FALSE(DurableTemporaryIdentity::capture(folder / "missing"));
    try {
        DurableTemporaryIdentity::capture(file / "below");
        FAIL() << "a path below a regular file is not a missing entry";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.errorNumber(), ENOTDIR);
    }
}

TEST(DurableTemporaryIdentity, EveryFieldTakesPartInEquality)
{
    DurableTemporaryIdentity identity { 1, 2, 3, S_IFREG };
    auto otherGeneration = identity;
    otherGeneration.generation = 4;
    EXPECT_NE(identity, otherGeneration);
    auto otherType = identity;
    otherType.fileType = S_IFDIR;
    EXPECT_NE(identity, otherType);
    EXPECT_EQ(identity, (DurableTemporaryIdentity { 1, 2, 3, S_IFREG }));
}

TEST(DurableTemporaryIdentity, JsonKeepsTheFullUnsignedRange)
{
    DurableTemporaryIdentity identity { std::numeric_limits<std::uint64_t>::max(), 18446744073709551614ull, 7, S_IFLNK };
    auto text = DurableTemporaryIdentity::encode(identity).dump();
    EXPECT_EQ(DurableTemporaryIdentity::decode(parseJson(text)), identity);
    EXPECT_NE(text.find("18446744073709551615"), std::string::npos);
}

TEST(DurableTemporaryIdentity, JsonRefusesMissingOrMalformedFieldsAndIgnoresUnknownKeys)
{
    struct Case {
        const char* name;
        const char* json;
        const char* failingField; // nullptr: decodes
    };
    const Case cases[] = {
        { "complete", R"({"device":1,"inode":2,"generation":3,"fileType":32768})", nullptr },
        { "unknown key", R"({"device":1,"inode":2,"generation":3,"fileType":32768,"extra":true})", nullptr },
        { "missing generation", R"({"device":1,"inode":2,"fileType":32768})", "generation" },
        { "negative inode", R"({"device":1,"inode":-2,"generation":3,"fileType":32768})", "inode" },
        { "device as text", R"({"device":"1","inode":2,"generation":3,"fileType":32768})", "device" },
        { "fraction", R"({"device":1,"inode":2,"generation":3.5,"fileType":32768})", "generation" },
        { "file type beyond 32 bits", R"({"device":1,"inode":2,"generation":3,"fileType":4294967296})", "fileType" },
        { "null device", R"({"device":null,"inode":2,"generation":3,"fileType":32768})", "device" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto json = parseJson(testCase.json);
        if (!testCase.failingField) {
            EXPECT_EQ(DurableTemporaryIdentity::decode(json), (DurableTemporaryIdentity { 1, 2, 3, S_IFREG }));
            continue;
        }
        try {
            DurableTemporaryIdentity::decode(json, { "record" });
            ADD_FAILURE() << "decoding must fail";
        } catch (const CodingError& error) {
            EXPECT_NE(std::string(error.what()).find(testCase.failingField), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(DurableTemporaryIdentity::decode(parseJson("[1,2,3,4]")), CodingError);
}

}
